// The stack on a wire that the test holds, and shorthands for its socket calls. Addresses and
// ports are in host order.

#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/socket/calls.h"
#include "support/library/stack.h"
#include "support/network.h"
#include "support/pattern.h"
#include "support/wire.h"

// A test whose body runs in a task, on a started stack, and must leave the pool as it found it.
#define STACK_TEST(suite, name)                             \
  void suite##name();                                       \
  TEST(suite, name) { ::yrn::test::on_stack(suite##name); } \
  void suite##name()

namespace yrn::test {

inline constexpr uint32_t kFarAddress = ipv4(192, 168, 7, 7);
inline constexpr uint16_t kFarPort = 9999;

void on_stack(const std::function<void()>& body);

// Moves the clock for as long as closed connections may take to go.
void expect_pool_to_return_to(uint32_t blocks);

// What the stack sends to its own address comes back to it. All else is kept for the test to take.
std::vector<Bytes> take_sent();
// Instead, the sender that the tunnel was told of each (see PacketInfo).
std::vector<uint32_t> take_senders();

// The stack has dealt with it when this returns.
void datagram_arrives(uint16_t port, std::string_view text, uint32_t destination = kStackAddress);

// An IP packet from the far host.
Bytes ip_packet(uint8_t protocol, View payload);

int32_t bind_to(int32_t fd, uint16_t port, uint32_t address = 0);
int32_t connect_to(int32_t fd, uint32_t address, uint16_t port);
int32_t send_to(int32_t fd, View bytes, uint32_t address = kFarAddress, uint16_t port = kFarPort);
int32_t send_text(int32_t fd, std::string_view text, uint16_t flags = 0);

// The bytes, or the error number in decimal.
std::string receive_text(int32_t fd, int32_t limit = 2000, uint16_t flags = 0);
inline std::string poll_text(int32_t fd) { return receive_text(fd, 2000, kMsgDontWait); }

template <typename Value>
int32_t set_option(int32_t fd, uint32_t name, const Value& value, int32_t level = kSolSocket) {
  return SOCK_SetSockOpt(fd, level, name, &value, sizeof value);
}
// The value, or the error.
int32_t get_option(int32_t fd, uint32_t name, int32_t level = kSolSocket);
int32_t ioctl_word(int32_t fd, uint32_t command);
void set_non_blocking(int32_t fd);

int32_t udp_socket();
int32_t udp_socket_on(uint16_t port, uint32_t address = 0);
int32_t tcp_socket();
int32_t listener_on(uint16_t port, int32_t backlog = 5);
uint16_t port_of(int32_t fd);

// Both ends of a connection of the stack with itself.
struct Connection {
  int32_t client;
  int32_t server;
};
Connection connected_pair();

// Sends on a non-blocking connection until the peer's buffer and its own are full.
size_t fill(const Connection& connection);

// Runs `action` in another task as soon as the calling task sleeps, and `call` in this one.
void while_blocked_in(const std::function<void()>& call, const std::function<void()>& action);

// A queue for the messages of the calling task's asynchronous sockets.
class AsyncMessages {
 public:
  explicit AsyncMessages(uint32_t capacity = 100);
  ~AsyncMessages();

  int32_t subscribe(int32_t fd) const;
  // Waits for the next message.
  SOCK_ASYNMSG_S next() const;
  uint32_t waiting() const;

 private:
  uint32_t queue_ = 0;
};

}  // namespace yrn::test

namespace yrn {

inline bool operator==(const SOCK_ASYNMSG_S& a, const SOCK_ASYNMSG_S& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline void PrintTo(const SOCK_ASYNMSG_S& message, std::ostream* out) {
  *out << "event " << message.event << " on " << message.fd << " with " << message.argument;
}

namespace test {

// The message that an AsyncMessages gets for this event.
SOCK_ASYNMSG_S message(uint16_t event, int32_t fd, int32_t argument = 0);

}  // namespace test
}  // namespace yrn
