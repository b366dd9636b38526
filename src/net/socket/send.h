// The way of data from a caller to a protocol. Runs in the caller's task, inside the global
// section, which it gives up while it waits for room.

#pragma once

#include <cstdint>

#include "net/socket/socket.h"
#include "net/socket/transfer.h"

namespace yrn {

struct Outgoing {
  const SockAddrIn* destination = nullptr;
  PacketPtr data{};  // a finished packet, for a send without a transfer
  PacketPtr control{};
  uint16_t flags = 0;
};

// Sends the transfer's bytes, or `outgoing.data` when there is no transfer: 0 or an error number.
// Afterwards the transfer has advanced by just the bytes that the protocol took.
int32_t SO_Send(SOCKET_S& socket, Transfer* transfer, Outgoing outgoing);

// Sends a caller's message: the number of bytes taken, or an error number.
int32_t SendIt(SOCKET_S& socket, const SockMsgHdr& message, uint16_t flags);

// A caller's address of any length as the protocols get it: its length and family are filled in.
SockAddrIn SOCK_SockArgs(ByteView address);

}  // namespace yrn
