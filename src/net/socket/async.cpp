#include "net/socket/async.h"

#include <algorithm>

#include "net/ip/header.h"
#include "net/socket/debug.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"

namespace yrn {
namespace {

int32_t message_lost(SOCKET_S& socket, uint16_t event, uint32_t queue_error) {
  if (event == ASYN_ACCEPT) return kEQueueFull;
  if (socket.protocol_has(PR_ADDR)) {
    // No datagram may stay in the buffer unannounced.
    if (event == ASYN_READ) SB_DropLastRecord(socket.so_stRcv);
  } else if (event == ASYN_PEERCLOSE) {
    socket.so_ulState |= SS_ASYNWAKEUP;
  }
  return static_cast<int32_t>(queue_error);
}

// A stream is delivered a buffer at a time; of a datagram, what does not fit is lost.
void deliver_copies(const SockCallbackRegistration& callback, const MBUF_S& packet, bool atomic,
                    SOCK_RECALLINFO_S info) {
  uint32_t offset = 0;
  do {
    info.length = std::min(packet.total_length - offset, callback.buffer_size);
    MBUF_CopyDataToBuffer(packet, offset, mutable_bytes_at(callback.buffer, info.length));
    offset += info.length;
    info.flags = atomic && offset < packet.total_length ? kMsgTrunc : 0;
    callback.function(nullptr, &info);
  } while (!atomic && offset < packet.total_length);
}

}  // namespace

int32_t AsynWakeUp(SOCKET_S& socket, uint16_t event, int32_t argument) {
  if (socket.so_ulFd == 0) return kEInval;
  if (socket.so_ulAsynQueue == 0) return kENoExec;

  QueueMessage message{};
  store(message.data(), SOCK_ASYNMSG_S{kAsynMessageMagic, socket.so_ulAsynUser, argument,
                                       static_cast<uint16_t>(socket.so_ulFd), event});
  if (const uint32_t error = VOS_Que_Write(socket.so_ulAsynQueue, message, kVosNoWait)) {
    if (sock_debugging()) SOCK_DebugAsyn(socket, event, true, static_cast<int32_t>(error));
    return message_lost(socket, event, error);
  }
  const auto result = static_cast<int32_t>(VOS_Ev_Write(socket.so_ulAsynTask, kSockEventMessage));
  if (sock_debugging()) SOCK_DebugAsyn(socket, event, false, result);
  return result;
}

void post_owed_write(SOCKET_S& socket) {
  if (!socket.in_state(SS_ASYNC) || !socket.in_state(SS_WOULDWAKEUP)) return;
  // An empty buffer has all the room it will ever have, even if that is only its low-water mark.
  // The room is what a send may use, which the pool's room for unsent data may make less.
  const SOCKBUF_S& buffer = socket.so_stSnd;
  if (send_space(socket) <= buffer.sb_lLoWat && buffer.sb_ulCc != 0) return;
  if (AsynWakeUp(socket, ASYN_WRITE) == 0) socket.so_ulState &= ~SS_WOULDWAKEUP;
}

void SOCK_CallbackDeliver(SOCKET_S& socket, PacketPtr packet, const IpHeader* ip,
                          uint16_t source_port) {
  const SockCallbackRegistration callback = socket.so_stCallback;
  SOCK_RECALLINFO_S info{.fd = socket.so_ulFd, .user = callback.user};
  if (ip) {
    info.sender = {.sin_family = kAfInet, .sin_port = source_port, .sin_addr = swap32(ip->source)};
    info.destination = swap32(ip->destination);
  }
  if (!packet) {
    info.flags = kMsgEor;
    callback.function(nullptr, &info);
  } else if (!callback.buffer) {
    info.length = packet->total_length;
    callback.function(packet.release(), &info);
  } else {
    deliver_copies(callback, *packet, socket.protocol_has(PR_ATOMIC), info);
  }
}

}  // namespace yrn
