// Raw IP sockets: they send packets under a header that the stack builds or that they supply, and
// get a copy of every packet of their protocol. Everything runs inside the global section.

#pragma once

#include <cstdint>

#include "net/socket/protocol.h"
#include "packet/mbuf.h"

namespace yrn {

struct INPCB;

// The head of the raw sockets' PCB list.
INPCB& raw_pcbs();

// Gives the packet, IP header included, to every raw socket that wants it.
void RIP_Input(PacketPtr packet, const IpHeader& ip);

// Sends the packet to `destination` (network byte order): 0 or an error number.
int32_t RIP_Output(PacketPtr packet, SOCKET_S& socket, uint32_t destination);

// The header-included option, and the other options of the IP level.
int32_t RIP_CtlOutput(SOCKET_S& socket, SocketOption& option);

int32_t RIP_UsrReq(SOCKET_S& socket, UserRequest request);

}  // namespace yrn
