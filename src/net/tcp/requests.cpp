// What the socket layer asks of TCP, in the task that made the socket call.

#include "net/tcp/connection.h"
#include "net/tcp/debug.h"
#include "net/tcp/orphans.h"
#include "net/tcp/output.h"
#include "net/tcp/tcp.h"
#include "net/tcp/timers.h"
#include "os/global_section.h"

namespace yrn {
namespace {

constexpr int16_t kDefaultLingerSeconds = 120;
// Urgent data may overfill the send buffer by this much.
constexpr int32_t kUrgentAllowance = 512;

int32_t TCPAttach(SOCKET_S& socket) {
  if (socket.so_pPcb) return kEIsConn;
  if (socket.so_stSnd.sb_ulHiWat == 0 || socket.so_stRcv.sb_ulHiWat == 0) {
    const TcpSettings& settings = g_tcp->settings;
    if (const int32_t error = SO_Reserve(socket, settings.send_space, settings.receive_space)) {
      return error;
    }
  }
  if (const int32_t error = INPCB_Alloc(socket, g_tcp->pcbs, &g_tcp->table)) return error;
  if (!TCP_NewTcpcb(*socket.so_pPcb)) {
    // The socket is its maker's to free, so it must not look abandoned while its PCB goes.
    const uint32_t state = std::exchange(socket.so_ulState, socket.so_ulState & ~SS_NOFDREF);
    INPCB_Detach(*socket.so_pPcb);
    socket.so_ulState = state;
    return kENoBufs;
  }
  if (socket.has_option(kSoLinger) && socket.so_sLinger == 0) {
    socket.so_sLinger = kDefaultLingerSeconds;
  }
  return 0;
}

int32_t ensure_local_port(INPCB& pcb) {
  return pcb.inp_usLPort == 0 ? INPCB_Bind(pcb, nullptr) : 0;
}

int32_t start_listening(TCPCB& tcb) {
  if (tcb.sState > TcpState::kListening) return kEInval;
  if (const int32_t error = ensure_local_port(*tcb.pstInpcb)) return error;
  change_state(tcb, TcpState::kListening);
  return 0;
}

// A control block serves one connection, even if its socket no longer counts as connected.
// While the pool is short a new connection is refused, unless orphans can make room for it.
int32_t start_connecting(TCPCB& tcb, const SockAddrIn& peer) {
  if (tcb.sState != TcpState::kClosed) return kEInval;
  if (!make_room_for_new_connection()) return kENoBufs;
  if (const int32_t error = ensure_local_port(*tcb.pstInpcb)) return error;
  if (const int32_t error = INPCB_Connect(*tcb.pstInpcb, peer)) return error;
  SO_IsConnecting(tcb.socket());
  ++g_stTcpStat.ulConnAttempt;
  begin_handshake(tcb, TcpState::kSynSent);
  TCPOutput(tcb);
  return 0;
}

// The user will send no more: a FIN follows the data, or the connection ends if it never began.
void TCP_UsrClosed(TCPCB& tcb) {
  if (tcb.sState < TcpState::kSynReceived) return TCP_Close(tcb);
  // Only the states of the handshake repeat a lost SYN, so the FIN waits for their end.
  if (tcb.sState == TcpState::kSynReceived) return;
  if (tcb.sState == TcpState::kEstablished) {
    change_state(tcb, TcpState::kFinWait1);
  } else if (tcb.sState == TcpState::kCloseWait) {
    change_state(tcb, TcpState::kLastAck);
  } else if (tcb.sState >= TcpState::kFinWait2) {
    SO_IsDisconnected(tcb.socket());
  }
  TCPOutput(tcb);
}

void TCP_Disconnect(TCPCB& tcb) {
  SOCKET_S& socket = tcb.socket();
  if (tcb.sState < TcpState::kEstablished) return TCP_Close(tcb);
  if (socket.has_option(kSoLinger) && socket.so_sLinger == 0) return TCP_Drop(tcb, 0);
  SO_IsDisconnecting(socket);
  SB_Flush(socket.so_stRcv);
  drop_out_of_order(tcb);  // no program is left to read what fills its gap
  TCP_UsrClosed(tcb);
}

// The socket's last descriptor is going: what remains of the connection is an orphan.
void detach(TCPCB& tcb) {
  const SOCKET_S& socket = tcb.socket();
  TCP_Disconnect(tcb);
  if (socket.so_pPcb && socket.so_pPcb->inp_pPpcb) adopt_orphan(*socket.so_pPcb->inp_pPpcb);
}

int32_t receive_urgent(TCPCB& tcb, const UserRequest& request) {
  const SOCKET_S& socket = tcb.socket();
  const bool marked = socket.so_ulOobMark != 0 || socket.in_state(SS_RCVATMARK);
  if (!marked || socket.has_option(kSoOobInline) || tcb.cOobFlags != UrgentByte::kHeld) {
    return kEWouldBlock;
  }
  *request.oob_byte = tcb.cIobc;
  if ((request.value & kMsgPeek) == 0) tcb.cOobFlags = UrgentByte::kRead;
  return 0;
}

int32_t send_urgent(TCPCB& tcb, PacketPtr data) {
  SOCKBUF_S& buffer = tcb.socket().so_stSnd;
  if (SB_Space(buffer) < -kUrgentAllowance) return kENoBufs;
  SB_Append(buffer, std::move(data));
  tcb.ulSndUp = tcb.ulSndUna + tcb.queued();
  tcb.cForce = true;
  TCPOutput(tcb);
  tcb.cForce = false;
  return 0;
}

// The requests that cannot fail. Those that mean nothing to TCP are among them.
void carry_out(TCPCB& tcb, UserRequest& request) {
  switch (request.code) {
    case Pru::kDetach:
      return detach(tcb);
    case Pru::kDisconnect:
      return TCP_Disconnect(tcb);
    case Pru::kShutdown:
      SO_CantSendMore(tcb.socket());
      return TCP_UsrClosed(tcb);
    case Pru::kSend:
      if (tcb.ulSndMax == tcb.ulSndUna && tcb.queued() == 0) tcb.waiting_since = g_tcp->now;
      SB_Append(tcb.socket().so_stSnd, std::move(request.data));
      return TCPOutput(tcb);
    case Pru::kReceived:  // the window may have opened
      return TCPOutput(tcb);
    case Pru::kAbort:
      return TCP_Drop(tcb, kEConnAborted);
    case Pru::kSockAddr:
      return INPCB_SetSockAddr(*tcb.pstInpcb, *request.name);
    case Pru::kAccept:
    case Pru::kPeerAddr:
      return INPCB_SetPeerAddr(*tcb.pstInpcb, *request.name);
    case Pru::kSlowTimer:
      TCP_Timers(tcb, request.value);
      return;
    default:
      return;
  }
}

}  // namespace

int32_t TCPUserRequest(SOCKET_S& socket, UserRequest request) {
  const GlobalSection section;
  if (request.code == Pru::kControl) return 0;
  if (request.control) return kEMoreControl;
  if (request.code == Pru::kAttach) return TCPAttach(socket);
  if (!socket.so_pPcb) return kEVoidInpcb;
  if (!socket.so_pPcb->inp_pPpcb) return kEVoidTcpcb;

  TCPCB& tcb = *socket.so_pPcb->inp_pPpcb;
  switch (request.code) {
    case Pru::kBind:
      return INPCB_Bind(*socket.so_pPcb, request.address);
    case Pru::kListen:
      return start_listening(tcb);
    case Pru::kConnect:
      return start_connecting(tcb, *request.address);
    case Pru::kReceiveOob:
      return receive_urgent(tcb, request);
    case Pru::kSendOob:
      return send_urgent(tcb, std::move(request.data));
    case Pru::kConnect2:
      return kEOpNotSupp;
    default:
      carry_out(tcb, request);
      return 0;
  }
}

}  // namespace yrn
