// The socket options of the IP level, which UDP, TCP and raw sockets share. Both calls expect the
// global section.

#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "net/socket/protocol.h"
#include "packet/mbuf.h"

namespace yrn {

// Sets or reads one option: 0, kEInval for another level or a bad value, kENoProtoOpt.
int32_t IP_CtlOutput(SOCKET_S& socket, SocketOption& option);

// Replaces the IP options that a PCB sends with, padded to whole words; no bytes removes them.
// 0, or kEInval for more than 40 bytes.
int32_t IP_SetPcbOptions(PacketPtr& stored, std::optional<ByteView> bytes);

}  // namespace yrn
