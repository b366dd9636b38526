// The registry of the modules' debugging switches, on which "debugging all", its undo and the
// debugging display are built. Any thread may register and switch; the switch functions run
// without the registry's lock, the time-out of "debugging all" in the SOCK task.

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "log/interface_selection.h"

namespace yrn {

using DebugSwitchFunction = void (*)();
// Appends the module's switch descriptions to the text: (text, 1024, interface index or 0,
// continuation word, 0 for the module level or 1 for an interface). More to come for the same
// interface leaves a wait-list handle of its own in the continuation word.
using DebugDisplayFunction = void (*)(std::string& text, uint32_t size, uint32_t if_index,
                                      uintptr_t& continuation, uint32_t if_flag);

inline constexpr uint32_t kIcBadDebugModule = 0x1750200;

struct IcDebugSwitch {
  uint32_t module_id = 0;
  std::array<char, 9> module_name{};
  uint32_t if_flag = 0;  // 1 when an interface selection was given
  IF_SELECT_TYPE_S selection;
  DebugSwitchFunction all_on = nullptr;
  DebugSwitchFunction all_off = nullptr;
  DebugDisplayFunction display = nullptr;
  uint32_t kind = 0;  // 0 registered in capitals, 1 raw
};

// Forgets every switch and stops a pending time-out: 0.
uint32_t IC_DebugInit();

// Registers, or updates the record of the same module id: 0, or 1 for a null name or function.
// The name is cut to 8 characters and put in capitals.
uint32_t IC_RegDebugSwitch(uint32_t module_id, const char* module_name,
                           const IF_SELECT_TYPE_S* selection, DebugSwitchFunction all_on,
                           DebugSwitchFunction all_off, DebugDisplayFunction display);
// The same, keeping the name's case.
uint32_t IC_RegDebugSwitchRaw(uint32_t module_id, const char* module_name,
                              const IF_SELECT_TYPE_S* selection, DebugSwitchFunction all_on,
                              DebugSwitchFunction all_off, DebugDisplayFunction display);

// Call every module's function, in the order of registration.
void IC_DebugAllOn();
void IC_DebugAllOff();

// "debugging all": switches everything on until the time-out, 1 to 1440 minutes, which replaces a
// pending one. 0, or 1 when no timer could be had, and then nothing is switched.
uint32_t IC_DebuggingAll(uint32_t minutes);
// "undo debugging all", also at the time-out and at the end of a session: stops a pending
// time-out and switches everything off. 0.
uint32_t IC_UndoDebuggingAll();
// Whether a time-out of "debugging all" is pending.
bool debugging_all_pending();

// The module whose name is the word in any case, else the first whose name it begins; 0 for none.
uint32_t IC_DebugModuleNameToId(std::string_view name);

// A copy of the registry, in the order of registration.
std::vector<IcDebugSwitch> debug_switches();

}  // namespace yrn
