// Builds ICMP error reports (RFC 792). The stack itself sends none. Under the global section.

#pragma once

#include <cstdint>

#include "net/ip/icmp.h"
#include "packet/mbuf.h"

namespace yrn {

struct IFNET_S;

// A report on a validated packet, ready for ICMP_QueueReflect. A parameter problem takes its
// pointer as the code, a redirect needs the gateway, and "needs fragmentation" the interface.
// Null for what must never be answered: later fragments, errors, broadcasts, impossible senders.
PacketPtr ICMP_BuildError(PacketPtr offender, IcmpType type, uint8_t code, uint32_t gateway = 0,
                          const IFNET_S* interface = nullptr);

// Tells the information center why a report could not be made.
void ICMP_LogError(uint32_t reason);

}  // namespace yrn
