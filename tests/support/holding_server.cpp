#include "support/holding_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace yrn::test {
namespace {

constexpr short kGone = POLLHUP | POLLERR;

// What the server still waits for on one connection.
struct Held {
  Fd socket;
  bool reading = false;
};

// The accepted connections take the listener's buffer, and with it their window.
Fd listen_with_buffer(const NetworkNamespace& network, uint16_t port, int receive_buffer) {
  Fd listener = network.run([port] { return listen_tcp(port); });
  if (receive_buffer > 0) {
    setsockopt(listener.get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  return listener;
}

}  // namespace

HoldingServer::HoldingServer(const NetworkNamespace& network, Holding manner, uint16_t port,
                             int receive_buffer)
    : manner_(manner),
      listener_(listen_with_buffer(network, port, receive_buffer)),
      wake_(eventfd(0, EFD_CLOEXEC)),
      server_([this](const std::stop_token& stop) { serve(stop); }) {}

HoldingServer::~HoldingServer() {
  server_.request_stop();
  const uint64_t one = 1;
  (void)!write(wake_.get(), &one, sizeof one);
}

// One poll over the listener, the wake-up and every connection held; a connection goes once its
// client has reset it, and a reader stops asking for input at the end of the stream.
void HoldingServer::serve(const std::stop_token& stop) {
  std::vector<Held> held;
  std::vector<pollfd> waits;
  uint8_t chunk[65536];
  while (!stop.stop_requested()) {
    waits.assign({{listener_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}});
    for (const Held& connection : held) {
      waits.push_back(
          {connection.socket.get(), static_cast<short>(connection.reading ? POLLIN : 0), 0});
    }
    if (poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR) return;
    for (size_t index = held.size(); index-- > 0;) {
      const short events = waits[index + 2].revents;
      Held& connection = held[index];
      bool gone = (events & kGone) != 0;
      if (!gone && connection.reading && (events & POLLIN) != 0) {
        const ssize_t count = recv(connection.socket.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        connection.reading = count != 0;
        gone = count < 0 && errno != EAGAIN;
      }
      if (gone) held.erase(held.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if ((waits[0].revents & POLLIN) == 0) continue;
    Fd socket = accept_tcp(listener_);
    if (!socket) continue;
    ++accepted_;
    if (manner_ == Holding::kClosesFirst) continue;
    held.push_back({std::move(socket), manner_ == Holding::kReadsToTheEnd});
    most_held_ = std::max<uint64_t>(most_held_.load(), held.size());
  }
}

}  // namespace yrn::test
