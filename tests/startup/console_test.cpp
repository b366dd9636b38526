// The console's starter over the running environment: the section types, the commands and the
// configuration-file task that it starts, and the stop that the environment's exit runs.

#include "startup/console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yrn/environment.h>
#include <yrn/log.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/cli/device_settings.h"
#include "console/cli/reboot.h"
#include "console/cli/system_settings.h"
#include "console/cli/templates.h"
#include "console/config_file/build_run.h"
#include "console/config_file/commands.h"
#include "console/config_file/current_config.h"
#include "console/config_file/sections.h"
#include "console/config_file/task.h"
#include "console/info_center/info_center.h"
#include "console/stack/commands.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/hotkeys.h"
#include "console/terminal/lines.h"
#include "log/info_registry.h"
#include "os/global_section.h"
#include "os/kernel/queues.h"
#include "os/task.h"
#include "support/library/board_ports.h"
#include "support/library/file_device.h"
#include "support/library/os_fixture.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

std::vector<uint32_t> build_run_ids(std::string_view type_name) {
  const GlobalSection hold;
  std::vector<uint32_t> ids;
  uint32_t index = 0;
  if (CFM_FindSectionType(type_name, index) != 0) return ids;
  const CfmSectionType* type = CFM_GetSectionType(index);
  for (uint32_t row = 0; row < type->build_runs->used; ++row) {
    if (const CfmBuildRun* build_run = build_run_at(*type, row)) {
      ids.push_back(build_run->module_id);
    }
  }
  return ids;
}

void start_and_recover() {
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  ASSERT_EQ(start_console(), 0U);
  ASSERT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
  EXPECT_EQ(CFM_IsCfgRunOwner(kCfgNoOwner), 0U);
}

// The exit ends the configuration-file task before its patience runs out and frees 999's state.
void exit_environment() {
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_EQ(live_task_count(), 0U);
  EXPECT_EQ(EXEC_GetCliState(kCfgFileTerminal), nullptr);
  uint32_t queue = 0;
  EXPECT_NE(VOS_Que_GetID(kCfmQueueName, queue), 0U);
}

TEST(ConsoleStarter, RegistersTheTypesAndCommandsAndEndsWithTheEnvironment) {
  start_and_recover();
  EXPECT_EQ(start_console(), 1U);
  for (const CfmSectionTypeRow& row : kCfmSectionTypes) {
    uint32_t index = 0;
    EXPECT_EQ(CFM_FindSectionType(row.name, index), 0U) << row.name;
  }
  {
    const GlobalSection hold;
    const CfmSection* system = CFM_FindSection("system");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->state, kSectionLive);
  }
  EXPECT_EQ(build_run_ids("system"),
            (std::vector<uint32_t>{kBuildRunSysname, kBuildRunSuperPassword, kBuildRunParserCache,
                                   kHotkeyBuildRunId, kBuildRunTcp, kBuildRunHosts}));
  EXPECT_EQ(build_run_ids(kPostSystem),
            (std::vector<uint32_t>{kIcBuildRunId, kBuildRunHeader, kBuildRunCmdPrivilege}));

  // A line typed on 999's state reaches the command line's own handler.
  run_in_task([] { cfm_run_line(*EXEC_GetCliState(kCfgFileTerminal), "sysname typed"); });
  EXPECT_STREQ(cli_device_settings().sysname, "typed");
  exit_environment();
}

TEST(ConsoleStarter, SetsUpTheHotkeysAndTheScheduledReboot) {
  start_and_recover();
  EXPECT_EQ(HOTKEY_CommandOf(15), "undo debug all");
  run_in_task(
      [] { cfm_run_line(*EXEC_GetCliState(kCfgFileTerminal), "hotkey CTRL_T display users"); });
  EXPECT_EQ(HOTKEY_CommandOf(20), "display users");
  // The hotkeys have their lines in the system section, the information center in the one after
  // the interfaces.
  run_in_task(
      [] { cfm_run_line(*EXEC_GetCliState(kCfgFileTerminal), "info-center timestamp log boot"); });
  std::string text(kCfgTextLimit, '\0');
  CfmText buffer{text.data(), 0, kCfgTextLimit};
  run_in_task([&] { EXPECT_EQ(CFM_BuildCfgText(buffer), 0U); });
  text.resize(buffer.length);
  const size_t hotkey = text.find("\r\n#\r\n hotkey CTRL_T display users\r\n#");
  EXPECT_NE(hotkey, std::string::npos) << text;
  EXPECT_NE(text.find("\r\n#\r\n info-center timestamp log boot\r\n#", hotkey), std::string::npos)
      << text;
  const std::optional<InfoModule> reboot_items = IC_FindModule(0x1500000);
  ASSERT_TRUE(reboot_items.has_value());
  EXPECT_STREQ(reboot_items->name.data(), "CMD");
  const CmdTemplet* shell = CLI_FindCmdTemplet("shell");
  ASSERT_NE(shell, nullptr);
  const std::vector<std::string> lines = CLI_CmdTemplateLines(*shell);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "\r\n undo schedule reboot"), 1);
  EXPECT_EQ(CLI_GetRebootSchedule().mode, kRebootNone);
  exit_environment();
}

TEST(ConsoleStarter, ReplaysTheSavedConfigurationOfTheDevice) {
  const FileDevice device;
  device.fill(FileDevice::saved("\r\n#\r\nsysname replayed\r\n#\r\nreturn"));
  start_and_recover();
  EXPECT_STREQ(cli_device_settings().sysname, "replayed");
  exit_environment();
}

// The board's ports are made while the console starts: each one's section takes its head, and
// the log that a failed replacement would reach holds none.
TEST(ConsoleStarter, AStartWithPortsPresentReportsNoFailure) {
  constexpr std::string_view kPorts[] = {"Ethernet0/1", "Serial0/2"};
  const BoardPorts board(kPorts);
  const TempDir logs;
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  ASSERT_EQ(YRN_API_SetLogParam(logs.path().c_str(), YRN_LOG_NOTICE), 0U);
  ASSERT_EQ(start_console(), 0U);
  ASSERT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
  std::string text(kCfgTextLimit, '\0');
  CfmText buffer{text.data(), 0, kCfgTextLimit};
  run_in_task([&] { EXPECT_EQ(CFM_BuildCfgText(buffer), 0U); });
  text.resize(buffer.length);
  EXPECT_THAT(text, testing::HasSubstr("\r\n#\r\ninterface Ethernet0/1\r\n#"));
  EXPECT_THAT(text, testing::HasSubstr("\r\n#\r\ninterface Serial0/2\r\n#"));
  // The log file takes what is left at the exit, the last item with it.
  constexpr std::string_view kLast = "the last item of the start";
  ASSERT_EQ(CFM_LogInfo(kLast), 0U);
  exit_environment();
  const std::string log = read_file(logs / "a_quor_ic_log.txt");
  EXPECT_THAT(log, testing::HasSubstr(kLast));
  EXPECT_THAT(log, testing::Not(testing::HasSubstr("Buildrun failed")));
}

TEST(ConsoleStarter, TheExitStopsATaskThatHasNotRecoveredYet) {
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  ASSERT_EQ(start_console(), 0U);
  exit_environment();
}

}  // namespace
}  // namespace yrn::test
