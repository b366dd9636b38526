// What IP and ICMP count. Changed and read under the global section.

#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace yrn {

struct IPSTAT_S {
  uint32_t received;
  uint32_t bad_version;
  uint32_t bad_checksum;
  uint32_t bad_header;  // its length, or a fragment that lies beyond 65535
  uint32_t bad_length;  // the total length is below the header's
  uint32_t truncated;   // the packet is shorter than its total length
  uint32_t too_small;   // for a header
  uint32_t ttl_exceeded;
  uint32_t bad_options;
  uint32_t bad_destination;
  uint32_t forwarded;
  uint32_t no_protocol;
  uint32_t not_contiguous;
  uint32_t delivered;
  uint32_t local_out;
  uint32_t output_dropped;
  uint32_t no_route;
  uint32_t fragments_received;
  uint32_t reassembled;
  uint32_t fragments_dropped;
  uint32_t reassembly_timeouts;
  uint32_t fragmented;
  uint32_t fragmentation_failures;
  uint32_t fragments_sent;
  uint32_t spare;
  uint32_t redirects;
  uint32_t raw_out;  // with a header from the socket
};

inline constexpr uint8_t kIcmpMaxType = 18;
// The slot after the types, which also counts "time exceeded in transit".
inline constexpr uint8_t kIcmpTransitSlot = kIcmpMaxType + 1;

struct ICMPSTAT_S {
  uint32_t reply_failures;
  uint32_t spare;
  uint32_t errors_refused;  // they would have answered an error
  std::array<uint32_t, kIcmpTransitSlot + 1> sent;
  uint32_t bad_code;
  uint32_t too_short;
  uint32_t bad_checksum;
  uint32_t bad_length;
  uint32_t replies;
  std::array<uint32_t, kIcmpTransitSlot + 1> received;
};

inline constinit IPSTAT_S g_stIpStat{};
inline constinit ICMPSTAT_S g_stIcmpStat{};

// For a parser that gives up on a packet: counts the reason.
inline std::nullopt_t refuse(uint32_t& counter) {
  ++counter;
  return std::nullopt;
}

}  // namespace yrn
