// Puts fragmented datagrams together again. What waits is bounded in datagrams, in fragments and in
// its share of the pool, and the oldest datagram makes room; while memory is tight nothing waits.
// Everything expects the global section.

#pragma once

#include <cstdint>

#include "net/ip/header.h"
#include "packet/mbuf.h"

namespace yrn {

// Takes a validated fragment. When it completes its datagram, gives that and makes `ip` its
// header; otherwise null.
PacketPtr IP_Reass(PacketPtr fragment, IpHeader& ip);

// The 500 ms tick: gives up the datagrams that have waited too long. Takes the section itself.
void IP_SlowTimo();

// Gives up every incomplete datagram.
void IP_Drain();

}  // namespace yrn
