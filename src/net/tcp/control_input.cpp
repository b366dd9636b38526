// What ICMP reports mean to TCP. None ends a connection by itself: the path may yet recover.

#include "net/ip/icmp.h"
#include "net/socket/async.h"
#include "net/socket/events.h"
#include "net/tcp/connection.h"
#include "net/tcp/tcp.h"

namespace yrn {
namespace {

// After so many retransmissions a repeated error fails a handshake.
constexpr int16_t kPatientRetransmissions = 3;

void TCP_Notify(INPCB& pcb, int32_t error) {
  TCPCB& tcb = *pcb.inp_pPpcb;
  SOCKET_S& socket = tcb.socket();
  const bool unreachable = error == kEHostUnreach || error == kENetUnreach || error == kEHostDown;
  if (tcb.sState == TcpState::kEstablished && unreachable) return;

  if (tcb.sState < TcpState::kEstablished && tcb.sRxtShift > kPatientRetransmissions &&
      tcb.sSoftError != 0) {
    socket.set_error(error);
  } else {
    tcb.sSoftError = error;
  }
  if (socket.in_state(SS_CONNECT)) {
    if (socket.in_state(SS_ASYNC)) {
      socket.so_ulState &= ~(SS_CONNECT | SS_BLOCKING);
      AsynWakeUp(socket, ASYN_CONNECT, error);
      return;
    }
    SOCK_WakeTask(socket.so_ulOwnerTask, kSockEventConnected);
  }
  SoWakeUp(socket, Side::kReceive);
  SoWakeUp(socket, Side::kSend);
}

}  // namespace

void TCP_CtlInput(int32_t command, const SockAddrIn& destination, const QuotedDatagram* quoted) {
  const bool quench = command == PRC_QUENCH;
  if (!quench && !is_redirect(command) && control_error(command) == 0) return;
  const QuotedDatagram about = quoted ? *quoted : QuotedDatagram{};
  INPCB_Notify(g_tcp->pcbs, destination, swap16(about.destination_port), swap32(about.ip.source),
               swap16(about.source_port), command, quench ? TCP_Quench : TCP_Notify);
}

}  // namespace yrn
