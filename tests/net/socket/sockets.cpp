/*
 * Runs test bodies on a stack whose output ends in carry: a packet for the stack's own address
 * goes back in as input, and any other is stored for the test. on_stack gives the body a task and
 * then checks that its sockets returned their pool blocks. Several helpers fold a result and an
 * error into one value, and while_blocked_in pairs a call that sleeps with a second task that
 * wakes it.
 */
#include "sockets.h"

#include <utility>

#include "host/parker.h"
#include "net/socket/events.h"
#include "net/tunnel_input.h"
#include "os/global_section.h"
#include "os/kernel/queues.h"
#include "os/memory/level.h"
#include "os/task_table.h"
#include "support/crafted.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr uint32_t kUserWord = 0xCAFE;
constexpr uint32_t kPatienceMs = std::chrono::milliseconds(kPatience).count();

std::vector<Bytes> g_sent;        // under the global section
std::vector<uint32_t> g_senders;  // of each of g_sent

// Both lists grow together, so g_senders[i] belongs to g_sent[i]. take_sent and take_senders keep
// this true by emptying both.
void carry(ByteView packet) {
  if (Ipv4View{packet}.destination() == kStackAddress) {
    QUE_InputFromTunnel(packet);
  } else {
    g_sent.emplace_back(packet.begin(), packet.end());
    g_senders.push_back(output_sender());
  }
}

// The id must name a living task, as the answer of find_task is used as it is. A task may have no
// parker, and then it counts as awake.
bool is_asleep(TaskId id) {
  const GlobalSection section;
  const TCB* task = find_task(id);
  return task->parker && task->parker->is_parked();
}

}  // namespace

void on_stack(const std::function<void()>& body) {
  start_stack(carry);
  run_in_task([&] {
    // Counted inside the task, so that what the stack and the task hold by now belongs to the
    // base. The sockets are released before the second count, or their blocks would show up as
    // lost.
    const uint32_t blocks = pool_blocks_in_use();
    body();
    SOCK_ReleaseTask();
    expect_pool_to_return_to(blocks);
  });
}

void expect_pool_to_return_to(uint32_t blocks) {
  // Up to 30 minutes pass, one at a time, and the loop ends as soon as the count is down. Ending
  // with fewer blocks than at the start is accepted too.
  for (int minutes = 0; minutes < 30 && pool_blocks_in_use() > blocks; ++minutes) {
    advance_clock(std::chrono::minutes(1));
  }
  EXPECT_LE(pool_blocks_in_use(), blocks);
}

std::vector<Bytes> take_sent() {
  const GlobalSection section;
  g_senders.clear();
  return std::exchange(g_sent, {});
}

std::vector<uint32_t> take_senders() {
  const GlobalSection section;
  g_sent.clear();
  return std::exchange(g_senders, {});
}

void datagram_arrives(uint16_t port, std::string_view text, uint32_t destination) {
  input_at_once(udp_packet({kFarAddress, kFarPort, destination, port}, to_bytes(text)));
}

Bytes ip_packet(uint8_t protocol, View payload) {
  return ip_packet({kFarAddress, kStackAddress, protocol}, payload);
}

int32_t bind_to(int32_t fd, uint16_t port, uint32_t address) {
  const SockAddrIn name = stack_endpoint(address, port);
  return SOCK_Bind(fd, &name, sizeof name);
}

int32_t connect_to(int32_t fd, uint32_t address, uint16_t port) {
  const SockAddrIn name = stack_endpoint(address, port);
  return SOCK_Connect(fd, &name, sizeof name);
}

int32_t send_to(int32_t fd, View bytes, uint32_t address, uint16_t port) {
  const SockAddrIn name = stack_endpoint(address, port);
  return SOCK_SendTo(fd, bytes.data(), static_cast<int32_t>(bytes.size()), 0, &name, sizeof name);
}

int32_t send_text(int32_t fd, std::string_view text, uint16_t flags) {
  return SOCK_Send(fd, text.data(), static_cast<int32_t>(text.size()), flags);
}

std::string receive_text(int32_t fd, int32_t limit, uint16_t flags) {
  std::string text(limit, '\0');
  const int32_t result = SOCK_Recv(fd, text.data(), limit, flags);
  // A result of 0 gives an empty string, so the end of a stream and an empty datagram look alike.
  return result < 0 ? std::to_string(result) : text.substr(0, result);
}

int32_t get_option(int32_t fd, uint32_t name, int32_t level) {
  int32_t value = 0;
  int32_t length = sizeof value;
  const int32_t error = SOCK_GetSockOpt(fd, level, name, &value, &length);
  return error != 0 ? error : value;
}

int32_t ioctl_word(int32_t fd, uint32_t command) {
  int32_t word = 0;
  const int32_t error = SOCK_Ioctl(fd, command, &word);
  return error != 0 ? error : word;
}

void set_non_blocking(int32_t fd) {
  uint32_t on = 1;
  EXPECT_EQ(SOCK_Ioctl(fd, kFioNbio, &on), 0);
}

int32_t udp_socket() { return SOCK_Socket(kAfInet, kSockDgram, 0); }
int32_t tcp_socket() { return SOCK_Socket(kAfInet, kSockStream, 0); }

int32_t udp_socket_on(uint16_t port, uint32_t address) {
  const int32_t fd = udp_socket();
  EXPECT_EQ(bind_to(fd, port, address), 0);
  return fd;
}

int32_t listener_on(uint16_t port, int32_t backlog) {
  const int32_t fd = tcp_socket();
  EXPECT_EQ(bind_to(fd, port), 0);
  EXPECT_EQ(SOCK_Listen(fd, backlog), 0);
  return fd;
}

uint16_t port_of(int32_t fd) {
  SockAddrIn name;
  int32_t length = sizeof name;
  EXPECT_EQ(SOCK_GetSockName(fd, &name, &length), 0);
  // The name holds the port in network order. On a little-endian machine port 80 is read from it
  // as 0x5000 and swapped back to 0x0050.
  return swap16(name.sin_port);
}

Connection connected_pair() {
  const int32_t client = tcp_socket();
  const int32_t listener = listener_on(0);
  // This blocking connect finishes before SOCK_Accept is called, since the listener's backlog
  // takes the connection. Closing the listener afterwards does not touch the accepted socket.
  EXPECT_EQ(connect_to(client, kStackAddress, port_of(listener)), 0);
  const int32_t server = SOCK_Accept(listener, nullptr, nullptr);
  SOCK_Close(listener);
  return {client, server};
}

namespace {

// The receiving program reads a buffer's worth first: a connection holds unread no more than its
// program's reads have opened its window to.
void earn_whole_window(const Connection& connection, std::string_view chunk) {
  const auto buffer = static_cast<size_t>(get_option(connection.server, kSoRcvBuf));
  for (size_t read = 0; read < buffer;) {
    send_text(connection.client, chunk);
    // Data must be there before the read below, or a blocking server socket would sleep while
    // nobody is left to send.
    ASSERT_TRUE(eventually([&] {
      advance_clock(std::chrono::milliseconds(200));
      return ioctl_word(connection.server, kFioNRead) > 0;
    }));
    read += receive_text(connection.server, static_cast<int32_t>(buffer)).size();
  }
}

}  // namespace

size_t fill(const Connection& connection) {
  const std::string chunk(4096, 'x');
  earn_whole_window(connection, chunk);
  size_t total = 0;
  const auto top_up = [&] {
    // The client must be non-blocking: the loop ends on the error of a full buffer, where a
    // blocking send would sleep with no reader to free it. A partial send adds just the bytes it
    // took.
    for (int32_t sent = 0; (sent = send_text(connection.client, chunk)) > 0;) total += sent;
  };
  // With less than a segment of room the receiver opens no window.
  EXPECT_TRUE(eventually([&] {
    top_up();
    advance_clock(std::chrono::seconds(1));
    // At most one byte of room may be left: with a buffer of 65536, at least 65535 bytes must be
    // waiting.
    return ioctl_word(connection.server, kFioNRead) > get_option(connection.server, kSoRcvBuf) - 2;
  }));
  // Bytes acknowledged in the meantime have freed room in the client's own buffer, so it is filled
  // once more.
  advance_clock(std::chrono::seconds(30));
  top_up();
  return total;
}

void while_blocked_in(const std::function<void()>& call, const std::function<void()>& action) {
  // Taken here, because inside the other task socket_caller() names that task.
  const TaskId caller = socket_caller();
  TestTask other([&] {
    // Waiting for the sleep fixes the order: the action cannot run before the call has found
    // nothing to do. The call must therefore be one that sleeps.
    ASSERT_TRUE(eventually([&] { return is_asleep(caller); }));
    action();
  });
  call();
  other.join();
}

AsyncMessages::AsyncMessages(uint32_t capacity) {
  EXPECT_EQ(VOS_Que_Create(nullptr, capacity, kQueBlocking, queue_), 0U);
}

AsyncMessages::~AsyncMessages() { VOS_Que_Delete(queue_); }

int32_t AsyncMessages::subscribe(int32_t fd) const {
  SockAsyncRegistration registration{queue_, kUserWord, socket_caller()};
  return SOCK_Ioctl(fd, kFioAsync, &registration);
}

SOCK_ASYNMSG_S AsyncMessages::next() const {
  QueueMessage words{};
  // The queue is read before any sleep, since the message may be there already. If a wait fails,
  // words is still zero, and the zeros returned differ from whatever message() builds, so a
  // comparison with it fails.
  while (VOS_Que_Read(queue_, words, kVosNoWait) != 0 &&
         SOCK_WaitEvent(kSockEventMessage, kPatienceMs) == 0) {
  }
  return load<SOCK_ASYNMSG_S>(words.data());
}

uint32_t AsyncMessages::waiting() const {
  uint32_t count = 0;
  VOS_Que_GetMsgNum(queue_, count);
  return count;
}

SOCK_ASYNMSG_S message(uint16_t event, int32_t fd, int32_t argument) {
  return {0x12345678, kUserWord, argument, static_cast<uint16_t>(fd), event};
}

}  // namespace yrn::test
