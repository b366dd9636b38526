// The source route of the packet that is being delivered, kept for the answer. Under the global
// section.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "packet/mbuf.h"

namespace yrn {

// Keeps a source-route option whose last hop was `destination`. An overlong one is not kept.
void IP_SaveSrcRoute(ByteView option, uint32_t destination);
void forget_source_route();

// The way back, as options for IP_Output. Null when no route is kept or memory is short.
PacketPtr IP_SrcRoute();

}  // namespace yrn
