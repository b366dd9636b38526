/*
 * Drives the client library's yrn_* socket calls through an object that owns one descriptor. The
 * constructor, connected_to and local_port turn a negative result into an exception, while the
 * plain calls hand the library's result to the test. The bulk transfers loop over partial sends
 * and receives and fall back on yrn_select when a non-blocking socket would block; echo runs one
 * of each at the same time.
 */
#include "support/client/tunnel_socket.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace yrn::test {
namespace {

constexpr size_t kChunk = 65536;

int32_t must(int32_t result, const std::string& call) {
  if (result < 0) throw std::runtime_error(call + " gave " + std::to_string(result));
  return result;
}

int32_t length_of(std::span<const uint8_t> bytes) { return static_cast<int32_t>(bytes.size()); }

}  // namespace

VsockFdSet set_of(std::initializer_list<int32_t> descriptors) {
  VsockFdSet set;
  YRN_FD_ZERO(&set);
  for (const int32_t fd : descriptors) YRN_FD_SET(fd, &set);
  return set;
}

YRN_SockAddrIn tunnel_endpoint(uint32_t address, uint16_t port) {
  return {sizeof(YRN_SockAddrIn), YRN_AF_INET, htons(port), htonl(address), {}};
}

TunnelSocket::TunnelSocket(int32_t type)
    : fd_(must(yrn_socket(YRN_AF_INET, type, 0), "yrn_socket")) {}

TunnelSocket TunnelSocket::connected_to(uint16_t port, int32_t type) {
  // If the connection fails, must throws and the local object's destructor closes the descriptor.
  TunnelSocket socket(type);
  must(socket.connect(port), "yrn_connect");
  return socket;
}

TunnelSocket::~TunnelSocket() {
  // release leaves 0 behind, so an object that has been moved from closes nothing.
  if (fd_ > 0) yrn_close(fd_);
}

int32_t TunnelSocket::bind(uint16_t port) const {
  const YRN_SockAddrIn local = tunnel_endpoint(INADDR_ANY, port);
  return yrn_bind(fd_, &local, sizeof local);
}

int32_t TunnelSocket::connect(uint16_t port, uint32_t address) const {
  const YRN_SockAddrIn peer = tunnel_endpoint(address, port);
  return yrn_connect(fd_, &peer, sizeof peer);
}

// Starts the connection without blocking, waits until the socket is writable, then connects again
// to learn the outcome: YRN_EISCONN there means that the first attempt succeeded.
int32_t TunnelSocket::connect_within(std::chrono::milliseconds limit, uint16_t port,
                                     uint32_t address) const {
  constexpr int32_t kMicroseconds = 1000;
  int32_t result = set_non_blocking();
  if (result == 0) result = connect(port, address);
  if (result == YRN_EINPROGRESS) {
    const auto milliseconds = static_cast<int32_t>(limit.count());
    // A limit of 2500 ms becomes 2 seconds and 500000 microseconds.
    const YRN_TimeVal timeout{milliseconds / 1000, milliseconds % 1000 * kMicroseconds};
    result = await_writable(&timeout) == 1 ? connect(port, address) : YRN_ETIMEDOUT;
    if (result == YRN_EISCONN) result = 0;
  }
  // Each path asks for blocking mode again, so a caller that had the socket non-blocking must set
  // that anew.
  set_non_blocking(0);
  return result;
}

uint16_t TunnelSocket::local_port() const {
  YRN_SockAddrIn local{};
  int32_t length = sizeof local;
  must(yrn_getsockname(fd_, &local, &length), "yrn_getsockname");
  return ntohs(local.sin_port);
}

int32_t TunnelSocket::set_non_blocking(int32_t on) const {
  return yrn_ioctl(fd_, YRN_FIONBIO, &on);
}

int32_t TunnelSocket::await_readable(const YRN_TimeVal* timeout) const {
  VsockFdSet set = set_of({fd_});
  return yrn_select(set.width, &set, nullptr, nullptr, timeout);
}

int32_t TunnelSocket::await_writable(const YRN_TimeVal* timeout) const {
  VsockFdSet set = set_of({fd_});
  return yrn_select(set.width, nullptr, &set, nullptr, timeout);
}

bool TunnelSocket::send_all(std::span<const uint8_t> bytes) const {
  while (!bytes.empty()) {
    const int32_t sent = yrn_send(fd_, bytes.data(), length_of(bytes), 0);
    // Comes before the general test, which would take a full buffer for a failure. An empty span
    // never gets here and counts as sent.
    if (sent == YRN_EWOULDBLOCK && await_writable() == 1) continue;
    if (sent <= 0) return false;
    bytes = bytes.subspan(sent);
  }
  return true;
}

Bytes TunnelSocket::receive_up_to(size_t count) const {
  Bytes received;
  Bytes chunk(std::min(count, kChunk));
  while (received.size() < count) {
    // Never asks for more than is still missing: for a count of 100000 the first call wants 65536
    // bytes, and after a full chunk the next wants 34464.
    const auto wanted = static_cast<int32_t>(std::min(count - received.size(), chunk.size()));
    const int32_t got = yrn_recv(fd_, chunk.data(), wanted, 0);
    if (got == YRN_EWOULDBLOCK && await_readable() == 1) continue;
    if (got <= 0) break;
    received.insert(received.end(), chunk.begin(), chunk.begin() + got);
  }
  return received;
}

Bytes TunnelSocket::echo(std::span<const uint8_t> bytes) const {
  // Sending needs its own thread: if all were sent first, both directions' buffers could fill and
  // neither side would go on. A failed send shuts the socket down, or the receive below could wait
  // for bytes that never come. The thread is joined on return, so it does not outlive the span.
  const std::jthread sender([&] {
    if (!send_all(bytes)) yrn_shutdown(fd_, YRN_SHUT_RDWR);
  });
  return receive_up_to(bytes.size());
}

int32_t TunnelSocket::send_to(std::span<const uint8_t> datagram, uint16_t port,
                              uint32_t address) const {
  const YRN_SockAddrIn peer = tunnel_endpoint(address, port);
  return yrn_sendto(fd_, datagram.data(), length_of(datagram), 0, &peer, sizeof peer);
}

Bytes TunnelSocket::receive_datagram(YRN_SockAddrIn* sender) const {
  Bytes datagram(kChunk);
  YRN_SockAddrIn from{};
  int32_t length = sizeof from;
  const int32_t got = yrn_recvfrom(fd_, datagram.data(), length_of(datagram), 0, &from, &length);
  // An error gives a negative count, which becomes an empty result, just as a datagram without
  // payload does.
  datagram.resize(std::max(got, 0));
  if (sender) *sender = from;
  return datagram;
}

}  // namespace yrn::test
