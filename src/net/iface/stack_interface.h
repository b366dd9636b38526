// The stack's one virtual interface, "a", whose output leads into the tunnel.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/slot.h"
#include "packet/mbuf.h"

namespace yrn {

// Gets each IP packet that the stack sends, inside the global section, and copies what it needs.
// While the slot is empty the packets go nowhere.
Slot<void(ByteView)>& tunnel_output();

// Creates the interface, makes index 0 name it and attaches IP. Start-up calls it once, before
// the stack's tasks exist.
void IF_CreateStackIf();

// Hands the packet to the tunnel in one piece, and then to the capture. 0, also when it was
// dropped and counted because memory is low; 1 when it could not be put in one piece.
uint32_t IF_OutputToTunnel(PacketPtr packet);

}  // namespace yrn
