// The VTY server's two debugging switches and their traces: "fsm" reports every transition of the
// telnet machine, "negotiate" the raw option bytes each way, the steps of an accept and a summary
// about once a minute. The switches are atomic words that any task may set; the traces are built
// in the VTY task and leave as information items of the module "VTY".

#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "console/plane/message.h"
#include "console/telnet/state_machine.h"
#include "log/info_item.h"

namespace yrn {

inline constexpr uint32_t kVtyModule = 0x1800000;
inline constexpr uint32_t kVtyOidUndo = 0x1800101;
inline constexpr uint32_t kVtyOidSwitch = 0x1800102;

inline constexpr uint32_t kVtyInfoStat = 0x01803009;
inline constexpr uint32_t kVtyInfoLog = 0x01809000;

enum VtyDebugSwitch : uint32_t { kVtyDebugFsm = 1, kVtyDebugNegotiate = 2 };

bool vty_debugging(VtyDebugSwitch which);

// Registers the descriptions and the switch with the information center: 0, or 1 at the first
// failure.
uint32_t VTY_DebugInit();
// "debugging vty { fsm | negotiate }" and its undo, and the module's row in the plane.
void VTY_CmdInit();
uint32_t VTY_RegDebugCmd();
uint32_t VTY_CfgMsgProc(CfgMsg* request, CfgMsg*& reply);
uint32_t VTY_DebugCmdProc(CfgMsg* request, CfgMsg*& reply);

void VTY_DebugAllOn();
void VTY_DebugAllOff();
// The switch display's lines, negotiate first; nothing for an interface.
void VTY_DebugShow(std::string& text, uint32_t size, uint32_t if_index, uintptr_t& continuation,
                   uint32_t if_flag);

// The item of a trace with its STRING parameters, empty when memory ran out.
InfoItem vty_debug_item(uint32_t info_id, std::initializer_list<std::string_view> params);
// Sends one trace: 0, or 1 when it was dropped.
uint32_t VTY_SendDebugInfo(const VtyFsmTrace& trace);
uint32_t VTY_DebugStat(std::string_view text);
uint32_t VTY_Log(std::string_view text);

// The negotiate trace's text of a read or a batch: each byte from the first IAC on by name, every
// IAC on a new line. None when there is no IAC or the text would reach 2048 bytes.
std::optional<std::string> vty_negotiation_text(ByteView bytes);
uint32_t VTY_DebugNegotiation(VtyNegoDirection direction, ByteView bytes);

}  // namespace yrn
