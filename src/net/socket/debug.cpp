// The stack's filters, socket traces and socket texts. Traces run inside the global section in
// the task that the event happened in; the switch callbacks take the section themselves.

#include "net/socket/debug.h"

#include <cstdio>

#include "base/bytes.h"
#include "base/format.h"
#include "net/socket/descriptors.h"
#include "net/socket/pcb.h"
#include "os/debug_log.h"
#include "os/global_section.h"
#include "os/kernel/tasks.h"
#include "os/kernel/time.h"

namespace yrn {
namespace {

constexpr uint32_t kInfoSocket = 0x03923000;
constexpr uint32_t kInfoSocketLog = 0x03929000;

// One row of a name table. Rows are printed in table order, not bit order.
struct NamedBit {
  uint32_t bit;
  const char* name;
};

// append_names puts nothing between two names, so the spacing is part of the strings.
constexpr NamedBit kOptionNames[] = {
    {0x1, " SO_DEBUG"},
    {0x2, " SO_ACCEPTCONN"},
    {0x4, " SO_REUSEADDR"},
    {0x8, " SO_KEEPALIVE"},
    {0x10, " SO_DONTROUTE"},
    {0x20, " SO_BROADCAST"},
    {0x40, " SO_USELOOPBACK"},
    {0x80, " SO_LINGER"},
    {0x100, " SO_OOBINLINE"},
    {0x200, " SO_REUSEPORT"},
    {0x400, "SO_SENDDATAIF"},
    {0x800, " SO_UDPCHECKSUM"},
    {0x1000, " SO_NSYNDROMESVR"},
    {0x2000, " SO_SNDBYDSTMAC"},
    {0x4000, " SO_SETSRCADDR"},
    {0x8000, " SO_SENDVPNID"},
    {0x10000, " SO_SENDBY_IF_NEXTHOP"},
    {0x20000, " SO_SETKEEPALIVE"},
};

// These names carry their blank at the end: a state of 0x102 reads "SS_ISCONNECTED SS_NBIO ".
// SS_CONNECT (0x800) stands last and is printed after the higher bits.
constexpr NamedBit kStateNames[] = {
    {0x1, "SS_NOFDREF "},         {0x2, "SS_ISCONNECTED "},    {0x4, "SS_ISCONNECTING "},
    {0x8, "SS_ISDISCONNECTING "}, {0x10, "SS_CANTSENDMORE "},  {0x20, "SS_CANTRCVMORE "},
    {0x40, "SS_RCVATMARK "},      {0x80, "SS_PRIV "},          {0x100, "SS_NBIO "},
    {0x200, "SS_ASYNC "},         {0x400, "SS_ISCONFIRMING "}, {0x1000, "SS_BLOCKING "},
    {0x2000, "SS_RECALL "},       {0x20000, "SS_SENDDATAIF "}, {0x40000, "SS_WOULDWAKEUP "},
    {0x80000, "SS_ASYNWAKEUP "},  {0x800, "SS_CONNECT"},
};

// Indexed by the event number, so the position of a name is its meaning: event 5 is "ASYN_ACCEPT".
// A new name belongs at the index of its event.
constexpr const char* kAsynEventNames[] = {
    "", "ASYN_READ", "ASYN_WRITE", "ASYN_CONNECT", "ASYN_CLOSE", "ASYN_ACCEPT", "ASYN_PEERCLOSE"};

// Bits that have no row are left out silently, so an empty result does not prove that the word is
// 0.
void append_names(std::string& text, uint32_t word, std::span<const NamedBit> names) {
  for (const NamedBit& row : names) {
    if ((word & row.bit) != 0) text += row.name;
  }
}

// "\r\n<time>: task = <name>(<task>), socketid = <fd>,\r\n", which most traces begin with.
std::string owner_heading(const SOCKET_S& socket, std::string_view socket_word = "socketid") {
  // The heading word is a view that need not end in a null character, so it is printed by its
  // length.
  return format_text("\r\n%u: task = %s(%u), %.*s = %u,\r\n", trace_seconds(),
                     task_name(socket.so_ulOwnerTask).c_str(), socket.so_ulOwnerTask,
                     static_cast<int>(socket_word.size()), socket_word.data(),
                     socket_descriptor(socket));
}

// Writes one line for each pair. An empty filter adds nothing, even while its switch is on.
void show_filter(std::string& text, const SOCK_DEBUG_FILTER_S& filter, std::string_view what) {
  const std::string kind(what);
  for (uint32_t i = 0; i < filter.count; ++i) {
    const DebugPair& pair = filter.pairs[i];
    if (pair.task == kAnyTask) {
      text += "\r\n  " + kind + " debugging switch is on for any task any socket";
    } else {
      text += format_text("\r\n  %s debugging switch is on for task %u socket %u", kind.c_str(),
                          pair.task, pair.socket);
    }
  }
}

}  // namespace

// The recorded number is the quick way. Without it the owner's table is searched from 1 upwards,
// so the lowest descriptor wins when several lead to this socket. Descriptors that only other
// tasks hold are not found, and the answer is then 0.
uint32_t socket_descriptor(const SOCKET_S& socket) {
  if (socket.so_ulFd != 0) return socket.so_ulFd;
  SOCK_TCB_S* table = SOCK_FindTaskTable(socket.so_ulOwnerTask);
  if (table == nullptr) return 0;
  for (int32_t fd = 1; fd <= table->size(); ++fd) {
    if (table->in_use(fd) && table->entry(fd).pstSocket == &socket)
      return static_cast<uint32_t>(fd);
  }
  return 0;
}

// Emptying ignores the task and the socket. Adding looks for a duplicate before it looks for room,
// so a full filter that already holds the pair answers kFilterHasPair and not kFilterFull.
uint32_t SOCK_DebugFilter(uint32_t operation, SOCK_DEBUG_FILTER_S& filter, uint32_t task,
                          uint32_t socket) {
  if (operation == kFilterEmpty) {
    filter = {};
    return kFilterEmptied;
  }
  if (operation != kFilterAdd) return kFilterUnknownOperation;
  const DebugPair pair{task, socket};
  for (uint32_t i = 0; i < filter.count; ++i) {
    if (filter.pairs[i] == pair) return kFilterHasPair;
  }
  // With five pairs stored the sixth is refused, and the filter stays as it was.
  if (filter.count == SOCK_DEBUG_FILTER_S::kPairs) return kFilterFull;
  filter.pairs[filter.count++] = pair;
  return kFilterAdded;
}

// A pair matches when both halves are equal, or when the filter holds the complete any-pair;
// kAnyTask beside a particular socket is no wildcard here. An empty filter matches nothing, so a
// switch without pairs traces no socket.
uint32_t SOCK_DebugFilterCheck(const SOCK_DEBUG_FILTER_S& filter, uint32_t task, uint32_t socket) {
  const DebugPair pair{task, socket};
  // The second bound keeps the loop inside the array whatever the count says.
  for (uint32_t i = 0; i < filter.count && i < SOCK_DEBUG_FILTER_S::kPairs; ++i) {
    if (filter.pairs[i] == pair || filter.pairs[i] == kAnyPair) return 0;
  }
  return 1;
}

// The text is passed as an argument and never as the format, so a percent sign in it is printed as
// it stands. The id is not used.
void SOCK_DebugReport(uint32_t /*info_id*/, std::string_view text) {
  VOS_DebugLog_X("%.*s", static_cast<int>(text.size()), text.data());
}

// Takes the first number from the top byte, so the word must be in host order. SOCK_FormatAddrPair
// swaps the PCB's words before it calls this.
std::string SOCK_AddrToText(uint32_t address) {
  return format_text("%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                     address & 0xFF);
}

std::string SOCK_PortToText(uint16_t port) {
  return format_text("%u", static_cast<unsigned>(port));
}

// Event 0 and events from 7 on give an empty view. The others point to constant strings, so the
// view stays valid.
std::string_view SOCK_AsynEventName(uint32_t event) {
  return event < std::size(kAsynEventNames) ? kAsynEventNames[event] : "";
}

uint32_t trace_seconds() {
  // The result of the clock call is ignored; if it writes nothing, the trace begins with 0.
  uint32_t seconds = 0;
  VOS_Tm_NowSecs(seconds);
  return seconds;
}

std::string task_name(uint32_t task) {
  ObjectName name;
  if (VOS_T_GetName(task, name) != 0) return {};
  return std::string(name.text());
}

std::string SOCK_FormatAddrPair(const INPCB* pcb) {
  if (pcb == nullptr || pcb->inp_pstSocket == nullptr) return {};
  const std::string local = SOCK_AddrToText(swap32(pcb->inp_ulLAddr));
  const std::string foreign = SOCK_AddrToText(swap32(pcb->inp_ulFAddr));
  // Raw sockets show addresses only; the others add both ports, swapped like the addresses.
  if (pcb->inp_pstSocket->so_sType == kSockRaw) {
    return "LA = " + local + ", FA = " + foreign;
  }
  return format_text("LA = %s:%u, FA = %s:%u", local.c_str(), swap16(pcb->inp_usLPort),
                     foreign.c_str(), swap16(pcb->inp_usFPort));
}

std::string SOCK_FormatSocket(const SOCKET_S& socket) {
  const INPCB* pcb = socket.so_pPcb;
  if (pcb == nullptr) return {};
  int32_t protocol = socket.so_pstProto != nullptr ? socket.so_pstProto->pr_sProtocol : 0;
  // A raw socket's protocol is taken from the IP header kept in its PCB when that is not 0;
  // otherwise the number of the protocol entry stands, or 0 without one.
  if (socket.so_sType == kSockRaw && pcb->inp_stIp.protocol != 0) {
    protocol = pcb->inp_stIp.protocol;
  }
  std::string text = format_text("\r\nTask = %s(%u), socketid = %d, Proto = %d,\r\n",
                                 task_name(socket.so_ulOwnerTask).c_str(), socket.so_ulOwnerTask,
                                 static_cast<int32_t>(socket_descriptor(socket)), protocol);
  text += SOCK_FormatAddrPair(pcb);
  text += format_text(",\r\nsndbuf = %d, rcvbuf = %d, sb_cc = %d, rb_cc = %d,\r\n",
                      static_cast<int32_t>(socket.so_stSnd.sb_ulHiWat),
                      static_cast<int32_t>(socket.so_stRcv.sb_ulHiWat),
                      static_cast<int32_t>(socket.so_stSnd.sb_ulCc),
                      static_cast<int32_t>(socket.so_stRcv.sb_ulCc));
  // The drop count is shown for sockets other than streams, and only once something was dropped.
  if (socket.so_sType != kSockStream && socket.so_ulRcvDrops != 0) {
    text += format_text(" the socket dropped %d packets for recv buff is full\r\n",
                        static_cast<int32_t>(socket.so_ulRcvDrops));
  }
  text += "socket option =";
  // No options are shown as " 0", whereas a state of 0 leaves the text after "socket state = "
  // blank.
  if (socket.so_ulOptions == 0) {
    text += " 0";
  } else {
    append_names(text, socket.so_ulOptions, kOptionNames);
  }
  text += ",\r\nsocket state = ";
  append_names(text, socket.so_ulState, kStateNames);
  text += "\r\n";
  return text;
}

void SOCK_DebugError(const SOCKET_S& socket, std::string_view text, int32_t error) {
  // For an asynchronous socket kEInProgress is the normal answer of a call that goes on in the
  // background, so it is not traced as an error.
  if (socket.in_state(SS_ASYNC) && error == kEInProgress) return;
  if (!passes(g_stack_debug.g_stSockDebugFilter, socket.so_ulOwnerTask, socket_descriptor(socket)))
    return;
  std::string line = owner_heading(socket);
  line += text;
  line += format_text("Error code = %d\r\n", error);
  SOCK_DebugReport(kInfoSocket, line);
}

// Consults no pair filter: what is left out depends on the error alone. A null socket is traced
// too, under the number 0, since there is no owner to name.
void SOCK_DebugAccept(const SOCKET_S* socket, std::string_view text, int32_t error) {
  std::string line;
  if (socket == nullptr) {
    line = "\r\nsocket = 0,\r\n";
  } else {
    // These answers mean that no connection was obtained yet or that the wait ended, so a task
    // that polls its listener does not fill the log with them.
    if (error == kEInProgress || error == kEWaitFailed || error == kEWouldBlock) return;
    line = owner_heading(*socket, "socket");
  }
  line += text;
  line += format_text("Error code = %d\r\n", error);
  SOCK_DebugReport(kInfoSocketLog, line);
}

// Filters by the task and descriptor registered for asynchronous events, not by the owner as the
// other traces do. `failed` chooses FAIL or SUCCESS and `error` chooses ERROR or OK,
// independently: a delivered event that carries an error reads "SUCCESS" and ends in "ERROR".
void SOCK_DebugAsyn(const SOCKET_S& socket, uint32_t event, bool failed, int32_t error) {
  if (!passes(g_stack_debug.g_stSockDebugFilter, socket.so_ulAsynTask, socket.so_ulFd)) return;
  const std::string_view name = SOCK_AsynEventName(event);
  SOCK_DebugReport(kInfoSocket,
                   format_text("\r\n%u: Write (%.*s, %s) to task %s(%u) socketid %u %s\r\n",
                               trace_seconds(), static_cast<int>(name.size()), name.data(),
                               failed ? "FAIL" : "SUCCESS", task_name(socket.so_ulAsynTask).c_str(),
                               socket.so_ulAsynTask, socket.so_ulFd, error != 0 ? "ERROR" : "OK"));
}

// Works like SOCK_DebugError, but with no error number and therefore no exception for
// kEInProgress.
void SOCK_DebugText(const SOCKET_S& socket, std::string_view text) {
  if (!passes(g_stack_debug.g_stSockDebugFilter, socket.so_ulOwnerTask, socket_descriptor(socket)))
    return;
  std::string line = owner_heading(socket);
  line += text;
  SOCK_DebugReport(kInfoSocket, line);
}

// Anything but kFilterAdded counts as a refusal, also when the any-pair is there already. Two
// calls in a row therefore answer 0 and then 1, with the switches on after both.
uint32_t SOCK_DebugAllOn() {
  const GlobalSection section;
  StackDebug& debug = g_stack_debug;
  debug.g_ulTcpDebugFlag = kTcpDebugAll;
  uint32_t result = 0;
  if (SOCK_DebugFilter(kFilterAdd, debug.g_stTcpPktDebugFilter, kAnyTask, kAnySocket) !=
          kFilterAdded ||
      SOCK_DebugFilter(kFilterAdd, debug.g_stTcpEvtDebugFilter, kAnyTask, kAnySocket) !=
          kFilterAdded) {
    result = 1;
  }
  debug.g_ulUdpDebugFlag = 1;
  if (SOCK_DebugFilter(kFilterAdd, debug.g_stUdpDebugFilter, kAnyTask, kAnySocket) !=
      kFilterAdded) {
    result = 1;
  }
  return result;
}

// Clears the socket switch and its filter as well, which SOCK_DebugAllOn leaves alone. Pairs that
// were added one by one are lost too.
uint32_t SOCK_DebugAllOff() {
  const GlobalSection section;
  StackDebug& debug = g_stack_debug;
  debug.g_ulSockDebugFlag = 0;
  debug.g_ulTcpDebugFlag = 0;
  debug.g_ulUdpDebugFlag = 0;
  // The list holds pointers so that the filters themselves are emptied and not copies of them.
  for (SOCK_DEBUG_FILTER_S* filter : {&debug.g_stTcpPktDebugFilter, &debug.g_stTcpEvtDebugFilter,
                                      &debug.g_stUdpDebugFilter, &debug.g_stSockDebugFilter}) {
    SOCK_DebugFilter(kFilterEmpty, *filter, 0, 0);
  }
  return 0;
}

void SOCK_DebugShowState(std::string& text, uint32_t /*size*/, uint32_t /*if_index*/,
                         uintptr_t& /*continuation*/, uint32_t if_flag) {
  if (if_flag != 0) return;
  const GlobalSection section;
  const StackDebug& debug = g_stack_debug;
  // Read once, so that all the tests below decide on the same value.
  const uint32_t tcp = debug.g_ulTcpDebugFlag;
  if (debug.g_usTcpGeneralDebug == 1) text += "\r\nTCP general debugging switch is on";
  if ((tcp & kTcpDebugPackets) != 0) {
    text += "\r\nTCP:";
    show_filter(text, debug.g_stTcpPktDebugFilter, "TCP packet");
  }
  if ((tcp & kTcpDebugEvents) != 0) {
    // The "TCP:" heading is written by the first of the three sections that is on. With 0x110 the
    // packet section is skipped, this one writes the heading, and the MD5 section sees the event
    // bit and does not repeat it.
    if ((tcp & kTcpDebugPackets) == 0) text += "\r\nTCP:";
    show_filter(text, debug.g_stTcpEvtDebugFilter, "TCP event");
  }
  if ((tcp & kTcpDebugMd5) != 0) {
    if ((tcp & (kTcpDebugPackets | kTcpDebugEvents)) == 0) text += "\r\nTCP:";
    text += "\r\n  TCP md5 option detail debugging switch is on";
  }
  if (debug.g_usUdpGeneralDebug == 1) text += "\r\nUDP general debugging switch is on";
  if (debug.g_ulUdpDebugFlag != 0) {
    text += "\r\nUDP:";
    show_filter(text, debug.g_stUdpDebugFilter, "UDP packet");
  }
}

}  // namespace yrn
