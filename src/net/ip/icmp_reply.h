// The way of an ICMP message back to where its cause came from. Until it is sent, the packet's
// header still has the cause's addresses and options. Under the global section.

#pragma once

#include <cstdint>

#include "packet/mbuf.h"

namespace yrn {

// Counts the message as sent, and marks the packet so that a failure can take that back.
void note_outgoing_icmp(MBUF_S& packet, uint8_t type, uint8_t code);

// Leaves the message to a later pass of the SOCK task, so that answering never delays input.
void ICMP_QueueReflect(PacketPtr packet);

// Turns the packet round and sends it: the handler of the reply queue.
void ICMP_Reflect(PacketPtr packet);

// Makes the checksum of a message behind a finished header, and sends it.
void ICMP_Send(PacketPtr packet, const MBUF_S* options);

}  // namespace yrn
