// The control block of one TCP connection, the state that all of them share, and the calls that
// begin and end a connection's life. Times count ticks of 500 ms.

#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/doubly_linked_list.h"
#include "host/immortal.h"
#include "net/ip/piece_queue.h"
#include "net/socket/pcb.h"
#include "net/tcp/header.h"
#include "net/tcp/statistics.h"
#include "os/memory/pool_ptr.h"

namespace yrn {

// The order matters: from kEstablished on both sides know each other's sequence numbers, and after
// kCloseWait the user has closed.
enum class TcpState : int16_t {
  kClosed,
  kListening,
  kSynSent,
  kSynReceived,
  kEstablished,
  kCloseWait,
  kFinWait1,
  kClosing,
  kLastAck,
  kFinWait2,
  kTimeWait,
};

// The keep-alive timer also limits the handshake, and the 2MSL timer the wait in kFinWait2.
enum TcpTimer : size_t {
  kRetransmitTimer,
  kPersistTimer,
  kKeepAliveTimer,
  k2MslTimer,
  kTimerCount
};

// Bits of `usFlags`.
inline constexpr uint16_t TF_ACKNOW = 0x001;
inline constexpr uint16_t TF_NODELAY = 0x004;
inline constexpr uint16_t TF_NOOPT = 0x008;
inline constexpr uint16_t TF_SENTFIN = 0x010;
inline constexpr uint16_t TF_REQ_SCALE = 0x020;
inline constexpr uint16_t TF_RCVD_SCALE = 0x040;
inline constexpr uint16_t TF_REQ_TSTMP = 0x080;
inline constexpr uint16_t TF_RCVD_TSTMP = 0x100;

enum class UrgentByte : uint8_t { kNone, kHeld, kRead };

// The segment size that is offered and used, whatever the peer offers.
inline constexpr uint16_t kTcpMss = 1360;

// How far the clock of initial sequence numbers moves with each connection while it stands still.
inline constexpr uint32_t kTcpIssStep = 64000;

// Keys each connection's initial sequence number to its ends.
using IssSecret = std::array<uint8_t, 16>;

inline constexpr uint32_t kMemTcpcb = 0x03920020;

// Ends at its first NUL.
using Md5Key = std::array<char, 256>;

// Owned by its PCB. The base links it into the list of those that owe an acknowledgement.
struct TCPCB : UTL_DLL_NODE_S {
  explicit TCPCB(INPCB& pcb) : pstInpcb(&pcb) {}

  INPCB* pstInpcb;
  TcpState sState = TcpState::kClosed;
  uint16_t usFlags = 0;
  uint16_t usMaxSeg = kTcpMss;
  bool cForce = false;                   // a probe or urgent data must leave, window or not
  std::optional<Endpoints> pstTemplate;  // of every segment; nothing before the first SYN
  PoolPtr<Md5Key> pszMd5Key;

  // Sending.
  uint32_t ulIss = 0;
  uint32_t ulSndUna = 0;  // the oldest unacknowledged number: the front of the send buffer
  uint32_t ulSndNxt = 0;  // goes back for a retransmission
  uint32_t ulSndMax = 0;  // never does
  uint32_t ulSndUp = 0;
  uint32_t ulSndWnd = 0;
  uint32_t ulSndWl1 = 0;  // sequence and acknowledgement number of the segment that set ulSndWnd
  uint32_t ulSndWl2 = 0;
  uint32_t ulMaxSndWnd = 0;
  uint32_t ulSndCwnd = kTcpMaxWindow << kTcpMaxWindowShift;
  uint32_t ulSndSsthresh = kTcpMaxWindow << kTcpMaxWindowShift;
  uint32_t sDupAcks = 0;
  bool waits_for_tunnel = false;  // holds data that found the way to the gateway full
  uint64_t tunnel_turn = 0;       // when it was first held, among all; 0 once it sends again

  // Receiving.
  uint32_t ulIrs = 0;
  uint32_t ulRcvNxt = 0;
  uint32_t ulRcvWnd = 0;
  uint32_t ulRcvUp = 0;
  uint32_t ulRcvAdv = 0;  // the right edge of the advertised window
  uint32_t ulLastAckSent = 0;
  PieceQueue<kMemTcpcb> out_of_order;
  size_t out_of_order_bytes = 0;  // what its segments hold of the pool
  uint32_t window_earned = 0;     // by what the program has read: unread data and window together
  bool window_held = false;       // pressure narrowed the window below what the buffer has room for
  UrgentByte cOobFlags = UrgentByte::kNone;
  uint8_t cIobc = 0;

  // Time.
  std::array<int16_t, kTimerCount> asTimer{};  // 0 is stopped
  int16_t sRxtShift = 0;                       // expiries in a row
  int16_t sRxtCur = 12;                        // the retransmission time-out
  int16_t usRttMin = 2;                        // its floor
  int32_t sIdle = 0;                           // since the last segment came
  int16_t sRtt = 0;                            // since ulRtSeq was sent, from 1; 0 is not timing
  uint32_t ulRtSeq = 0;
  int16_t sSrtt = 0;       // the smoothed round trip, times 8
  int16_t sRttVar = 24;    // its smoothed deviation, times 4
  int32_t sSoftError = 0;  // stands in for a time-out, should one come
  // The order in which programs let their connections go, or they entered kTimeWait, and in which
  // such orphans give way; 0 while a program holds the connection.
  uint64_t orphan_turn = 0;
  // The tick since which the oldest byte or FIN not yet acknowledged has waited: of the last
  // acknowledgement of something new, or of the send or close that found nothing waiting.
  uint32_t waiting_since = 0;

  // Window scaling and timestamps (RFC 1323).
  uint8_t ucSndScale = 0;
  uint8_t ucRcvScale = 0;
  uint8_t ucRequestRScale = 0;
  uint8_t ucRequestedSScale = 0;
  uint32_t ulTsRecent = 0;
  uint32_t ulTsRecentAge = 0;

  // For the displays: how often each timer was started and expired, and what has passed.
  uint32_t ulConEstabTrig = 0, ulConEstabTimeo = 0;
  uint32_t ulRetransTrig = 0, ulRetransTimeo = 0;
  uint32_t ulAckHoldTrig = 0, ulAckHoldTimeo = 0;
  uint32_t ulPersistTrig = 0, ulPersistTimeo = 0;
  uint32_t ulKeepAliveTrig = 0, ulKeepAliveTimeo = 0;
  uint32_t ulFinWait2Trig = 0, ulFinWait2Timeo = 0;
  uint32_t ulTimeWaitTrig = 0, ulTimeWaitTimeo = 0;
  uint32_t ulRecvMss = 0, ulSndMss = 0;
  uint32_t ulRcvPackets = 0, ulRcvOooPackets = 0, ulRcvDataPackets = 0, ulRcvBytes = 0;
  uint32_t ulMaxSegLen = 0, ulMinSegLen = 0;
  uint32_t ulSndPackets = 0, ulSndRexmitPackets = 0, ulSndDataPackets = 0, ulSndBytes = 0;

  SOCKET_S& socket() const { return *pstInpcb->inp_pstSocket; }
  bool has(uint16_t flag) const { return (usFlags & flag) != 0; }
  bool running(TcpTimer timer) const { return asTimer[timer] != 0; }
  // The bytes in the send buffer, sent or not.
  uint32_t queued() const { return socket().so_stSnd.sb_ulCc; }
  // What is left of the advertised window; -1 after a FIN into a closed one.
  int32_t advertised() const { return seq_distance(ulRcvNxt, ulRcvAdv); }
};

struct TcpSettings {
  bool do_rfc1323 = false;      // whether new connections ask for scaling and timestamps
  int16_t keep_idle = 14400;    // silence before the first keep-alive probe
  int16_t keep_interval = 150;  // between probes, and the limit of a handshake
  int16_t max_idle = 1200;      // how long probing goes on, and the limit of kFinWait2
  int16_t max_persist_idle = 14400;
  uint32_t send_space = 65536;
  uint32_t receive_space = 65536;
};

struct TcpGlobals {
  TcpSettings settings;
  uint32_t now = 0;  // the timestamp clock
  // Where the clock of initial sequence numbers stands at the start of the monotonic clock, which
  // moves it on by one every 4 microseconds. Each connection adds an offset that a keyed hash of
  // its ends gives, so that no host can foresee the numbers of another's connections (RFC 6528),
  // while a new connection between the same ends still starts beyond the last.
  uint32_t iss = 0;
  // Drawn at each start. Without one, the clock stands still, a connection starts at it, and each
  // moves it on by kTcpIssStep: only tests that follow sequence numbers from a known start leave
  // the secret out.
  std::optional<IssSecret> iss_secret;
  INPCB pcbs;
  INPCB_TABLE_S table;
  INPCB* last_pcb = nullptr;  // the one that took the last segment
  UTL_DLL_HEAD_S acks_owed;
  uint64_t orphans_adopted = 0;
  size_t out_of_order_bytes = 0;  // over all connections
  size_t connections = 0;         // control blocks, among which the pool's fair share divides
};
inline Immortal<TcpGlobals> g_tcp;

// Gives the PCB its control block. Null without memory.
TCPCB* TCP_NewTcpcb(INPCB& pcb);

// Readies a connection whose PCB has both its ends for sending its SYN, and limits the handshake.
void begin_handshake(TCPCB& tcb, TcpState state);

// Frees the control block and the PCB, and the socket too if it has no descriptor.
void TCP_Close(TCPCB& tcb);

// Lets go of the segments that wait for a gap before them to fill.
void drop_out_of_order(TCPCB& tcb);

// The same, but first resets a connection that was established and leaves the socket an error.
void TCP_Drop(TCPCB& tcb, int32_t error);

// Falls back to slow start.
void TCP_Quench(INPCB& pcb, int32_t error = 0);

// Halves the slow-start threshold after a loss, and narrows the window to one segment.
void note_congestion(TCPCB& tcb);

// An owed acknowledgement leaves with the next segment or the next fast tick.
void defer_acknowledgement(TCPCB& tcb);
void forget_acknowledgement(TCPCB& tcb);

}  // namespace yrn
