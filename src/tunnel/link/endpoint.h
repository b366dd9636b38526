// An IPv4 address and port on the host's network, both in host byte order.
#pragma once

#include <cstdint>

namespace yrn {

struct HostEndpoint {
  uint32_t ip = 0;
  uint16_t port = 0;

  bool operator==(const HostEndpoint&) const = default;
};

}  // namespace yrn
