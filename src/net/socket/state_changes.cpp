// What the protocols report about a socket, and whom each report wakes or tells. Runs in whichever
// task runs the protocol, inside the global section.

#include "net/socket/async.h"
#include "net/socket/descriptors.h"
#include "net/socket/events.h"
#include "net/socket/select.h"
#include "net/socket/socket.h"

namespace yrn {
namespace {

// Clears before it sets, so a bit named in both masks ends up set.
void change_state(SOCKET_S& socket, uint32_t cleared, uint32_t set) {
  socket.so_ulState = (socket.so_ulState & ~cleared) | set;
}

void wake_both_sides(SOCKET_S& socket) {
  SoWakeUp(socket, Side::kReceive);
  SoWakeUp(socket, Side::kSend);
}

// SS_CONNECT gates the wake, on a listener as on a socket that is connecting itself. Without the
// bit the event is not sent at all.
void wake_connection_waiter(const SOCKET_S& socket, uint32_t event) {
  if (socket.in_state(SS_CONNECT)) SOCK_WakeTask(socket.so_ulOwnerTask, event);
}

// An asynchronous connection gets its descriptor at once, so that its messages can name it before
// it is accepted.
void give_early_descriptor(const SOCKET_S& listener, SOCKET_S& socket) {
  if (!listener.so_pstFdTable) return;
  SOCK_TCB_S* table = nullptr;
  // The number comes from the task that owns the listener's table, not from the running task,
  // which may be the one that runs the protocol. Without a table or a free number the socket
  // simply stays without a descriptor, which callers detect with has_registered_descriptor().
  const int32_t fd = SOCK_AllocFd(listener.so_pstFdTable->ulTaskId, table);
  if (fd < 0) return;
  reserve_entry(table->entry(fd), socket);
  socket.register_descriptor(*table, fd);
}

void incoming_connection_completed(SOCKET_S& listener, SOCKET_S& socket) {
  // The connection is on the completed queue before anything is woken or posted, so whoever reacts
  // to the report can find it there.
  SO_QInsQue(listener, socket, ListenQueue::kCompleted);
  SoWakeUp(listener, Side::kReceive);
  wake_connection_waiter(listener, kSockEventConnected);
  if (!socket.in_state(SS_ASYNC)) return;

  give_early_descriptor(listener, socket);
  // When the message queue is full, the program never hears of the descriptor given above, so the
  // number is withdrawn and the reason is left in the socket's error.
  if (AsynWakeUp(listener, ASYN_ACCEPT) == kEQueueFull && socket.has_registered_descriptor()) {
    withdraw_descriptor(socket);
    socket.set_error(kEQueueFull);
  }
}

void outgoing_connection_completed(SOCKET_S& socket) {
  if (socket.in_state(SS_ASYNC)) {
    // Both bits go before the message is posted: the attempt is over, and a later
    // SO_IsDisconnected must report ASYN_CLOSE, not a second ASYN_CONNECT.
    socket.so_ulState &= ~(SS_CONNECT | SS_BLOCKING);
    AsynWakeUp(socket, ASYN_CONNECT, restart_as_interrupt(socket.take_error()));
    // This branch does not pass through SoWakeUp, which would otherwise end with this check.
    check_watch(socket);
  } else {
    wake_connection_waiter(socket, kSockEventConnected);
    wake_both_sides(socket);
  }
}

}  // namespace

void SO_IsConnecting(SOCKET_S& socket) {
  change_state(socket, SS_ISCONNECTED | SS_ISDISCONNECTING, SS_ISCONNECTING);
}

void SO_IsConnected(SOCKET_S& socket) {
  change_state(socket, SS_ISCONNECTING | SS_ISDISCONNECTING | SS_ISCONFIRMING, SS_ISCONNECTED);
  // Read before SO_QRemQue takes the socket off the queue. It is followed only if the removal
  // succeeds, which tells an incoming connection from one that this side opened.
  SOCKET_S* listener = socket.so_pstHead;
  if (SO_QRemQue(socket, ListenQueue::kIncomplete)) {
    incoming_connection_completed(*listener, socket);
  } else {
    outgoing_connection_completed(socket);
  }
}

void SO_IsDisconnecting(SOCKET_S& socket) {
  change_state(socket, SS_ISCONNECTING, SS_ISDISCONNECTING | SS_CANTRCVMORE | SS_CANTSENDMORE);
  wake_both_sides(socket);
}

void SO_IsDisconnected(SOCKET_S& socket) {
  // The two SS_CANT bits are set here as well, because a connection can end without passing
  // through SO_IsDisconnecting, as when TCP_Close calls this directly.
  change_state(socket, SS_ISCONNECTED | SS_ISCONNECTING | SS_ISDISCONNECTING,
               SS_CANTRCVMORE | SS_CANTSENDMORE);
  // There are three outcomes. A socket without SS_ASYNC has its waiter woken, an asynchronous
  // attempt still under way is reported as refused, and an established asynchronous socket gets
  // ASYN_CLOSE only if it has a descriptor for the message to name.
  if (!socket.in_state(SS_ASYNC)) {
    wake_connection_waiter(socket, kSockEventDisconnected);
  } else if (socket.in_state(SS_CONNECT)) {
    socket.so_ulState &= ~(SS_CONNECT | SS_BLOCKING);
    AsynWakeUp(socket, ASYN_CONNECT, kEConnRefused);
  } else if (socket.has_registered_descriptor()) {
    AsynWakeUp(socket, ASYN_CLOSE);
  }
  recount_unsent(socket);  // a connection that gave up has emptied its send buffer
  wake_both_sides(socket);
}

void SO_CantSendMore(SOCKET_S& socket) {
  socket.so_ulState |= SS_CANTSENDMORE;
  SoWakeUp(socket, Side::kSend);
}

void SO_CantRcvMore(SOCKET_S& socket) {
  socket.so_ulState |= SS_CANTRCVMORE;
  SoWakeUp(socket, Side::kReceive);
}

void SO_HasOutOfBand(SOCKET_S& socket) {
  // Wakes only selects on out-of-band data. Going through SoWakeUp would also rouse a task that
  // sleeps in SB_WAIT on the receive buffer.
  SOCK_SelWakeUp(socket.so_stRcv, SB_SELOOB);
  check_watch(socket);
}

void SoWakeUp(SOCKET_S& socket, Side side) {
  // The hook comes in addition to the wakes below, not in place of them.
  if (socket.so_pfAsynHook && socket.in_state(SS_ASYNC)) {
    socket.so_pfAsynHook();
    SOCK_WakeTask(socket.so_ulOwnerTask, kSockEventMessage);
  }
  SOCKBUF_S& buffer = socket.buffer(side);
  SOCK_SelWakeUp(buffer, SB_SEL);
  if ((buffer.sb_usFlags & SB_WAIT) != 0) SOCK_WakeTask(buffer.sb_ulWaitTask, kSockEventBuffer);
  check_watch(socket);
}

void announce_data(SOCKET_S& socket) {
  // Asynchronous sockets get a message instead of a buffer wake. Sockets with SS_RECALL alone get
  // neither here.
  if (socket.in_state(SS_ASYNC)) {
    AsynWakeUp(socket, ASYN_READ);
    check_watch(socket);
  } else if (!socket.in_state(SS_RECALL)) {
    SoWakeUp(socket, Side::kReceive);
  }
}

bool deliver_datagram(SOCKET_S& socket, const SockAddrIn& source, PacketPtr packet,
                      PacketPtr control) {
  // Both packets are moved from whatever the result, so after false the caller has nothing left to
  // retry with. Only an appended datagram is announced; any other result counts as one drop.
  const AppendResult result = SB_AppendAddr(socket, source, std::move(packet), std::move(control));
  if (result != AppendResult::kAppended) {
    ++socket.so_ulRcvDrops;
    return false;
  }
  announce_data(socket);
  return true;
}

void announce_room(SOCKET_S& socket) {
  // Recounted before the wake, as in SO_IsDisconnected, so that whoever is woken finds the new
  // count.
  recount_unsent(socket);
  SoWakeUp(socket, Side::kSend);
  post_owed_write(socket);
}

}  // namespace yrn
