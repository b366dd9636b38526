/*
 * Carries out queued requests in the VSOCK task. VSOCK_PubEvt_PreHandle first checks that the
 * tunnel still stands, then dispatch picks the handler by event type. Requests that cannot wait
 * are answered on the spot with the handler's return value. Accepts, connects, sends, receives and
 * selects are tried once and, if they cannot finish, handed to the blocking code with their caller
 * still asleep. Whichever way an event ends, it must be notified once and not touched afterwards,
 * because it lives on the caller's stack.
 */
#include "vsock/handlers.h"

#include <cstring>

#include "log/log.h"
#include "net/socket/kit.h"
#include "os/kernel/sdk_state.h"
#include "traffic/counters.h"
#include "tunnel/manager/context.h"
#include "tunnel/manager/ports.h"
#include "vsock/blocking.h"
#include "vsock/global_info.h"

namespace yrn {
namespace {

using enum VsockEventType;

// The socket that the event names. Null, after a log line, when there is none.
VsockSocket* socket_of(const VsockEvent& event, const char* handler) {
  VsockSocket* socket = VSOCK_SocketTbl_Get(VSOCK_GlobalInfo().sockets, event.socket());
  if (!socket) VSOCK_WARN("PubEvt_%s Getting a socket from the Socket-table Failed!", handler);
  return socket;
}

// For the requests that are the stack's alone.
template <typename... Args>
int32_t pass_to_stack(int32_t (*call)(Args...), const VsockEvent& event) {
  // The argument types come from the stack function's own signature, so this works only while the
  // caller packs its arguments in that same order.
  return std::apply(call, event.arguments<Args...>());
}

int32_t VSOCK_PubEvt_Socket(const VsockEvent& event) {
  const int32_t fd = pass_to_stack(SOCK_Socket, event);
  if (fd < 1) return fd;
  // Descriptor 3071 is the last one accepted. A higher one is given back to the stack, or it would
  // stay open with no socket to close it by.
  if (fd > kMaxTunnelSocket) {
    VSOCK_WARN("Too many open socket file in system!");
    SOCK_Close(fd);
    return kEMFile;
  }
  // The task serves all sockets, so a stack call that slept on one of them would hold up every
  // other caller.
  if (make_non_blocking(fd) < 0) {
    VSOCK_WARN("New socket cannot set  FIONBIO to non-block!");
    SOCK_Close(fd);
    return kEPerm;
  }
  return adopt_descriptor(VSOCK_GlobalInfo().sockets, fd,
                          "PubEvt_Socket Getting a socket from the Socket-table Failed!");
}

// The two time-outs are kept here, since the stack never waits. Null for any other option.
YRN_TimeVal* timeout_option(VsockSocket& socket, int32_t level, uint32_t option) {
  if (level != kSolSocket) return nullptr;
  if (option == kSoRcvTimeo) return &socket.receive_timeout;
  return option == kSoSndTimeo ? &socket.send_timeout : nullptr;
}

int32_t refuse_timeout_option(const char* action, uint32_t option) {
  VSOCK_WARN("%s SOL_SOCKET and %s option failed!", action,
             option == kSoRcvTimeo ? "SO_RCVTIMEO" : "SO_SNDTIMEO");
  return kENoDev;
}

bool VSOCK_SetsockoptTvToDl(const void* value, int32_t length, YRN_TimeVal& timeout) {
  if (!value) {
    VSOCK_WARN("SetsockoptTvToDl Parameter error");
    return false;
  }
  // Setting wants the exact size, whereas reading back accepts a larger buffer and reports the
  // size actually written.
  if (length != sizeof timeout) {
    VSOCK_WARN("Event struct invalid Input argument!");
    return false;
  }
  timeout = load<YRN_TimeVal>(value);
  return true;
}

bool VSOCK_GetsockoptDlToTv(const YRN_TimeVal& timeout, void* value, int32_t* length) {
  if (!value || !length || *length < int32_t{sizeof timeout}) {
    VSOCK_WARN("GetsockoptDlToTv Parameter error");
    return false;
  }
  std::memcpy(value, &timeout, sizeof timeout);
  *length = sizeof timeout;
  return true;
}

int32_t VSOCK_PubEvt_Setsockopt(const VsockEvent& event) {
  VsockSocket* socket = socket_of(event, "Setsockopt");
  if (!socket) return kENotSock;
  const auto [fd, level, option, value, length] =
      event.arguments<int32_t, int32_t, uint32_t, const void*, int32_t>();
  // Only the two time-outs are answered from the socket's own fields; every other option goes to
  // the stack unchanged.
  YRN_TimeVal* timeout = timeout_option(*socket, level, option);
  if (!timeout) return SOCK_SetSockOpt(fd, level, option, value, length);

  if (!VSOCK_SetsockoptTvToDl(value, length, *timeout)) {
    return refuse_timeout_option("Setting", option);
  }
  // A receive time-out of zero means no limit. It is stored as kNoTimeout, so reading the option
  // back gives YRN_NO_LIMIT in both fields and not the zeros that were set.
  if (option == kSoRcvTimeo && timeout->tv_sec == 0 && timeout->tv_usec == 0) *timeout = kNoTimeout;
  return 0;
}

int32_t VSOCK_PubEvt_Getsockopt(const VsockEvent& event) {
  VsockSocket* socket = socket_of(event, "Getsockopt");
  if (!socket) return kENotSock;
  const auto [fd, level, option, value, length] =
      event.arguments<int32_t, int32_t, uint32_t, void*, int32_t*>();
  const YRN_TimeVal* timeout = timeout_option(*socket, level, option);
  if (!timeout) return SOCK_GetSockOpt(fd, level, option, value, length);
  if (VSOCK_GetsockoptDlToTv(*timeout, value, length)) return 0;
  return refuse_timeout_option("Getting", option);
}

void VSOCK_SocketBlkState_Change(VsockSocket& socket, bool non_blocking) {
  socket.non_blocking = non_blocking;
  // Calls parked while the socket was blocking would otherwise sleep on, although the socket no
  // longer lets calls wait. Switching back to blocking has nobody to release.
  if (non_blocking) release_parked_calls(socket, kBothDirections, kEWouldBlock);
}

int32_t VSOCK_PubEvt_Ioctl(const VsockEvent& event) {
  VsockSocket* socket = socket_of(event, "Ioctl");
  if (!socket) return kENotSock;
  const auto [fd, command, argument] = event.arguments<int32_t, uint32_t, void*>();
  if (command != kFioNbio) return SOCK_Ioctl(fd, command, argument);
  if (!argument) return kEInval;
  VSOCK_SocketBlkState_Change(*socket, load<int32_t>(argument) != 0);
  return 0;
}

void VSOCK_Socket_Shutdown(VsockSocket& socket, uint32_t directions) {
  // Calls that arrive later are refused by the direction test in handle_blocking_call; those
  // already parked are released here.
  socket.directions &= ~directions;
  release_parked_calls(socket, directions, kEShutdown);
}

int32_t VSOCK_PubEvt_Shutdown(const VsockEvent& event) {
  VsockSocket* socket = socket_of(event, "Shutdown");
  if (!socket) return kENotSock;
  const auto [fd, how] = event.arguments<int32_t, int32_t>();
  const int32_t result = SOCK_Shutdown(fd, how);
  // kShutReceive takes away kReadable, kShutSend takes away kWritable, and kShutBoth takes away
  // both.
  VSOCK_Socket_Shutdown(*socket,
                        (how != kShutSend ? kReadable : 0) | (how != kShutReceive ? kWritable : 0));
  return result;
}

// The order matters: blocked calls and the socket point to each other, so all of them must be let
// go before the removal frees the socket. The reference is dead after that.
void VSOCK_Socket_Close(VsockSocket& socket) {
  release_parked_calls(socket, kBothDirections, kENotSock);
  release_selects(socket);
  VSOCK_SocketTbl_Remove(VSOCK_GlobalInfo().sockets, socket);
}

int32_t VSOCK_PubEvt_Close(const VsockEvent& event) {
  VsockSocket* socket = VSOCK_SocketTbl_Get(VSOCK_GlobalInfo().sockets, event.socket());
  if (!socket) {
    VSOCK_WARN("PubEvt_Close Getting a socket[%d] from the Socket-table Failed!", event.socket());
    return kENotSock;
  }
  // Zero means that no port was registered. The number is in the socket, so this has to come
  // before the socket is freed.
  if (socket->tls_port != 0) CMTM_API_UnRegisterPort(socket->tls_port);
  const int32_t result = SOCK_Close(socket->fd);
  VSOCK_Socket_Close(*socket);
  return result;
}

int32_t VSOCK_PubEvt_Setusetls(const VsockEvent& event) {
  VsockSocket* socket = socket_of(event, "Setusetls");
  if (!socket) return kENotSock;
  const auto [fd, port] = event.arguments<int32_t, uint16_t>();
  socket->tls_port = port;
  return static_cast<int32_t>(CMTM_API_RegisterPort(port));
}

int32_t handle_watch(const VsockEvent& event) {
  VsockSocket* socket = socket_of(event, "Watch");
  if (!socket) return kENotSock;
  // The signal belongs to the sleeping caller, so this pointer is good only until the event is
  // notified.
  const auto [fd, conditions, signal] = event.arguments<int32_t, uint32_t, const ReadySignal*>();
  return start_watch(*socket, conditions, *signal);
}

void handle_blocking_call(VsockEvent& event) {
  const BlockingCall& call = blocking_call(event.type);
  VsockSocket* socket = socket_of(event, call.name);
  if (!socket) return VSOCK_EvtNotify(event, kENotSock);
  // Tested before the attempt, so a direction that was shut down is never tried on the stack. The
  // answer depends on the kind of call.
  if ((socket->directions & call.direction) == 0) {
    return VSOCK_EvtNotify(event, call.when_shut_down);
  }
  // An empty outcome means that the call cannot finish yet; only then does the event go to the
  // code that parks it.
  if (const Outcome result = call.attempt(*socket, event)) return VSOCK_EvtNotify(event, *result);
  VSOCK_PendEvtManager_Handle(*socket, event);
}

void handle_send(VsockEvent& event) {
  // While the network is suspended the data are dropped and the caller is told that all went out:
  // a send of 100 bytes returns 100. This comes before note_traffic, so dropped data do not make
  // the task busy.
  if (network_suspended()) {
    ++g_counters.vsock_drops;
    const auto [fd, buffer, length] = event.arguments<int32_t, const void*, int32_t>();
    return VSOCK_EvtNotify(event, length);
  }
  note_traffic();
  handle_blocking_call(event);
}

void VSOCK_PubEvt_Select(VsockEvent& event) {
  // The deadline is stored in the event because block_select is given nothing else. One that is
  // not later than the current pass leaves no time to wait.
  event.deadline = deadline_after(SelectArguments(event).timeout);
  const bool only_looks = event.deadline <= VSOCK_GlobalInfo().now;
  if (const Outcome result = VSOCK_EvtHandle_Select(event, only_looks))
    return VSOCK_EvtNotify(event, *result);
  block_select(event);
}

void dispatch(VsockEvent& event) {
  // There is no default, so a compiler can warn about an event type without a case. An event that
  // matched none would leave its caller asleep.
  switch (event.type) {
    case kSocket:
      return VSOCK_EvtNotify(event, VSOCK_PubEvt_Socket(event));
    case kSetsockopt:
      return VSOCK_EvtNotify(event, VSOCK_PubEvt_Setsockopt(event));
    case kGetsockopt:
      return VSOCK_EvtNotify(event, VSOCK_PubEvt_Getsockopt(event));
    case kIoctl:
      return VSOCK_EvtNotify(event, VSOCK_PubEvt_Ioctl(event));
    case kBind:
      return VSOCK_EvtNotify(event, pass_to_stack(SOCK_Bind, event));
    case kListen:
      return VSOCK_EvtNotify(event, pass_to_stack(SOCK_Listen, event));
    case kClose:
      return VSOCK_EvtNotify(event, VSOCK_PubEvt_Close(event));
    case kShutdown:
      return VSOCK_EvtNotify(event, VSOCK_PubEvt_Shutdown(event));
    case kGetsockname:
      return VSOCK_EvtNotify(event, pass_to_stack(SOCK_GetSockName, event));
    case kGetpeername:
      return VSOCK_EvtNotify(event, pass_to_stack(SOCK_GetPeerName, event));
    case kSetusetls:
      return VSOCK_EvtNotify(event, VSOCK_PubEvt_Setusetls(event));
    case kWatch:
      return VSOCK_EvtNotify(event, handle_watch(event));
    case kAccept:
    case kConnect:
    case kRecv:
    case kRecvfrom:
      return handle_blocking_call(event);
    case kSend:
    case kSendto:
      return handle_send(event);
    case kSelect:
      return VSOCK_PubEvt_Select(event);
  }
}

}  // namespace

void VSOCK_PubEvt_PreHandle(VsockEvent& event, LoginId admitted) {
  // The login is compared because the tunnel may have been replaced while the event was queued.
  // kNoLogin is ruled out first, so that two missing logins do not count as a match.
  const bool has_tunnel = environment_ready() && admitted != kNoLogin &&
                          tunnel().login == admitted && !tunnel_offline();
  if (has_tunnel || event.type == kClose) return dispatch(event);
  ++g_counters.vsock_drops;
  VSOCK_EvtNotify(event, kEOpNotSupp);
}

}  // namespace yrn
