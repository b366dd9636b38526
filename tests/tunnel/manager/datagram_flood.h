// A sender of datagrams as fast as it can, and what the library made of its sends.

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "support/client/tunnel_socket.h"
#include "support/pattern.h"

namespace yrn::test {

struct FloodCount {
  std::atomic<size_t> sent{0};
  std::atomic<size_t> refused{0};        // for want of room
  std::atomic<int32_t> other_result{0};  // the last answer that was neither
};

// Sends datagrams of `size` bytes behind the gateway for as long as `going()` says, from one
// socket: to the port, or to each of `places` ports from it in turn.
template <typename Going>
void flood(size_t size, uint16_t port, FloodCount& count, Going going, uint16_t places = 1) {
  const TunnelSocket sender(YRN_SOCK_DGRAM);
  const Bytes datagram = pattern(size);
  for (uint16_t place = 0; going(); place = (place + 1) % places) {
    const int32_t result = sender.send_to(datagram, port + place);
    if (result == static_cast<int32_t>(size)) {
      ++count.sent;
    } else if (result == YRN_ENOBUFS) {
      ++count.refused;
    } else {
      count.other_result = result;
    }
  }
}

}  // namespace yrn::test
