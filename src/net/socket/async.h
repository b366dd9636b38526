// Delivery to sockets whose owners are told what happens and need not ask: asynchronous sockets
// get messages on a queue, callback sockets get their data through a function. The calls expect
// the global section.

#pragma once

#include <cstdint>

#include "net/socket/socket.h"
#include "packet/mbuf.h"

namespace yrn {

// Queues the message of an `ASYN_` event and signals the registered task, without waiting: 0,
// kEInval when the socket has no descriptor, kENoExec when it has no queue, or non-zero when the
// queue is full (kEQueueFull for ASYN_ACCEPT).
int32_t AsynWakeUp(SOCKET_S& socket, uint16_t event, int32_t argument = 0);

// Posts the ASYN_WRITE that is owed to a send which found no room, if there is room now.
void post_owed_write(SOCKET_S& socket);

// Hands received data to a callback socket's function; a null packet says that the data have
// ended. `ip` is the header they came with, if any; `source_port` is in network byte order.
void SOCK_CallbackDeliver(SOCKET_S& socket, PacketPtr packet, const IpHeader* ip = nullptr,
                          uint16_t source_port = 0);

}  // namespace yrn
