// The system-test items: named lists of display commands that "display diagnostic-information"
// runs one after another, to collect a picture of the system in one go. Items are registered at
// start-up and never removed.

#pragma once

#include <cstdint>
#include <string_view>

#include "console/cli/vector.h"

namespace yrn {

inline constexpr uint32_t kCliMemSysTestSlots = 0xDD350001;
inline constexpr uint32_t kCliMemSysTestCmd = 0xDD350002;
inline constexpr uint32_t kCliMemSysTestItem = 0xDD350003;

inline constexpr uint32_t kDisplayDiagId = 0xDD350000;

inline constexpr size_t kSysTestNameSize = 20;
inline constexpr size_t kSysTestHelpSize = 100;
inline constexpr size_t kSysTestCmdSize = 256;

struct SysTestCmd {
  uint32_t in_test_view;  // non-zero: run it in the view "sys-test1"
  uint32_t formatted;     // non-zero: the text holds a placeholder, and the run skips it
  char text[kSysTestCmdSize];
};

struct SysTestItem {
  uint32_t id;
  char name[kSysTestNameSize];
  char english_help[kSysTestHelpSize];
  char chinese_help[kSysTestHelpSize];  // UTF-8, as help items take it
  CliVector commands;                   // of SysTestCmd, in registration order
};

struct SysTestItemReg {
  uint32_t id;
  char name[kSysTestNameSize];
  char english_help[kSysTestHelpSize];
  char chinese_help[kSysTestHelpSize];
  uint32_t count;
  const SysTestCmd* commands;
};

inline constexpr uint32_t kSysTestAdded = 0;
inline constexpr uint32_t kSysTestBadArgument = 1;
inline constexpr uint32_t kSysTestDuplicate = 2;
inline constexpr uint32_t kSysTestNoMemory = 3;

// Makes the table and registers "Display-Diag".
void CLI_SysTestInit();
uint32_t CLI_RegSysTestItem(const SysTestItemReg* item);
uint32_t CLI_AddSysTestCmd(uint32_t id, std::string_view name, std::string_view english_help,
                           std::string_view chinese_help, uint32_t in_test_view, uint32_t formatted,
                           std::string_view text);
// 1 when an item has the id or the name, or the name is unusable.
uint32_t CLI_SysTestItemExists(uint32_t id, std::string_view name);
// 0 when exactly one item's name begins with the text.
uint32_t CLI_FindSysTestItemByName(std::string_view text, uint32_t& id);
uint32_t CLI_FindSysTestItem(uint32_t id, uint32_t& index);
const SysTestItem* CLI_GetSysTestItem(uint32_t index);

// Runs the item's commands on the terminal as if typed, one after another, each under a banner in
// the display output, and leaves the terminal in the view "monitor". Commands with a placeholder
// are skipped. 0, also for an unknown id. Runs in the terminal's task.
uint32_t CLI_RunSysTestItem(uint32_t id, uint32_t terminal);

}  // namespace yrn
