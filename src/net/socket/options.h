// Socket options: those of the socket level are kept here, the others go to the protocol. Both
// calls expect the global section. A setting that fails changes nothing.

#pragma once

#include <cstdint>

#include "net/socket/socket.h"

namespace yrn {

int32_t SO_SetOpt(SOCKET_S& socket, SocketOption& option);
int32_t SO_GetOpt(SOCKET_S& socket, SocketOption& option);

}  // namespace yrn
