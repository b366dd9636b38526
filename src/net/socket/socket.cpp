// The life of a socket: how it is made, controlled through its protocol, closed and freed.

#include "net/socket/socket.h"

#include <algorithm>

#include "base/format.h"
#include "net/ip/domain.h"
#include "net/socket/debug.h"
#include "net/socket/descriptors.h"
#include "net/socket/events.h"
#include "net/socket/pcb.h"
#include "os/kernel/time.h"
#include "os/memory/pool_ptr.h"

namespace yrn {
namespace {

constexpr uint32_t kMemSocket = 0x03920004;
constexpr uint32_t kMemIncomingSocket = 0x0392000C;
constexpr int16_t kConnectionTimeoutSeconds = 60;
constexpr int32_t kMaxBacklog = 5;
constexpr int32_t kDefaultSendLowWater = 512;

SOCKET_S*& link_of(SOCKET_S& socket, ListenQueue queue) {
  return queue == ListenQueue::kIncomplete ? socket.so_pstQ0 : socket.so_pstQ;
}

int16_t& length_of(SOCKET_S& listener, ListenQueue queue) {
  return queue == ListenQueue::kIncomplete ? listener.so_sQ0Len : listener.so_sQLen;
}

void abort_queued(SOCKET_S& listener, ListenQueue queue) {
  while (SOCKET_S* queued = link_of(listener, queue)) {
    SO_QRemQue(*queued, queue);
    SO_Abort(*queued);
  }
}

bool must_linger(const SOCKET_S& socket) {
  if (!socket.has_option(kSoLinger) || socket.so_sLinger <= 0) return false;
  if (socket.in_state(SS_ISDISCONNECTING) && socket.in_state(SS_NBIO)) return false;
  return !socket.in_state(SS_ASYNC);
}

int32_t linger(SOCKET_S& socket) {
  const uint64_t deadline = VOS_Tm_MsecSinceStart() + socket.so_sLinger * kMillisecondsPerSecond;
  socket.so_ulOwnerTask = socket_caller();
  const RaisedBits waiting(socket.so_ulState, SS_CONNECT);
  while (socket.in_state(SS_ISCONNECTED)) {
    const uint64_t now = VOS_Tm_MsecSinceStart();
    if (now >= deadline) return kEWaitFailed;
    const auto left = static_cast<uint32_t>(deadline - now);
    if (const int32_t error = SOCK_WaitEvent(kSockEventDisconnected, left)) return error;
  }
  return 0;
}

int32_t end_connection(SOCKET_S& socket) {
  if (!socket.so_pPcb || !socket.in_state(SS_ISCONNECTED)) return 0;
  if (!socket.in_state(SS_ISDISCONNECTING)) {
    if (const int32_t error = SO_DisConnect(socket)) return error;
  }
  return must_linger(socket) ? linger(socket) : 0;
}

void inherit(SOCKET_S& socket, const SOCKET_S& listener) {
  socket.so_sType = listener.so_sType;
  socket.so_ulOptions = listener.so_ulOptions & ~kSoAcceptConn;
  socket.so_sLinger = listener.so_sLinger;
  socket.so_ulState = (listener.so_ulState & ~(SS_CONNECT | SS_BLOCKING | SS_RECALL)) | SS_NOFDREF;
  socket.so_pstProto = listener.so_pstProto;
  socket.so_sTimeo = listener.so_sTimeo;
  socket.so_ulOwnerTask = listener.so_ulOwnerTask;
  if (listener.in_state(SS_ASYNC)) {
    socket.so_ulAsynQueue = listener.so_ulAsynQueue;
    socket.so_ulAsynUser = listener.so_ulAsynUser;
    socket.so_ulAsynTask = listener.so_ulAsynTask;
  }
  if (listener.has_option(kSoSetKeepAlive)) {
    socket.so_usKaInterval = listener.so_usKaInterval;
    socket.so_usKaCount = listener.so_usKaCount;
  }
  SO_Reserve(socket, listener.so_stSnd.sb_ulHiWat, listener.so_stRcv.sb_ulHiWat);
}

// A failed request is reported, with the text of the call, while socket debugging is on.
int32_t traced_request(SOCKET_S& socket, UserRequest request, std::string_view text) {
  const int32_t error = protocol_request(socket, std::move(request));
  if (error != 0 && sock_debugging()) SOCK_DebugError(socket, text, error);
  return error;
}

}  // namespace

int32_t SO_Create(uint32_t owner_task, int32_t family, SOCKET_S*& socket, int32_t type,
                  int32_t protocol) {
  const PROTOSW_S* row =
      protocol != 0 ? PF_FindProto(family, protocol, type) : PF_FindType(family, type);
  if (!row || !row->pr_pfUsrReq) return kEProtoNoSupport;
  if (row->pr_sType != type) return kEProtoType;

  PoolPtr<SOCKET_S> created = make_pooled<SOCKET_S>(kMemSocket);
  if (!created) return kENoMem;
  created->so_sType = row->pr_sType;
  created->so_ulState = SS_PRIV;
  created->so_ulOwnerTask = owner_task;
  created->so_pstProto = row;
  created->so_sTimeo = kConnectionTimeoutSeconds;
  created->so_stRcv.sb_sTimeo = created->so_stSnd.sb_sTimeo = kSocketBufferTimeoutSeconds;

  const int32_t error =
      traced_request(*created, {.code = Pru::kAttach, .value = static_cast<uintptr_t>(protocol)},
                     " PRU_ATTACH in SO_Create error");
  if (error != 0) return error;
  if (sock_debugging()) {
    SOCK_DebugText(*created,
                   format_text("socket 0x%08x created\r\n",
                               static_cast<uint32_t>(reinterpret_cast<uintptr_t>(created.get()))));
  }
  socket = created.release();
  return 0;
}

int32_t SO_Bind(SOCKET_S& socket, const SockAddrIn& name) {
  return traced_request(socket, {.code = Pru::kBind, .address = &name},
                        " PRU_BIND in SO_Bind error");
}

int32_t SO_UnBind(SOCKET_S& socket, const SockAddrIn& name) {
  return traced_request(socket, {.code = Pru::kUnbind, .address = &name},
                        " PRU_UNBIND in SO_UnBind error");
}

int32_t SO_Listen(SOCKET_S& socket, int32_t backlog) {
  if (const int32_t error =
          traced_request(socket, {.code = Pru::kListen}, " PRU_LISTEN in SO_Listen error")) {
    return error;
  }
  if (!socket.so_pstQ) socket.so_ulOptions |= kSoAcceptConn;
  socket.so_sQLimit = static_cast<int16_t>(std::clamp(backlog, 0, kMaxBacklog));
  return 0;
}

int32_t SO_Accept(SOCKET_S& socket, SockAddrIn& peer) {
  const int32_t error = traced_request(socket, {.code = Pru::kAccept, .name = &peer},
                                       " PRU_ACCEPT in SO_Accept error");
  if (error < 0) SOCK_DebugAccept(&socket, " PRU_ACCEPT in SO_Accept error", error);
  return error;
}

int32_t SO_Connect(SOCKET_S& socket, const SockAddrIn& name) {
  if (socket.has_option(kSoAcceptConn)) return kEOpNotSupp;
  if (socket.in_state(SS_ISCONNECTED | SS_ISCONNECTING) &&
      (socket.protocol_has(PR_CONNREQUIRED) || SO_DisConnect(socket) != 0)) {
    return kEIsConn;
  }
  return traced_request(socket, {.code = Pru::kConnect, .address = &name},
                        " PRU_CONNECT in SO_Connect error");
}

int32_t SO_Connect2(SOCKET_S& socket, SOCKET_S& other) {
  return traced_request(socket, {.code = Pru::kConnect2, .argument = &other},
                        " PRU_CONNECT2 in SO_Connect2 error");
}

int32_t SO_DisConnect(SOCKET_S& socket) {
  if (!socket.in_state(SS_ISCONNECTED)) return kENotConn;
  if (socket.in_state(SS_ISDISCONNECTING)) return kEAlready;
  return traced_request(socket, {.code = Pru::kDisconnect},
                        " PRU_DISCONNECT in SO_DisConnect error");
}

int32_t SO_Shutdown(SOCKET_S& socket, int32_t how) {
  if (how == kShutReceive || how == kShutBoth) SO_RFlush(socket);
  if (how != kShutSend && how != kShutBoth) return 0;
  return traced_request(socket, {.code = Pru::kShutdown}, " PRU_SHUTDOWN in SO_Shutdown error");
}

int32_t SO_Abort(SOCKET_S& socket) {
  withdraw_descriptor(socket);
  if (socket.so_pPcb) {
    return traced_request(socket, {.code = Pru::kAbort}, " PRU_ABORT in SO_Abort error");
  }
  SO_Free(socket);  // the connection was reset while its descriptor kept the socket
  return 0;
}

int32_t SO_Close(SOCKET_S& socket) {
  if (socket.has_option(kSoAcceptConn)) {
    abort_queued(socket, ListenQueue::kIncomplete);
    abort_queued(socket, ListenQueue::kCompleted);
  }
  int32_t result = end_connection(socket);
  if (socket.so_pPcb) {
    const int32_t detached = protocol_request(socket, {.code = Pru::kDetach});
    if (result == 0) result = detached;
  }
  socket.so_ulState |= SS_NOFDREF;
  socket.forget_registered_descriptor();
  SO_Free(socket);
  return result;
}

void SO_Free(SOCKET_S& socket) {
  if (socket.so_pPcb || !socket.in_state(SS_NOFDREF)) return;
  if (!SO_QRemQue(socket, ListenQueue::kIncomplete)) SO_QRemQue(socket, ListenQueue::kCompleted);
  forget_unsent(socket);
  PoolDelete{}(&socket);
}

void SO_RFlush(SOCKET_S& socket) {
  SO_CantRcvMore(socket);
  SB_Release(socket.so_stRcv);
  socket.so_stRcv.sb_lLoWat = 0;
  socket.so_stRcv.sb_sTimeo = 0;
}

int32_t SO_Reserve(SOCKET_S& socket, uint32_t send_size, uint32_t receive_size) {
  SOCKBUF_S& send = socket.so_stSnd;
  SOCKBUF_S& receive = socket.so_stRcv;
  if (!SB_Reserve(send, send_size)) return kENoBufs;
  if (!SB_Reserve(receive, receive_size)) {
    SB_Release(send);
    return kENoBufs;
  }
  if (receive.sb_lLoWat == 0) receive.sb_lLoWat = 1;
  if (send.sb_lLoWat == 0) send.sb_lLoWat = kDefaultSendLowWater;
  send.sb_lLoWat = std::min(send.sb_lLoWat, static_cast<int32_t>(send_size));
  send.sb_sTimeo = receive.sb_sTimeo = kSocketBufferTimeoutSeconds;
  return 0;
}

bool backlog_full(const SOCKET_S& listener) {
  return listener.so_sQLen + listener.so_sQ0Len > listener.so_sQLimit * 3 / 2;
}

SOCKET_S* SO_NewConn(SOCKET_S& listener, uint32_t status) {
  if (backlog_full(listener)) return nullptr;
  PoolPtr<SOCKET_S> socket = make_pooled<SOCKET_S>(kMemIncomingSocket);
  if (!socket) return nullptr;
  inherit(*socket, listener);
  if (protocol_request(*socket, {.code = Pru::kAttach}) != 0) return nullptr;

  if (socket->so_pPcb && listener.so_pPcb) {
    socket->so_pPcb->inp_stIp.tos = listener.so_pPcb->inp_stIp.tos;
  }
  socket->handshake_began_ms = VOS_Tm_MsecSinceStart();
  SO_QInsQue(listener, *socket, status != 0 ? ListenQueue::kCompleted : ListenQueue::kIncomplete);
  if (status != 0) {
    socket->so_ulState |= status;
    SoWakeUp(listener, Side::kReceive);
  }
  return socket.release();
}

void SO_QInsQue(SOCKET_S& listener, SOCKET_S& socket, ListenQueue queue) {
  SOCKET_S* last = &listener;
  while (link_of(*last, queue)) last = link_of(*last, queue);
  link_of(*last, queue) = &socket;
  link_of(socket, queue) = nullptr;
  socket.so_pstHead = &listener;
  ++length_of(listener, queue);
}

bool SO_QRemQue(SOCKET_S& socket, ListenQueue queue) {
  SOCKET_S* previous = socket.so_pstHead;
  while (previous && link_of(*previous, queue) != &socket) previous = link_of(*previous, queue);
  if (!previous) return false;
  link_of(*previous, queue) = link_of(socket, queue);
  --length_of(*socket.so_pstHead, queue);
  socket.so_pstHead = socket.so_pstQ0 = socket.so_pstQ = nullptr;
  return true;
}

}  // namespace yrn
