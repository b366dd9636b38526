// The stack's debugging: the switch words, the four (task, socket) filters that choose which
// sockets are traced, the trace lines of the socket layer and the texts that describe a socket.
// The traces run in their callers' tasks inside the global section. The commands and the
// information center's callbacks change switches and filters inside the global section too; the
// data road reads each switch with one relaxed load and formats nothing while it is 0.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace yrn {

struct INPCB;
struct SOCKET_S;

inline constexpr uint32_t kAnyTask = 0xFFFFFFFF;
inline constexpr uint32_t kAnySocket = 3073;

struct DebugPair {
  uint32_t task;
  uint32_t socket;

  bool operator==(const DebugPair&) const = default;
};
inline constexpr DebugPair kAnyPair{kAnyTask, kAnySocket};

struct SOCK_DEBUG_FILTER_S {
  static constexpr uint32_t kPairs = 5;
  std::array<DebugPair, kPairs> pairs{};
  uint32_t count = 0;
};

// Bits of the TCP switch word.
inline constexpr uint32_t kTcpDebugPackets = 0x1;
inline constexpr uint32_t kTcpDebugEvents = 0x10;
inline constexpr uint32_t kTcpDebugMd5 = 0x100;
inline constexpr uint32_t kTcpDebugAll = kTcpDebugPackets | kTcpDebugEvents | kTcpDebugMd5;

struct StackDebug {
  std::atomic<uint32_t> g_ulSockDebugFlag{0};
  std::atomic<uint32_t> g_ulTcpDebugFlag{0};
  std::atomic<uint32_t> g_ulUdpDebugFlag{0};
  // The general switches: nothing sets them.
  uint16_t g_usTcpGeneralDebug = 0;
  uint16_t g_usUdpGeneralDebug = 0;
  SOCK_DEBUG_FILTER_S g_stTcpPktDebugFilter;
  SOCK_DEBUG_FILTER_S g_stTcpEvtDebugFilter;
  SOCK_DEBUG_FILTER_S g_stUdpDebugFilter;
  SOCK_DEBUG_FILTER_S g_stSockDebugFilter;
};
inline constinit StackDebug g_stack_debug;

// The switch tests of the data road.
inline bool tcp_debugging(uint32_t bits) {
  return (g_stack_debug.g_ulTcpDebugFlag.load(std::memory_order_relaxed) & bits) != 0;
}
inline bool udp_debugging() {
  return g_stack_debug.g_ulUdpDebugFlag.load(std::memory_order_relaxed) != 0;
}
inline bool sock_debugging() {
  return g_stack_debug.g_ulSockDebugFlag.load(std::memory_order_relaxed) != 0;
}

// Operations and answers of SOCK_DebugFilter.
inline constexpr uint32_t kFilterEmpty = 0;
inline constexpr uint32_t kFilterAdd = 1;
inline constexpr uint32_t kFilterHasPair = 1;
inline constexpr uint32_t kFilterFull = 2;
inline constexpr uint32_t kFilterEmptied = 4;
inline constexpr uint32_t kFilterAdded = 5;
inline constexpr uint32_t kFilterUnknownOperation = 0;

// Call inside the global section.
uint32_t SOCK_DebugFilter(uint32_t operation, SOCK_DEBUG_FILTER_S& filter, uint32_t task,
                          uint32_t socket);
// 0 when the filter holds the pair or the any-pair, else 1.
uint32_t SOCK_DebugFilterCheck(const SOCK_DEBUG_FILTER_S& filter, uint32_t task, uint32_t socket);
inline bool passes(const SOCK_DEBUG_FILTER_S& filter, uint32_t task, uint32_t socket) {
  return SOCK_DebugFilterCheck(filter, task, socket) == 0;
}

// Hands a trace line to the OS layer's debug log.
void SOCK_DebugReport(uint32_t info_id, std::string_view text);

// The descriptor that names the socket in its owner's table, which only an asynchronous socket
// records itself; 0 for none. Call inside the global section.
uint32_t socket_descriptor(const SOCKET_S& socket);

// Texts.
std::string SOCK_AddrToText(uint32_t host_order_address);
std::string SOCK_PortToText(uint16_t host_order_port);
std::string_view SOCK_AsynEventName(uint32_t event);
// The seconds since 1970 that begin each trace line.
uint32_t trace_seconds();
// The four-character name of a task; empty for none.
std::string task_name(uint32_t task);
// "LA = a:p, FA = a:p", without ports for raw IP; empty without PCB or socket.
std::string SOCK_FormatAddrPair(const INPCB* pcb);
// The socket's description as the displays show it; empty for a socket without PCB.
std::string SOCK_FormatSocket(const SOCKET_S& socket);

// The socket layer's traces; each applies its own filter.
void SOCK_DebugError(const SOCKET_S& socket, std::string_view text, int32_t error);
void SOCK_DebugAccept(const SOCKET_S* socket, std::string_view text, int32_t error);
void SOCK_DebugAsyn(const SOCKET_S& socket, uint32_t event, bool failed, int32_t error);
void SOCK_DebugText(const SOCKET_S& socket, std::string_view text);

// The information center's callbacks of the module "SOCKET". All-on answers 1 when a filter
// refused the any-pair; socket debugging stays off.
uint32_t SOCK_DebugAllOn();
uint32_t SOCK_DebugAllOff();
// Appends the switches that are on, unless `if_flag` asks for an interface.
void SOCK_DebugShowState(std::string& text, uint32_t size, uint32_t if_index,
                         uintptr_t& continuation, uint32_t if_flag);

}  // namespace yrn
