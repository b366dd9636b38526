#include "startup/console.h"

#include <atomic>

#include "console/cli/availability.h"
#include "console/cli/builtin_commands.h"
#include "console/cli/command_privilege.h"
#include "console/cli/reboot.h"
#include "console/cli/system_settings.h"
#include "console/cli/views.h"
#include "console/config_file/arriving_ports.h"
#include "console/config_file/build_run.h"
#include "console/config_file/commands.h"
#include "console/config_file/sections.h"
#include "console/config_file/task.h"
#include "console/info_center/info_center.h"
#include "console/interface/commands.h"
#include "console/interface/config_text.h"
#include "console/interface/info_center_interfaces.h"
#include "console/stack/commands.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/hotkeys.h"
#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/terminal/output.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "console/user_interface/commands.h"
#include "console/user_interface/config_text.h"
#include "console/user_interface/hot_plug.h"
#include "console/user_interface/ranges.h"
#include "console/vty/debugging.h"
#include "console/vty/server.h"
#include "net/iface/console_hooks.h"
#include "net/iface/creators.h"
#include "net/route/task.h"
#include "os/environment.h"

namespace yrn {
namespace {

std::atomic<bool> g_started{false};

// The commands and the configuration lines of every module that has them.
uint32_t register_modules() {
  uint32_t failed = 0;
  failed |= CLI_RegCmds();
  failed |= CFM_RegCmd() != 0 ? 1 : 0;
  failed |= CFM_RegInfo();
  failed |= IC_RegCmd();
  // Ahead of the command line's rows of the section: the banners' row stays second to last.
  failed |= CFM_RegBuildRun(kPostSystem, kIcBuildRunId, IC_BuildRun) != 0 ? 1 : 0;
  failed |= CLI_RegBuildRuns() != 0 ? 1 : 0;
  failed |= CFM_RegBuildRun(kPostSystem, kBuildRunCmdPrivilege, CLI_BdnCmdPrivilege) != 0 ? 1 : 0;
  return failed;
}

// The hotkeys and the scheduled reboot, which nothing but the starter sets up.
uint32_t register_hotkeys_and_reboot() {
  HOTKEY_Init();
  HOTKEY_RegisterCmds();
  uint32_t failed = CFM_RegBuildRun("system", kHotkeyBuildRunId, HOTKEY_BuildRun) != 0 ? 1 : 0;
  failed |= CLI_RebootInit();
  failed |= CLI_RegScheduleRebootCmd();
  failed |= CLI_RegDisplayRebootCmd();
  failed |= CLI_RegRebootCmd();
  return failed;
}

// The route table, its task, which stands outside the start chain, and the stack's commands and
// configuration lines.
uint32_t start_stack_console() {
  uint32_t failed = RT_Init() == 0 ? 0 : 1;
  failed |= RTMSG_Init();
  failed |= RT_StartTask() != 0 ? 1 : 0;
  failed |= TCP_RegisterCmds();
  failed |= TCP_RegBuildRuns() != 0 ? 1 : 0;
  return failed;
}

void store_interface_text(std::string_view section, uint32_t module_id, std::string_view text) {
  char* copy = nullptr;
  if (!text.empty() && CFM_TextAppend(copy, text) != 0) return;
  CFM_ReplaceBuildRun(section, module_id, copy);
}

// A port's interface that takes over its temporary namesake: its saved settings come back, and a
// log-host source that waited for it has it.
void take_over_interface(std::string_view name) {
  cfm_take_over_section(name);
  IC_LogHostSourceArrived(name);
}

// The interface layer reaches the command line, the configuration file and the lines through
// these. The interface sections' rows come before the layer makes its logical interfaces and the
// board's ports, whose creation stores each one's section head.
void start_interfaces() {
  IfConsoleHooks& hooks = if_console_hooks;
  hooks.create_cmd_mode.set(CLI_CreateCmdMode);
  hooks.delete_cmd_mode.set(CLI_DeleteCmdMode);
  hooks.disable_cmd_in_mode.set(CLI_DisableCmdInMode);
  hooks.is_recovering.set(CFM_IsRecovering);
  hooks.is_cfg_run_owner.set(CFM_IsCfgRunOwner);
  hooks.get_cfg_state.set(CFM_GetCfgState);
  hooks.build_section_head.set(if_section_head);
  hooks.build_run.set(if_settings_text);
  hooks.replace_build_run.set(store_interface_text);
  hooks.set_section_state.set(CFM_SetSectionState);
  hooks.out_string.set(EXEC_OutString);
  hooks.get_lang_id.set(EXEC_GetLangId);
  hooks.get_self_line.set(EXEC_GetSelfLine);
  hooks.hot_plug_line.set(LINE_HotPlug);
  hooks.take_over_section.set(take_over_interface);
  hooks.port_arriving.set(cfm_mark_port_arriving);
  IFC_RegSectionHeads();
  IFC_RegBuildRun();
  IFNET_Init();
  IFC_RegCmd();
}

// The user-interface commands, and the lines' settings in the configuration under the
// user-interface module; the recovery of a port's lines stores its text in the same row.
uint32_t register_user_interface() {
  LINE_RegisterCmds();
  return CFM_RegBuildRun("user-interface", kLineModuleId, LINE_BuildRun) != 0 ? 1 : 0;
}

uint32_t start_config_file_task() {
  if (EXEC_CreateCfgFileState() != 0) return 1;
  CliTermState* state = EXEC_GetCliState(kCfgFileTerminal);
  return state == nullptr ? 1 : cfm_start_task(*state);
}

// The terminal lines and the executive's reports. No line starts a session here: only a driver or
// a connection does, and each session waits for the configuration to be recovered.
uint32_t start_terminal_lines() {
  uint32_t failed = LINE_Init();
  failed |= EXEC_RegInfoDesc();
  return failed;
}

// The telnet server: its debugging, its command and its task, which runs outside the start chain
// and serves port 23 of the library's own stack.
uint32_t start_telnet_server() {
  uint32_t failed = VTY_DebugInit();
  VTY_CmdInit();
  failed |= start_vty_task();
  return failed;
}

}  // namespace

uint32_t start_console() {
  if (g_started.exchange(true)) return 1;
  platform_slots().stop_console.set(stop_console);
  uint32_t failed = CFM_Init();
  cfm_create_base_sections();
  failed |= register_modules();
  failed |= register_hotkeys_and_reboot();
  failed |= start_stack_console();
  start_interfaces();
  failed |= register_user_interface();
  // The replay that the configuration-file task begins at once configures the lines: they are
  // built before it.
  failed |= start_terminal_lines();
  failed |= start_config_file_task();
  failed |= start_telnet_server();
  return failed == 0 ? 0 : 1;
}

void stop_console() {
  if (!g_started.load()) return;
  // Connections first, so that no new session starts; executives have no exit function: each is
  // stopped and joined before the pool goes.
  stop_vty_task();
  exec_stop_all_sessions();
  cfm_stop_task();
  RT_StopTask();
  EXEC_DeleteCfgFileState();
  // The pool goes with the environment, but these records own texts outside it.
  CLI_FreeCmdLevels();
  platform_slots().stop_console.set(nullptr);
}

}  // namespace yrn
