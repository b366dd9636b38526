// TCP as the protocol switch sees it: a classic sliding window with slow start, fast retransmit,
// delayed acknowledgements, persist and keep-alive probes, urgent data and MD5 signatures.
//
// All of TCP runs under the global section: input and the ticks in the SOCK task, the requests in
// the task that makes them. Nothing in it waits.

#pragma once

#include <cstdint>

#include "net/ip/header.h"
#include "net/socket/protocol.h"
#include "packet/mbuf.h"

namespace yrn {

// Puts the settings at their defaults and clears the counters.
void tcp_init();

// Takes a segment that still starts with its IP header.
void TCPInput(PacketPtr packet, const IpHeader& ip);

// Takes an ICMP report: a soft error for the connections it concerns, or a request to slow down.
void TCP_CtlInput(int32_t command, const SockAddrIn& destination, const QuotedDatagram* quoted);

// These give 0 or a negative error number. They and the ticks take the section themselves.
int32_t TCPUserRequest(SOCKET_S& socket, UserRequest request);
int32_t TCP_CtlOutput(SOCKET_S& socket, SocketOption& option);

// Every 200 ms: sends the acknowledgements that were held back.
void TCP_FastTimo();
// Every 500 ms: runs the timers of every connection.
void TCP_SlowTimo();

}  // namespace yrn
