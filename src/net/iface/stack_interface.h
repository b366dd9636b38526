// The stack's one virtual interface, "a", whose output leads into the tunnel.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/slot.h"
#include "net/ip/header.h"
#include "packet/mbuf.h"

namespace yrn {

// What a packet on its way to the tunnel is, which decides how full a queue towards the gateway it
// may still join: the stack's own packets go on longest, an application's datagrams stop first.
enum class TunnelTraffic : uint8_t { kStack, kStream, kDatagram };

enum class TunnelAnswer : uint8_t {
  kTaken,   // queued, or dropped without a fault of the sender's
  kNoRoom,  // the queues towards the gateway are full for it, or the pool is
};

// Gets each IP packet that the stack sends, with its sender (of PacketInfo), inside the global
// section, and copies what it needs. While the slot is empty the packets go nowhere.
Slot<TunnelAnswer(ByteView, TunnelTraffic, uint32_t)>& tunnel_output();

// Whether a packet of that kind and flow would find no room now. A stream that was told so is
// woken once there is room again (TCP_ResumeHeldOutput). While the slot is empty there is always
// room.
Slot<bool(TunnelTraffic, IpFlow)>& tunnel_is_full();

// Creates the interface, makes index 0 name it and attaches IP. Start-up calls it once, before
// the stack's tasks exist.
void IF_CreateStackIf();

// Hands the packet to the tunnel in one piece, and then to the capture. 0 when the tunnel took it;
// kIfNoBuffers when it was dropped and counted because memory is low or the tunnel had no room for
// it; 1 when it could not be put in one piece.
uint32_t IF_OutputToTunnel(PacketPtr packet);

}  // namespace yrn
