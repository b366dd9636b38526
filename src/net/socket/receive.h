// The way of data from a receive buffer to a caller. Runs in the caller's task, inside the global
// section, which it gives up while it waits for data.

#pragma once

#include <cstdint>
#include <optional>

#include "net/socket/socket.h"
#include "net/socket/transfer.h"

namespace yrn {

struct Reception {
  uint16_t flags = 0;  // the caller's; kMsgTrunc is added when a datagram did not fit
  bool wants_control = false;
  bool wants_packet = false;  // the data go to `packet`, and the transfer only counts them

  std::optional<SockAddrIn> sender{};
  PacketPtr control{};
  PacketPtr packet{};
};

// Moves one datagram, or what there is of a stream, into the transfer: 0 or an error number.
int32_t SO_Receive(SOCKET_S& socket, Transfer& transfer, Reception& reception);

// Receives into a caller's message, by its flags, and sets its flags and the lengths of its name
// and control areas: the number of bytes, or an error number.
int32_t RecvIt(SOCKET_S& socket, SockMsgHdr& message);

}  // namespace yrn
