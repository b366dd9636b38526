// The information center's record of each open terminal: its kind, output state, language and the
// five switches of its operator, and the channels of the console and of the other terminals. The
// terminal tasks keep the records up to date; any thread may read them. One mutex guards the list
// and is never held while a terminal is written to.

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace yrn {

inline constexpr uint32_t kIcTerminalKnown = 0x1750301;
inline constexpr uint32_t kIcTerminalUnknown = 0x1750302;

inline constexpr uint8_t kIcConsoleTerminal = 1;

struct IcTermRecord {
  uint32_t terminal = 0;
  uint8_t kind = 0;
  uint8_t output_on = 0;
  uint8_t language = 0;  // kIcChinese or kIcEnglish
  uint16_t monitor = 0;
  uint16_t debugging = 0;
  uint16_t trapping = 1;
  uint16_t logging = 1;
  uint16_t hidden = 0;
};

enum class IcTermOperation : uint8_t { kAdd = 1, kDelete = 2, kModify = 3 };

// What a modify changes.
inline constexpr uint32_t kIcTermKind = 0x1;
inline constexpr uint32_t kIcTermOutput = 0x2;
inline constexpr uint32_t kIcTermLanguage = 0x4;

struct IcTermInfoReq {
  uint32_t terminal = 0;
  uint32_t changes = 0;  // of a modify
  uint8_t operation = 0;
  uint8_t kind = 0;
  uint8_t output_on = 0;
  uint8_t language = 0;
};

// Forgets every terminal: 0.
uint32_t IC_TermListInit();

// 0; kIcTerminalKnown for an add of a known terminal, kIcTerminalUnknown for a delete or modify
// of an unknown one, 1 without memory. An unknown operation does nothing and gives 0. A modify of
// the kind sets the operator's switches back to their defaults.
uint32_t IC_SetTerminalInfo(const IcTermInfoReq& request);

std::optional<IcTermRecord> IC_GetTerminal(uint32_t terminal);

// Sets one of the operator's switches: 0, or kIcTerminalUnknown.
uint32_t set_terminal_switch(uint32_t terminal, uint16_t IcTermRecord::*field, uint16_t value);
std::vector<IcTermRecord> terminal_records();

// Calls visit on a copy of each record, with the mutex let go meanwhile, so that visit may write
// to the terminal: records deleted during a visit are skipped. Visit gives false to stop; the
// result is false when it did, or when the walk could not keep its place.
using TerminalVisit = std::function<bool(const IcTermRecord& record)>;
bool walk_terminals(const TerminalVisit& visit);

// The channel of console terminals, at first 0, and of the others, at first 1.
uint32_t console_channel();
uint32_t monitor_channel();
void set_console_channel(uint32_t channel);
void set_monitor_channel(uint32_t channel);

}  // namespace yrn
