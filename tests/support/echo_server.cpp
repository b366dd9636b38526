/*
 * Echoes TCP and UDP traffic from threads that block in their system calls. The acceptor gives
 * each connection a thread of its own and clears away finished ones when the next arrives, while
 * one reflector answers all datagrams. Teardown works by shutting sockets down and then joining,
 * so descriptors stay open until their threads have ended.
 */
#include "support/echo_server.h"

#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>

namespace yrn::test {
namespace {

constexpr size_t kBufferSize = 65536;

// The sockets give up after a while, but a quiet client is no failure here.
bool is_passing(int error) { return error == EAGAIN || error == EINTR; }

void echo_stream(const Fd& socket) {
  const int on = 1;
  setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // Idle connections may be many, so the buffer is left untouched.
  const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kBufferSize);
  for (;;) {
    const ssize_t count = recv(socket.get(), buffer.get(), kBufferSize, 0);
    if (count < 0 && is_passing(errno)) continue;
    if (count <= 0 || !send_all(socket, {buffer.get(), static_cast<size_t>(count)})) break;
  }
  // Only shut down, not closed: the Connection owns the descriptor, and the server's destructor
  // may still use it.
  shutdown(socket.get(), SHUT_RDWR);
}

void echo_datagrams(const Fd& socket, const std::stop_token& stop) {
  Bytes buffer(kBufferSize);
  while (!stop.stop_requested()) {
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    auto* address = reinterpret_cast<sockaddr*>(&sender);
    const ssize_t count = recvfrom(socket.get(), buffer.data(), buffer.size(), 0, address, &length);
    // A receive that failed or timed out only leads back to the stop test; an empty datagram is
    // echoed too.
    if (count >= 0) sendto(socket.get(), buffer.data(), count, MSG_NOSIGNAL, address, length);
  }
}

}  // namespace

struct EchoServer::Connection {
  explicit Connection(Fd accepted) : socket(std::move(accepted)) {}

  Fd socket;
  std::atomic<bool> finished{false};
  // Declared last, so that the socket and the flag exist before the thread starts and outlive its
  // join.
  std::jthread thread{[this] {
    echo_stream(socket);
    finished = true;
  }};
};

EchoServer::EchoServer(const NetworkNamespace& network, uint16_t port)
    : listener_(network.run([&] { return listen_tcp(port); })),
      datagrams_(network.run([&] { return bind_udp(local_port(listener_)); })),
      acceptor_([this] { accept_connections(); }),
      reflector_([this](const std::stop_token& stop) { echo_datagrams(datagrams_, stop); }) {}

// Shutting a socket down wakes the thread that sleeps on it.
EchoServer::~EchoServer() {
  // Requested before the shutdown, so that the woken reflector finds the stop when it tests.
  reflector_.request_stop();
  shutdown(datagrams_.get(), SHUT_RDWR);
  shutdown(listener_.get(), SHUT_RDWR);
  // The acceptor changes the list, so it must have ended before the list is walked.
  acceptor_.join();
  for (const Connection& connection : connections_) shutdown(connection.socket.get(), SHUT_RDWR);
}

void EchoServer::accept_connections() {
  for (;;) {
    if (Fd socket = accept_tcp(listener_)) {
      // Removing an entry joins its thread, which is brief because the flag is the last thing that
      // thread sets.
      connections_.remove_if([](const Connection& old) { return old.finished.load(); });
      connections_.emplace_back(std::move(socket));
    } else if (!is_passing(errno)) {
      return;
    }
  }
}

}  // namespace yrn::test
