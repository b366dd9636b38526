// TCP's trace lines. Run inside the global section, in the SOCK task for input and timers and in
// the calling task for requests.

#include "net/tcp/debug.h"

#include "base/format.h"
#include "log/info_center.h"
#include "net/socket/debug.h"

namespace yrn {
namespace {

constexpr uint32_t kInfoTcpPacket = 0x03923002;
constexpr uint32_t kInfoTcpEvent = 0x03923003;
// Holds for the whole line, prefix and leading line break included.
constexpr size_t kPacketLineLimit = 512;

// Indexed by the number of a TcpState, so the order has to follow the enumerators; a new state
// needs its name at the same place.
constexpr std::string_view kStateNames[] = {
    "Closed",    "Listening", "Syn_Sent", "Syn_Rcvd",  "Established", "Close_Wait",
    "Fin_Wait1", "Closing",   "Last_Ack", "Fin_Wait2", "Time_Wait",
};

struct FlagName {
  uint8_t flag;
  const char* name;
};
// The line names the flags from the highest bit to the lowest, and each name brings its own blank:
// SYN with ACK reads "flag = ACK SYN".
constexpr FlagName kFlagNames[] = {{kUrg, " URG"}, {kAck, " ACK"}, {kPsh, " PSH"},
                                   {kRst, " RST"}, {kSyn, " SYN"}, {kFin, " FIN"}};

std::string event_heading(const TCPCB& tcb) {
  const SOCKET_S& socket = tcb.socket();
  return format_text("\r\n%u: task = %s(%u), socketid = %u,\r\n", trace_seconds(),
                     task_name(socket.so_ulOwnerTask).c_str(), socket.so_ulOwnerTask,
                     socket_descriptor(socket));
}

// Asked before any text is built, so that a socket the filter leaves out costs no formatting.
bool events_traced(const TCPCB& tcb) {
  const SOCKET_S& socket = tcb.socket();
  return passes(g_stack_debug.g_stTcpEvtDebugFilter, socket.so_ulOwnerTask,
                socket_descriptor(socket));
}

}  // namespace

// A negative value is ruled out before the cast. kNoTraceState, 99, lies past the 11 names and
// would give an empty text.
std::string_view TCP_StateName(int32_t state) {
  return state >= 0 && static_cast<size_t>(state) < std::size(kStateNames) ? kStateNames[state]
                                                                           : "";
}

void TCP_DebugPacket(std::string_view prefix, int32_t state, const TraceSegment& segment) {
  const TcpHeader& header = segment.header;
  std::string line = "\r\n";
  line += prefix;
  if (state != kNoTraceState) {
    line += "state = ";
    line += TCP_StateName(state);
    line += ",\r\n";
  }
  line += format_text("src = %s:%u, ", SOCK_AddrToText(segment.source).c_str(), header.source_port);
  line += format_text("dst = %s:%u,\r\n", SOCK_AddrToText(segment.destination).c_str(),
                      header.destination_port);
  line += format_text("seq = %u, ack = %u, ", header.seq, header.ack);
  if (segment.data_length != 0) line += format_text("datalen = %u, ", segment.data_length);
  // The comparison also keeps the unsigned subtraction from wrapping when a header claims fewer
  // than 20 bytes, which parse_tcp_header lets through. A length of 32 gives optlen = 12.
  if (header.header_length > kTcpHeaderSize) {
    line += format_text("optlen = %u, ", header.header_length - kTcpHeaderSize);
  }
  line += "flag =";
  for (const FlagName& row : kFlagNames) {
    if (header.has(row.flag)) line += row.name;
  }
  line += format_text(",\r\nwindow = %d\r\n", header.window);
  if (line.size() > kPacketLineLimit) line.resize(kPacketLineLimit);
  send_info(kInfoTcpPacket, {line});
}

// No socket filter applies here, since a segment alone does not tell its connection.
void trace_output(const TraceSegment& segment) {
  TCP_DebugPacket(format_text("%u: Output: ", trace_seconds()), kNoTraceState, segment);
}

// Reads the old state from the control block, so it has to run before sState is overwritten, as
// change_state does.
void TCP_DebugStateChange(const TCPCB& tcb, TcpState new_state) {
  if (!events_traced(tcb)) return;
  std::string line = event_heading(tcb);
  line += "state ";
  line += TCP_StateName(tcb.sState);
  line += " changed to ";
  line += TCP_StateName(new_state);
  line += "\r\n";
  SOCK_DebugReport(kInfoTcpEvent, line);
}

void TCP_DebugText(const TCPCB& tcb, std::string_view text, bool with_addresses) {
  if (!events_traced(tcb)) return;
  std::string line = event_heading(tcb);
  line += text;
  if (with_addresses) line += SOCK_FormatAddrPair(tcb.pstInpcb);
  line += "\r\n";
  SOCK_DebugReport(kInfoTcpEvent, line);
}

}  // namespace yrn
