// IP options: what the stack does with those it receives, and how it puts its own into a header.
// Under the global section; the packets' first blocks hold their whole headers.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "net/ip/header.h"
#include "packet/mbuf.h"

namespace yrn {

struct IP_CTL_S;

inline constexpr uint8_t kIpOptRecordRoute = 7;
inline constexpr uint8_t kIpOptTimestamp = 68;
inline constexpr uint8_t kIpOptSecurity = 130;
inline constexpr uint8_t kIpOptLooseRoute = 131;
inline constexpr uint8_t kIpOptStrictRoute = 137;
inline constexpr uint8_t kIpOptRouterAlert = 148;

// A route option is its type, its length, a pointer that counts from 1, and then addresses.
inline constexpr uint32_t kIpRouteHeadSize = 3;
inline constexpr uint8_t kIpRouteFirstPointer = 4;

enum class OptionVerdict { kGoOn, kDeliverAtOnce, kBad };

// Fills in the record-route and timestamp options of a received packet and judges the others.
OptionVerdict IP_DoOptions(MBUF_S& packet, const IpHeader& ip, const IP_CTL_S& control);

// The local address of the route to the destination, or 0; both in host byte order.
uint32_t IP_RtAddr(uint32_t destination);

// Gives a header without options those of a socket, unless the datagram would grow too long.
// False when memory is short or they are no whole words, at most ten.
[[nodiscard]] bool IP_InsertOptions(MBUF_S& packet, const MBUF_S& options);

// Removes the options. The header's total length stays as it is.
void IP_StripOptions(MBUF_S& packet);

// Writes the options that every fragment repeats, padded to whole words, and gives them.
ByteView IP_OptCopy(ByteView options, std::span<uint8_t, kIpMaxOptionsSize> copy);

// Puts the outgoing interface's address into the last filled slot of a record-route option.
void IP_FillRecordRoute(MBUF_S& packet);

}  // namespace yrn
