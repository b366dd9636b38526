// The driver record of one accepted telnet, reverse-telnet or raw connection. The VTY task owns it
// and runs the telnet state machine over it; the executive of the bound line reads only the socket,
// the owner task, the line index and the send-error count.

#pragma once

#include <cstdint>

namespace yrn {

inline constexpr uint32_t kVtyMemDriver = 0x01800310;
inline constexpr size_t kVtyRecvBufSize = 1024;
inline constexpr size_t kVtyNegoBufSize = 32;
inline constexpr size_t kVtyTermTypeMax = 40;
inline constexpr size_t kVtyIpAddrSize = 16;

enum VtyPortKind : uint32_t {
  kVtyPortTelnet = 0,         // port 23: a VTY line
  kVtyPortReverseTelnet = 1,  // 2000 + i: a redirected TTY or AUX line, through the state machine
  kVtyPortRaw = 2,            // 4000 + i: the same, byte for byte
};

// The states of the main telnet machine (`ulState`) and of the sub-negotiation (`ulSubState`).
enum VtyTelnetState : uint32_t {
  TSDATA = 0,
  TSIAC = 1,
  TSWOPT = 2,
  TSDOPT = 3,
  TSSUBNEG = 4,
  TSSUBIAC = 5,
};
inline constexpr uint32_t kVtyTelnetStates = 6;

enum VtySubNegState : uint32_t {
  SS_START = 0,
  SS_TERMTYPE = 1,
  SS_IS = 2,
  SS_END = 3,
};
inline constexpr uint32_t kVtySubNegStates = 4;

// Every field starts as a new connection has it: data state, echo and go-ahead suppression on.
struct VTYDRV {
  uint32_t ulTaskID = 0;
  uint32_t ulLineIndex = 0;
  int32_t lSocket = 0;
  uint32_t ulPortKind = kVtyPortTelnet;
  uint8_t ucRecvBuf[kVtyRecvBufSize] = {};
  uint32_t ulRecvLen = 0;
  uint8_t ucNegoBuf[kVtyNegoBufSize] = {};  // NUL after the last pending byte
  uint32_t ulNegoLen = 0;
  char szIPAddr[kVtyIpAddrSize] = {};
  uint32_t ulState = TSDATA;
  uint32_t ulSubState = SS_START;
  uint8_t ucOptionCmd = 0;  // the last of WILL, WONT, DO and DONT
  uint8_t ucSynching = 0;
  uint8_t ucEcho = 1;
  char szTermType[kVtyTermTypeMax + 1] = {};       // the type being received
  char szFirstTermType[kVtyTermTypeMax + 1] = {};  // the first one the client offered
  char szLastTermType[kVtyTermTypeMax + 1] = {};   // the one taken
  uint8_t ucSendBinary = 0;
  uint8_t ucRecvBinary = 0;
  uint8_t ucNoGa = 1;
  uint32_t ulWontAnswered = 0;  // a WONT for an unsupported option has had its DONT
  uint32_t ulTermTypeRefused = 0;
  uint32_t ulSendErrCount = 0;
  uint8_t ucLastEol = 0;  // the CR or LF of the last read that held only that byte
  // A client that ends its list by repeating the last type is taken at the repeat, and the NUL
  // of a CR NUL is no input even when the two come in different reads.
  char szPrevTermType[kVtyTermTypeMax + 1] = {};
  uint8_t ucAfterCr = 0;
  // A redirect's bytes that the line's driver was too busy to take, in order; at most one read.
  uint8_t ucKeptOut[kVtyRecvBufSize] = {};
  uint32_t ulKeptLen = 0;
};

}  // namespace yrn
