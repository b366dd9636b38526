// What the interface layer asks of the command line, the configuration file and the terminal
// lines, which sit above it. Start-up fills the slots; empty, each gives 0 or does nothing.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/slot.h"

namespace yrn {

struct IFNET_S;

struct IfConsoleHooks {
  Slot<uint32_t(std::string_view view_type, std::string_view name, uint32_t index)>
      create_cmd_mode;  // 0 made
  Slot<uint32_t(std::string_view view_type, std::string_view name)> delete_cmd_mode;
  Slot<uint32_t(std::string_view mode_name, std::string_view command)> disable_cmd_in_mode;
  Slot<uint32_t()> is_recovering;
  Slot<uint32_t()> get_cfg_state;
  // The interface's configuration-section head; empty when it has none.
  Slot<std::string(std::string_view name)> build_section_head;
  Slot<std::string(std::string_view name)> build_run;
  Slot<uint32_t(uint32_t owner)> is_cfg_run_owner;
  // Stores a copy of the text as the module's text of the section; an empty text deletes it.
  Slot<void(std::string_view section, uint32_t module_id, std::string_view text)> replace_build_run;
  Slot<void(std::string_view section, uint32_t state)> set_section_state;
  Slot<uint32_t(uint32_t line, std::string_view text)> out_string;
  Slot<uint32_t(uint32_t line)> get_lang_id;
  Slot<uint32_t()> get_self_line;
  // A port interface's arrival (event 0) or departure for good (event 3) to its terminal line.
  Slot<uint32_t(IFNET_S* ifnet, uint32_t event)> hot_plug_line;
  // A temporary interface taken over by its port's registration: its section, which kept the
  // saved commands while the board was absent, becomes live and has them replayed before the
  // registration goes on.
  Slot<void(std::string_view section)> take_over_section;
  // A port whose registration takes over its section begins to arrive (true) or is through
  // (false): meanwhile the lines typed in its view answer the busy text.
  Slot<void(std::string_view section, bool arriving)> port_arriving;
};
inline constinit IfConsoleHooks if_console_hooks;

}  // namespace yrn
