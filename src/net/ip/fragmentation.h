// Cuts a datagram into fragments, which share its data blocks.

#pragma once

#include <cstdint>

#include "packet/mbuf.h"
#include "packet/packet_list.h"

namespace yrn {

inline constexpr int32_t kFragNoMemory = 1;
inline constexpr int32_t kFragForbidden = 3;
inline constexpr int32_t kFragMtuTooSmall = -1;
inline constexpr int32_t kFragIncomplete = -2;  // memory ran out after the first fragment

// Gives 0 and all the fragments, their checksums still to be made, or one of the above and none.
// The datagram's first block holds its whole header.
int32_t IP_Frag(MBUF_S& datagram, uint32_t mtu, PacketList& fragments);

}  // namespace yrn
