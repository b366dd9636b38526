// The telnet receive machine of a VTY connection: every byte that a telnet or reverse-telnet client
// sends passes through two tables of transitions, compiled into a state x byte matrix of rows, so
// that each byte costs one lookup and one action. Data bytes go to the bound line; option
// negotiation (ECHO, SUPPRESS-GO-AHEAD, BINARY and TERMINAL-TYPE; every other option refused) and
// sub-negotiation are answered from the driver's 32-byte negotiation buffer, sent at once.
// Runs in the VTY task, which owns the driver; the machine itself holds no state.

#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "console/telnet/driver.h"

namespace yrn {

inline constexpr uint8_t kTelnetIac = 255;
inline constexpr uint8_t kTelnetDont = 254;
inline constexpr uint8_t kTelnetDo = 253;
inline constexpr uint8_t kTelnetWont = 252;
inline constexpr uint8_t kTelnetWill = 251;
inline constexpr uint8_t kTelnetSb = 250;
inline constexpr uint8_t kTelnetDm = 242;
inline constexpr uint8_t kTelnetNop = 241;
inline constexpr uint8_t kTelnetSe = 240;

inline constexpr uint8_t kTelnetOptBinary = 0;
inline constexpr uint8_t kTelnetOptEcho = 1;
inline constexpr uint8_t kTelnetOptSga = 3;
inline constexpr uint8_t kTelnetOptTermType = 24;
inline constexpr uint8_t kTelnetOptNaws = 31;
inline constexpr uint8_t kTelnetTermTypeIs = 0;
inline constexpr uint8_t kTelnetTermTypeSend = 1;

inline constexpr uint8_t kTelnetCtrlBracket = 29;  // ends a reverse-telnet session

// The information items of the fsm and negotiate traces.
inline constexpr uint32_t kVtyInfoNvt = 0x01803000;
inline constexpr uint32_t kVtyInfoNvtShort = 0x01803001;
inline constexpr uint32_t kVtyInfoNvtCmd = 0x01803002;
inline constexpr uint32_t kVtyInfoNvtState = 0x01803003;
inline constexpr uint32_t kVtyInfoSubNeg = 0x01803004;
inline constexpr uint32_t kVtyInfoSubTerm = 0x01803005;
inline constexpr uint32_t kVtyInfoSubTermEnd = 0x01803006;
inline constexpr uint32_t kVtyInfoSend = 0x01803007;
inline constexpr uint32_t kVtyInfoRecv = 0x01803008;

// One transition of the fsm trace: an information item and its STRING parameters in order.
struct VtyFsmTrace {
  static constexpr size_t kParamsMax = 7;
  uint32_t info_id = 0;
  std::array<std::string, kParamsMax> params;
  size_t count = 0;
};

enum class VtyNegoDirection : uint32_t { kSent = 0, kReceived = 1 };

// What the machine reaches outside the driver: the bound line, the connection and debugging. The
// server gives one per driver; a missing line makes the line calls drop their byte.
class TelnetHooks {
 public:
  virtual ~TelnetHooks() = default;

  // The data bytes of one read of a telnet connection, for the line's receive operation: one call
  // per read, so that the session's input ring is filled and its task woken once.
  virtual void line_receive(ByteView bytes) = 0;
  // A data byte of a reverse-telnet connection, for the redirected line's transmit operation.
  virtual void line_transmit(uint8_t byte) = 0;
  // Ctrl-] on a reverse-telnet connection: the driver goes back to the VTY task and the line's
  // redirect is released. The driver stays valid until the VTY task frees it.
  virtual void release_redirect() = 0;
  // Negotiation bytes for the client; a failed send is not retried.
  virtual void send(ByteView bytes) = 0;

  virtual bool fsm_tracing() const = 0;
  virtual bool negotiate_tracing() const = 0;
  // The session stands in a prompt that does not echo: no data byte may reach a trace.
  virtual bool input_hidden() const = 0;
  virtual void trace_fsm(const VtyFsmTrace& trace) = 0;
  // The raw bytes of a read or a negotiation batch, as the negotiate switch shows them.
  virtual void trace_negotiation(VtyNegoDirection direction, ByteView bytes) = 0;
};

enum class VtyFsmResult : uint32_t { kStop = 0, kContinue = 1 };
using VtyFsmAction = VtyFsmResult (*)(VTYDRV& driver, TelnetHooks& hooks, uint8_t byte);

inline constexpr uint16_t kVtyFsmAnyByte = 0x101;
inline constexpr uint16_t kVtyFsmEndState = 0xFF;

struct VtyFsmRow {
  uint16_t state;  // only the low byte counts; kVtyFsmEndState ends a table
  uint16_t input;  // a byte, or kVtyFsmAnyByte
  uint32_t next;   // only the low byte counts
  VtyFsmAction action;
};

// The compiled matrices, built once before the first connection and read-only afterwards.
const VtyFsmRow& VTY_FsmMainRow(uint32_t state, uint8_t byte);
const VtyFsmRow& VTY_FsmSubRow(uint32_t state, uint8_t byte);

// Runs the `ulRecvLen` bytes of `ucRecvBuf` through the machine. Answers 1 when an action ended
// the pass (the rest of the read is dropped), else 0, also for a read that the line-end filter
// drops.
uint32_t VTY_FsmProcess(VTYDRV& driver, TelnetHooks& hooks);

// Sends the pending negotiation bytes and empties the buffer; 1 when none were pending, else 0.
uint32_t VTY_SendNego(VTYDRV& driver, TelnetHooks& hooks);

// The opening negotiation of a telnet or reverse-telnet connection, in two sends of nine bytes.
void VTY_StartNegotiation(VTYDRV& driver, TelnetHooks& hooks);

}  // namespace yrn
