// TCP sockets of the stack, for use inside a task.

#pragma once

#include <gtest/gtest.h>

#include "net/socket/calls.h"
#include "support/library/stack.h"

namespace yrn::test {

inline int32_t open_stream() { return SOCK_Socket(kAfInet, kSockStream, 0); }

template <typename Value>
int32_t set_option(int32_t fd, int32_t level, uint32_t name, const Value& value) {
  return SOCK_SetSockOpt(fd, level, name, &value, sizeof value);
}

inline int32_t get_option(int32_t fd, int32_t level, uint32_t name) {
  int32_t value = 0;
  int32_t length = sizeof value;
  const int32_t result = SOCK_GetSockOpt(fd, level, name, &value, &length);
  return result == 0 ? value : result;
}

inline int32_t set_key(int32_t fd, std::string_view key) {
  return SOCK_SetSockOpt(fd, kLevelTcp, kTcpMd5Key, key.data(), key.size());
}

inline int32_t connect_to_peer(int32_t fd, uint16_t port) {
  const SockAddrIn address = stack_endpoint(kPeerAddress, port);
  return SOCK_Connect(fd, &address, sizeof address);
}

inline int32_t send_bytes(int32_t fd, View bytes, uint16_t flags = 0) {
  return SOCK_Send(fd, bytes.data(), bytes.size(), flags);
}

// Fewer bytes at the end of the stream, on an error, and when a socket that does not block has no
// more.
inline Bytes receive_bytes(int32_t fd, size_t count = SIZE_MAX) {
  Bytes all;
  Bytes chunk(32768);
  while (all.size() < count) {
    const int32_t got = SOCK_Recv(fd, chunk.data(), std::min(chunk.size(), count - all.size()), 0);
    if (got <= 0) break;
    put(all, View(chunk).first(got));
  }
  return all;
}

inline int32_t receive_result(int32_t fd) {
  uint8_t byte = 0;
  return SOCK_Recv(fd, &byte, 1, 0);
}

}  // namespace yrn::test
