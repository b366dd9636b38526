// TCP's trace lines: segments as information items, state changes and other events to the
// stack's debug report. They run inside the global section in the task that handles the segment
// or the call; callers test the switch word first.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/socket/debug.h"
#include "net/tcp/connection.h"

namespace yrn {

// The "state" that a segment line without state gives.
inline constexpr int32_t kNoTraceState = 99;

// The name of a state; empty for a value outside them.
std::string_view TCP_StateName(int32_t state);
inline std::string_view TCP_StateName(TcpState state) {
  return TCP_StateName(static_cast<int32_t>(state));
}

// A segment as it stands on the wire; addresses, ports and numbers in host order.
struct TraceSegment {
  uint32_t source;
  uint32_t destination;
  const TcpHeader& header;
  uint32_t data_length;
};

// The packet line, with its prefix, as item 0x03923002.
void TCP_DebugPacket(std::string_view prefix, int32_t state, const TraceSegment& segment);

// "<time>: Output: " and the segment, without state.
void trace_output(const TraceSegment& segment);

// Both apply the event filter to the socket's owner and descriptor.
void TCP_DebugStateChange(const TCPCB& tcb, TcpState new_state);
void TCP_DebugText(const TCPCB& tcb, std::string_view text, bool with_addresses);

// The displays and commands name a control block by the low 32 bits of its address.
inline uint32_t displayed_address(const TCPCB* tcb) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(tcb));
}

// Every change of a connection's state goes through here, to be traced.
inline void change_state(TCPCB& tcb, TcpState state) {
  if (tcp_debugging(kTcpDebugEvents)) TCP_DebugStateChange(tcb, state);
  tcb.sState = state;
}

}  // namespace yrn
