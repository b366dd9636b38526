// Puts fragmented datagrams together again. Everything expects the global section.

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
