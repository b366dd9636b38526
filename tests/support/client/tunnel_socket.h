// A tunnel socket that closes itself. Addresses and ports are in host order.

#pragma once

#include <yrn/socket.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <utility>

#include "support/gateway/gateway.h"
#include "support/pattern.h"

namespace yrn::test {

VsockFdSet set_of(std::initializer_list<int32_t> descriptors);
YRN_SockAddrIn tunnel_endpoint(uint32_t address, uint16_t port);

// Calls with an int32_t give the library's result. They block as long as the library does.
class TunnelSocket {
 public:
  // These two throw, and so fail the test, when there is no socket or no connection.
  explicit TunnelSocket(int32_t type = YRN_SOCK_STREAM);
  static TunnelSocket connected_to(uint16_t port, int32_t type = YRN_SOCK_STREAM);

  TunnelSocket(TunnelSocket&& other) noexcept : fd_(other.release()) {}
  TunnelSocket& operator=(TunnelSocket other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~TunnelSocket();

  int32_t fd() const { return fd_; }
  int32_t release() { return std::exchange(fd_, 0); }

  int32_t bind(uint16_t port) const;
  int32_t connect(uint16_t port, uint32_t address = kPrivateHost) const;
  // As a blocking connect, but YRN_ETIMEDOUT once the limit has passed without an answer.
  int32_t connect_within(std::chrono::milliseconds limit, uint16_t port,
                         uint32_t address = kPrivateHost) const;
  uint16_t local_port() const;

  int32_t set_non_blocking(int32_t on = 1) const;
  template <typename Value>
  int32_t set_option(int32_t option, const Value& value, int32_t level = YRN_SOL_SOCKET) const {
    return yrn_setsockopt(fd_, level, option, &value, sizeof value);
  }

  // yrn_select on this socket alone.
  int32_t await_readable(const YRN_TimeVal* timeout = nullptr) const;
  int32_t await_writable(const YRN_TimeVal* timeout = nullptr) const;

  // These two wait with yrn_select when the socket is non-blocking.
  [[nodiscard]] bool send_all(std::span<const uint8_t> bytes) const;
  // Fewer bytes only at the end of the stream, or on an error.
  Bytes receive_up_to(size_t count = SIZE_MAX) const;

  // Sends the bytes to an echo server while it reads them back, and gives what came.
  Bytes echo(std::span<const uint8_t> bytes) const;

  int32_t send_to(std::span<const uint8_t> datagram, uint16_t port,
                  uint32_t address = kPrivateHost) const;
  // Empty on an error.
  Bytes receive_datagram(YRN_SockAddrIn* sender = nullptr) const;

 private:
  int32_t fd_;
};

}  // namespace yrn::test
