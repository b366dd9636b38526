// The socket record and the operations on it that descriptors and protocols share. Every call
// expects the global section; results are 0 or a negative error number.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

#include "net/socket/buffer.h"
#include "net/socket/errors.h"
#include "net/socket/protocol.h"
#include "net/socket/send_room.h"
#include "net/socket/types.h"

namespace yrn {

struct INPCB;
struct SOCK_TCB_S;

// Bits of `so_ulState`.
inline constexpr uint32_t SS_NOFDREF = 0x1;  // no descriptor names the socket
inline constexpr uint32_t SS_ISCONNECTED = 0x2;
inline constexpr uint32_t SS_ISCONNECTING = 0x4;
inline constexpr uint32_t SS_ISDISCONNECTING = 0x8;
inline constexpr uint32_t SS_CANTSENDMORE = 0x10;
inline constexpr uint32_t SS_CANTRCVMORE = 0x20;
inline constexpr uint32_t SS_RCVATMARK = 0x40;
inline constexpr uint32_t SS_PRIV = 0x80;
inline constexpr uint32_t SS_NBIO = 0x100;
inline constexpr uint32_t SS_ASYNC = 0x200;
inline constexpr uint32_t SS_ISCONFIRMING = 0x400;
inline constexpr uint32_t SS_CONNECT = 0x800;    // the owner waits for a connection event
inline constexpr uint32_t SS_BLOCKING = 0x1000;  // a call is blocked on the socket
inline constexpr uint32_t SS_RECALL = 0x2000;    // a callback socket
inline constexpr uint32_t SS_SENDDATAIF = 0x20000;
inline constexpr uint32_t SS_WOULDWAKEUP = 0x40000;  // an ASYN_WRITE is owed once there is room
inline constexpr uint32_t SS_ASYNWAKEUP = 0x80000;   // an ASYN_PEERCLOSE is owed

// Who is to be told, once, that the socket has become ready: see SOCK_Watch.
struct SocketWatch {
  SOCK_TCB_S* table = nullptr;
  int32_t fd = 0;
  uint32_t conditions = 0;
};

// A new number for each socket, which wraps only after four thousand million of them.
inline uint32_t next_sender() {
  static std::atomic<uint32_t> last{0};
  for (;;) {
    if (const uint32_t number = ++last; number != 0) return number;
  }
}

// A socket lives while a descriptor names it or its protocol keeps a control block for it.
struct SOCKET_S {
  int16_t so_sType = 0;
  int16_t so_sLinger = 0;  // seconds
  uint32_t so_ulOptions = 0;
  uint32_t so_ulState = 0;
  void (*so_pfAsynHook)() = nullptr;  // called when an asynchronous socket is woken
  INPCB* so_pPcb = nullptr;
  const PROTOSW_S* so_pstProto = nullptr;

  // A listener heads two queues, which run through the same fields of the queued sockets.
  SOCKET_S* so_pstHead = nullptr;  // the listener on which this socket is queued
  SOCKET_S* so_pstQ0 = nullptr;    // connections still in their handshake
  SOCKET_S* so_pstQ = nullptr;     // connections ready to be accepted
  int16_t so_sQ0Len = 0;
  int16_t so_sQLen = 0;
  int16_t so_sQLimit = 0;
  uint64_t handshake_began_ms = 0;  // when its SYN came or went, on the library's clock

  int16_t so_sTimeo = 0;
  int16_t so_sError = 0;        // pending, negative
  uint32_t so_ulOwnerTask = 0;  // gets the connection events
  uint32_t so_ulOobMark = 0;    // bytes to read before the out-of-band mark
  uint16_t so_usKaInterval = 0;
  uint16_t so_usKaCount = 0;

  uint32_t so_ulSendIfIndex = 0;
  uint32_t so_ulSendIfSrcAddr = 0;
  uint32_t so_ulNextHopIf = 0;
  uint32_t so_ulNextHopAddr = 0;
  std::array<uint8_t, 8> so_aucDstMac{};
  uint32_t so_ulDstMacLen = 0;
  uint32_t so_ulSrcAddr = 0;

  SOCKBUF_S so_stRcv;
  SOCKBUF_S so_stSnd;
  int16_t so_sRefCount = 0;  // descriptors that name the socket
  uint32_t so_ulVpnId = 0;

  uint32_t so_ulAsynQueue = 0;
  uint32_t so_ulAsynUser = 0;
  uint32_t so_ulAsynTask = 0;
  SockCallbackRegistration so_stCallback{};
  uint32_t so_ulFd = 0;  // the descriptor that messages and callbacks name
  SOCK_TCB_S* so_pstFdTable = nullptr;
  SocketWatch so_stWatch;
  UnsentShare unsent;  // what its send buffer holds, as counted among all streams

  uint32_t so_ulRcvDrops = 0;  // datagrams that found the receive buffer full
  // Tells this socket's packets apart from those of every other socket; never 0.
  const uint32_t sender = next_sender();

  // Each is true when any of the given bits is set.
  bool in_state(uint32_t bits) const { return (so_ulState & bits) != 0; }
  bool has_option(uint32_t bits) const { return (so_ulOptions & bits) != 0; }
  bool protocol_has(int16_t flags) const { return (so_pstProto->pr_sFlags & flags) != 0; }

  SOCKBUF_S& buffer(Side side) { return side == Side::kSend ? so_stSnd : so_stRcv; }

  bool has_registered_descriptor() const { return so_pstFdTable != nullptr; }
  void register_descriptor(SOCK_TCB_S& table, int32_t fd) {
    so_pstFdTable = &table;
    so_ulFd = static_cast<uint32_t>(fd);
  }
  void forget_registered_descriptor() {
    so_pstFdTable = nullptr;
    so_ulFd = 0;
  }

  void set_error(int32_t error) { so_sError = static_cast<int16_t>(as_socket_error(error)); }
  int32_t take_error() { return std::exchange(so_sError, int16_t{0}); }
};

// Sets or clears bits of a flag word.
template <typename Word>
constexpr void assign_bits(Word& word, Word bits, bool on) {
  word = static_cast<Word>(on ? word | bits : word & ~bits);
}

// Sets bits of a flag word and clears them at the end of the scope.
template <typename Word>
class RaisedBits {
 public:
  RaisedBits(Word& word, Word bits) : word_(word), bits_(bits) { assign_bits(word_, bits_, true); }
  RaisedBits(const RaisedBits&) = delete;
  RaisedBits& operator=(const RaisedBits&) = delete;
  ~RaisedBits() { assign_bits(word_, bits_, false); }

 private:
  Word& word_;
  Word bits_;
};

// Makes a user request of the socket's protocol.
inline int32_t protocol_request(SOCKET_S& socket, UserRequest request) {
  return as_socket_error(socket.so_pstProto->pr_pfUsrReq(socket, std::move(request)));
}

// ---- Control ----

int32_t SO_Create(uint32_t owner_task, int32_t family, SOCKET_S*& socket, int32_t type,
                  int32_t protocol);
int32_t SO_Bind(SOCKET_S& socket, const SockAddrIn& name);
int32_t SO_UnBind(SOCKET_S& socket, const SockAddrIn& name);
int32_t SO_Listen(SOCKET_S& socket, int32_t backlog);
int32_t SO_Accept(SOCKET_S& socket, SockAddrIn& peer);
int32_t SO_Connect(SOCKET_S& socket, const SockAddrIn& name);
int32_t SO_Connect2(SOCKET_S& socket, SOCKET_S& other);
int32_t SO_DisConnect(SOCKET_S& socket);
int32_t SO_Shutdown(SOCKET_S& socket, int32_t how);

// Drops a connection that nobody has accepted. The socket is gone afterwards.
int32_t SO_Abort(SOCKET_S& socket);

// Gives the socket up after its last descriptor; it sleeps while a connection lingers. The record
// lasts until the protocol has finished with it.
int32_t SO_Close(SOCKET_S& socket);

// Frees the socket if it has neither a control block nor a descriptor.
void SO_Free(SOCKET_S& socket);

// Shuts the receive side and discards what it holds.
void SO_RFlush(SOCKET_S& socket);

// Gives both buffers their capacity, low-water marks and time-outs: 0 or kENoBufs.
int32_t SO_Reserve(SOCKET_S& socket, uint32_t send_size, uint32_t receive_size);

// ---- State changes, reported by the protocols. Each wakes or tells whoever waits for it. ----

void SO_IsConnecting(SOCKET_S& socket);

// Leaves kEQueueFull in `so_sError` when an asynchronous listener could not be told.
void SO_IsConnected(SOCKET_S& socket);

void SO_IsDisconnecting(SOCKET_S& socket);
void SO_IsDisconnected(SOCKET_S& socket);
void SO_CantSendMore(SOCKET_S& socket);
void SO_CantRcvMore(SOCKET_S& socket);
void SO_HasOutOfBand(SOCKET_S& socket);

// Wakes the tasks that wait on, select on or watch one side. Cheap when there are none.
void SoWakeUp(SOCKET_S& socket, Side side);

// To be called after data were appended to the receive buffer: ASYN_READ for an asynchronous
// socket, a wake-up for any other but a callback socket.
void announce_data(SOCKET_S& socket);

// To be called whenever bytes have left the send buffer: a wake-up, and the ASYN_WRITE that is
// owed once the room exceeds the low-water mark.
void announce_room(SOCKET_S& socket);

// Appends a datagram to the receive buffer and announces it; false, and counted in
// `so_ulRcvDrops`, when it was dropped.
bool deliver_datagram(SOCKET_S& socket, const SockAddrIn& source, PacketPtr packet,
                      PacketPtr control = nullptr);

// ---- The queues of a listener ----

enum class ListenQueue { kIncomplete, kCompleted };

// The socket of an incoming connection, attached and queued on the listener: on the completed
// queue when `status` (state bits to add) is not 0. Null when the backlog or memory is exhausted.
SOCKET_S* SO_NewConn(SOCKET_S& listener, uint32_t status);

// Whether SO_NewConn would refuse for the backlog.
bool backlog_full(const SOCKET_S& listener);

// On a full queue, resets a connection not yet told to its owner, of the address holding the most
// places, when that address holds at least two more than `address` (of the caller) does; failing
// that, drops a handshake chosen at random among those of the caller's address and of addresses
// that hold at least as many places as the caller would, and that began a round trip ago or more.
void make_room_for_caller(SOCKET_S& listener, uint32_t address);

// How long a handshake keeps its place on a full queue: twice the longest round trip that a
// handshake through the gateway took lately, and at least kHandshakeRoundTripMs. Every caller comes
// over the same way to the gateway, so one far from it is as far as the library's own connections
// show; doubled, the wait covers the hosts beyond the gateway too. A queue of eight places then
// admits a caller beside a crowd that calls no faster than eight a wait, 160 SYNs a second near
// the gateway; no wait can serve both a crowd faster than that and a caller whose answer is on its
// way longer, and the caller, whose place was given, is the one that must not lose.
inline constexpr uint32_t kHandshakeRoundTripMs = 50;
// A caller that has not answered in a second has its SYN repeated by its own host in any case.
inline constexpr uint32_t kLongestHandshakeWaitMs = 1000;
uint32_t handshake_wait_ms();

// A handshake through the gateway has ended after so long, without a retransmission.
void note_handshake_round_trip(uint64_t round_trip_ms);

void SO_QInsQue(SOCKET_S& listener, SOCKET_S& socket, ListenQueue queue);

// False when the socket is not on that queue.
bool SO_QRemQue(SOCKET_S& socket, ListenQueue queue);

}  // namespace yrn
