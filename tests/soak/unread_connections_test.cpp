// Many connections whose servers each send a megabyte that the application never reads: what they
// hold must fit the pool beside everything else, so that pings and new connections go on and a
// connection that the application does read gets all of its data.

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "net/socket/pcb.h"
#include "net/tcp/connection.h"
#include "os/global_section.h"
#include "packet/low_memory.h"
#include "support/client/client.h"
#include "support/client/tunnel_socket.h"
#include "support/echo_server.h"
#include "support/pattern.h"
#include "support/process.h"
#include "support/repeater.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr uint16_t kServerPort = 7171;
constexpr size_t kEach = 1 << 20;
constexpr std::chrono::seconds kReadWithin{10};

// Writes the same megabyte to each connection as fast as their windows let it.
class Senders {
 public:
  explicit Senders(std::vector<Fd>& connections)
      : data_(pattern(kEach)),
        thread_([this, &connections](const std::stop_token& stop) { run(connections, stop); }) {}

  uint64_t sent() const { return sent_.load(); }

 private:
  void run(std::vector<Fd>& connections, const std::stop_token& stop) {
    std::vector<size_t> offsets(connections.size(), 0);
    for (const Fd& connection : connections) {
      fcntl(connection.get(), F_SETFL, fcntl(connection.get(), F_GETFL) | O_NONBLOCK);
    }
    while (!stop.stop_requested()) {
      std::vector<pollfd> waiting;
      for (size_t n = 0; n < connections.size(); ++n) {
        if (offsets[n] < kEach) waiting.push_back({connections[n].get(), POLLOUT, 0});
      }
      if (waiting.empty()) return;
      if (poll(waiting.data(), waiting.size(), 100) <= 0) continue;
      for (size_t n = 0; n < connections.size(); ++n) {
        if (offsets[n] >= kEach) continue;
        const ssize_t written =
            write(connections[n].get(), data_.data() + offsets[n], kEach - offsets[n]);
        if (written <= 0) continue;
        offsets[n] += static_cast<size_t>(written);
        sent_ += static_cast<uint64_t>(written);
      }
    }
  }

  const Bytes data_;
  std::atomic<uint64_t> sent_{0};
  std::jthread thread_;
};

// By the connections from the servers' port: the echoes beside them go on the whole time.
uint64_t bytes_received() {
  uint64_t received = 0;
  const GlobalSection section;
  for_each_pcb(g_tcp->pcbs, [&](const INPCB& pcb) {
    if (pcb.inp_pPpcb && pcb.inp_usFPort == htons(kServerPort)) {
      received += pcb.inp_pPpcb->ulRcvBytes;
    }
  });
  return received;
}

// A new connection through the tunnel whose megabyte the echo server sends back.
bool new_connection_echoes_a_megabyte() {
  try {
    const Bytes data = pattern(kEach);
    return TunnelSocket::connected_to(kEchoPort).echo(data) == data;
  } catch (const std::exception&) {
    return false;
  }
}

// The control blocks that count in the fair share, less those in TIME_WAIT: closed both ways,
// these hold nothing and leave at their 2MSL timer, a minute, as long as the test's patience.
size_t control_blocks() {
  const GlobalSection section;
  size_t in_time_wait = 0;
  for_each_pcb(g_tcp->pcbs, [&](const INPCB& pcb) {
    if (pcb.inp_pPpcb && pcb.inp_pPpcb->sState == TcpState::kTimeWait) ++in_time_wait;
  });
  return g_tcp->connections - in_time_wait;
}

class UnreadConnections : public TunnelTest {
 protected:
  void SetUp() override { ASSERT_TRUE(log_in()); }

  void hold_unread_and_read_one(size_t count);

  const EchoServer echo_server{gateway.network()};
};

// A crowd of 160, and then one of 400: more than the pool could hold were each to fill its buffer.
TEST_F(UnreadConnections, HoldNoMoreThanThePoolAllowsWhileOthersGoOnAndAReaderGetsItsData) {
  const size_t blocks_before = control_blocks();
  for (const size_t count : {160, 400}) {
    SCOPED_TRACE(count);
    hold_unread_and_read_one(count);
    EXPECT_TRUE(eventually([&] { return control_blocks() == blocks_before; }))
        << "the connections that ended still count in the fair share";
  }
}

void UnreadConnections::hold_unread_and_read_one(size_t count) {
  const Fd listener = gateway.network().run([] { return listen_tcp(kServerPort); });
  std::vector<TunnelSocket> sockets;
  std::vector<Fd> accepted;
  for (size_t n = 0; n < count; ++n) {
    sockets.push_back(TunnelSocket::connected_to(kServerPort));
    accepted.push_back(accept_tcp(listener));
    ASSERT_TRUE(accepted.back());
  }

  std::optional<LowestFree> lowest_free{std::in_place};
  Repeater pings([&] { return ping_answered(gateway.network(), client.address()); });
  Repeater connections(new_connection_echoes_a_megabyte);

  std::optional<Senders> senders;
  senders.emplace(accepted);
  // The windows are full once nothing more comes for a second.
  uint64_t last = 0;
  const bool settled = eventually(
      [&] {
        const uint64_t now = bytes_received();
        if (now == last && now > 0) return true;
        last = now;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return false;
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(settled);
  const uint32_t settled_free = VOS_MemAvailable();

  const TunnelSocket& reader = sockets.front();
  ASSERT_EQ(reader.set_option(YRN_SO_RCVTIMEO, YRN_TimeVal{kReadWithin.count(), 0}), 0);
  const auto began = std::chrono::steady_clock::now();
  const Bytes read = reader.receive_up_to(kEach);
  const double read_in = seconds_since(began);

  const uint32_t lowest = lowest_free->get();
  lowest_free.reset();
  pings.stop();
  connections.stop();
  std::cout << bytes_received() << " bytes received by " << count << " connections; free pool "
            << settled_free / 1024 << " KB once they were full, " << lowest / 1024
            << " KB at the lowest, threshold " << packet_memory_threshold() / 1024
            << " KB; the reader got " << read.size() << " bytes in " << read_in << " s\n";
  EXPECT_EQ(read.size(), kEach);
  EXPECT_TRUE(read == pattern(kEach)) << "the reader's data arrived whole and in order";
  EXPECT_LT(read_in, static_cast<double>(kReadWithin.count()));
  EXPECT_GT(lowest, packet_memory_threshold());
  EXPECT_GT(pings.tries.load(), 0U);
  EXPECT_EQ(pings.failures.load(), 0U) << "of " << pings.tries.load() << " pings";
  EXPECT_GT(connections.tries.load(), 0U);
  EXPECT_EQ(connections.failures.load(), 0U) << "of " << connections.tries.load();

  senders.reset();
  sockets.clear();
  accepted.clear();
}

}  // namespace
}  // namespace yrn::test
