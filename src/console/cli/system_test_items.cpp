// The system-test item table. Registration runs in the start-up task, a run in the task of the
// terminal that asked for it.

#include "console/cli/system_test_items.h"
#include "console/cli/text.h"

#include <array>
#include <cstring>
#include <string>

#include "console/cli/input_line.h"
#include "console/cli/screen.h"
#include "console/cli/term_state.h"
#include "console/cli/view_changes.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/output.h"
#include "console/terminal/session.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"
#include "os/memory/plain_memory.h"

namespace yrn {
namespace {

struct SysTestTable {
  CliVector* items = nullptr;
  bool initialised = false;
};

SysTestTable& table() {
  static SysTestTable state;
  return state;
}

struct DiagCommand {
  const char* text;
  uint32_t formatted;
};

constexpr DiagCommand kDisplayDiagCommands[] = {
    {"display clock", 0},
    {"display version", 0},
    {"display current-configuration", 0},
    {"display saved-configuration", 0},
    {"display interface", 0},
    {"display controller", 0},
    {"display fib %d", 1},
    {"display ip interface", 0},
    {"display ip statistics", 0},
    {"display logbuffer", 0},
};
constexpr char kDisplayDiagName[] = "Display-Diag";
constexpr char kDisplayDiagHelp[] = "Display Diagnostic-information";
constexpr char kDisplayDiagHelpChinese[] = "显示诊断信息";

bool begins_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         CLI_EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

template <size_t N>
void copy_text(char (&field)[N], std::string_view text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

bool fits(std::string_view text, size_t size) { return !text.empty() && text.size() < size; }

SysTestItem* item_of(uint32_t id) {
  CliVector* items = table().items;
  if (items == nullptr) return nullptr;
  for (size_t i = 0; i < items->used; ++i) {
    auto* item = static_cast<SysTestItem*>(items->slots[i]);
    if (item != nullptr && item->id == id) return item;
  }
  return nullptr;
}

SysTestItem* make_item(uint32_t id, std::string_view name, std::string_view english,
                       std::string_view chinese) {
  auto* item = static_cast<SysTestItem*>(VOS_Malloc_X(kCliMemSysTestItem, sizeof(SysTestItem)));
  auto** slots = static_cast<void**>(VOS_Malloc_X(kCliMemSysTestSlots, sizeof(void*)));
  if (item == nullptr || slots == nullptr ||
      CLI_VectorSetIndex(*table().items, table().items->used, item) == kCliNoSlot) {
    VOS_Free_X(item);
    VOS_Free_X(slots);
    return nullptr;
  }
  *item = SysTestItem{.id = id, .commands = {.used = 0, .allocated = 1, .slots = slots}};
  slots[0] = nullptr;
  copy_text(item->name, name);
  copy_text(item->english_help, english);
  copy_text(item->chinese_help, chinese);
  return item;
}

constexpr uint8_t kCtrlC = 3;

// Takes what was typed during a command: a Ctrl-C first stops the run.
bool ctrl_c_waiting(uint32_t terminal) {
  std::array<uint8_t, kExecRingSize> typed{};
  uint32_t count = 0;
  if (EXEC_ReadInputRing(terminal, typed.data(), static_cast<uint32_t>(typed.size()), count) != 0) {
    return false;
  }
  return count > 0 && typed[0] == kCtrlC;
}

}  // namespace

void CLI_SysTestInit() {
  SysTestTable& state = table();
  if (state.items == nullptr) state.items = CLI_VectorInit(1);
  if (!VOS_Assert_X(state.items != nullptr)) return;
  state.initialised = true;
  for (const DiagCommand& command : kDisplayDiagCommands) {
    CLI_AddSysTestCmd(kDisplayDiagId, kDisplayDiagName, kDisplayDiagHelp, kDisplayDiagHelpChinese,
                      0, command.formatted, command.text);
  }
}

uint32_t CLI_AddSysTestCmd(uint32_t id, std::string_view name, std::string_view english_help,
                           std::string_view chinese_help, uint32_t in_test_view, uint32_t formatted,
                           std::string_view text) {
  if (!VOS_Assert_X(table().initialised && fits(text, kSysTestCmdSize) &&
                    fits(name, kSysTestNameSize) && fits(english_help, kSysTestHelpSize) &&
                    fits(chinese_help, kSysTestHelpSize))) {
    return kSysTestBadArgument;
  }
  SysTestItem* item = item_of(id);
  if (item != nullptr) {
    for (size_t i = 0; i < item->commands.used; ++i) {
      const auto* command = static_cast<const SysTestCmd*>(item->commands.slots[i]);
      if (command != nullptr && CLI_EqualIgnoringCase(command->text, text))
        return kSysTestDuplicate;
    }
  }
  auto* command = static_cast<SysTestCmd*>(VOS_Malloc_X(kCliMemSysTestCmd, sizeof(SysTestCmd)));
  if (command == nullptr) return kSysTestNoMemory;
  *command = SysTestCmd{.in_test_view = in_test_view, .formatted = formatted};
  copy_text(command->text, text);
  if (item == nullptr) item = make_item(id, name, english_help, chinese_help);
  if (item == nullptr ||
      CLI_VectorSetIndex(item->commands, item->commands.used, command) == kCliNoSlot) {
    VOS_Free_X(command);
    return kSysTestNoMemory;
  }
  return kSysTestAdded;
}

uint32_t CLI_RegSysTestItem(const SysTestItemReg* item) {
  if (item == nullptr || !table().initialised) {
    VOS_Assert_X(false);
    return 1;
  }
  if (!VOS_Assert_X(CLI_SysTestItemExists(item->id, item->name) == 0)) return 1;
  for (uint32_t i = 0; i < item->count; ++i) {
    const SysTestCmd& command = item->commands[i];
    VOS_Assert_X(
        CLI_AddSysTestCmd(item->id, item->name, item->english_help, item->chinese_help,
                          command.in_test_view, command.formatted,
                          std::string_view(command.text, strnlen(command.text, kSysTestCmdSize))) ==
        kSysTestAdded);
  }
  return 0;
}

uint32_t CLI_SysTestItemExists(uint32_t id, std::string_view name) {
  if (!VOS_Assert_X(!name.empty() && name.size() < kSysTestNameSize)) return 1;
  CliVector* items = table().items;
  if (items == nullptr) return 0;
  for (size_t i = 0; i < items->used; ++i) {
    const auto* item = static_cast<const SysTestItem*>(items->slots[i]);
    if (item != nullptr && (item->id == id || CLI_EqualIgnoringCase(item->name, name))) return 1;
  }
  return 0;
}

uint32_t CLI_FindSysTestItemByName(std::string_view text, uint32_t& id) {
  if (!VOS_Assert_X(!text.empty() && text.size() < kSysTestNameSize)) return 1;
  CliVector* items = table().items;
  if (items == nullptr) return 1;
  const SysTestItem* found = nullptr;
  for (size_t i = 0; i < items->used; ++i) {
    const auto* item = static_cast<const SysTestItem*>(items->slots[i]);
    if (item == nullptr || !begins_ignoring_case(item->name, text)) continue;
    if (found != nullptr) return 1;
    found = item;
  }
  if (found == nullptr) return 1;
  id = found->id;
  return 0;
}

uint32_t CLI_FindSysTestItem(uint32_t id, uint32_t& index) {
  CliVector* items = table().items;
  if (items == nullptr) return 1;
  for (size_t i = 0; i < items->used; ++i) {
    const auto* item = static_cast<const SysTestItem*>(items->slots[i]);
    if (item != nullptr && item->id == id) {
      index = static_cast<uint32_t>(i);
      return 0;
    }
  }
  return 1;
}

const SysTestItem* CLI_GetSysTestItem(uint32_t index) {
  CliVector* items = table().items;
  return items == nullptr ? nullptr : CLI_VectorSlot<SysTestItem>(*items, index);
}

uint32_t CLI_RunSysTestItem(uint32_t id, uint32_t terminal) {
  uint32_t index = 0;
  if (CLI_FindSysTestItem(id, index) != 0) return 0;
  const SysTestItem* item = CLI_GetSysTestItem(index);
  for (size_t i = 0; item != nullptr && i < item->commands.used; ++i) {
    const auto* command = static_cast<const SysTestCmd*>(item->commands.slots[i]);
    if (command == nullptr || command->formatted != 0) continue;
    if (command->in_test_view != 0) CLI_EnterCmdMode(terminal, "sys-test1");
    std::string banner = "\r\n  ===============";
    banner.append(command->text).append("===============\r\n");
    const std::string rule(banner.size(), '=');
    std::string head = "\r\n";
    head.append(rule).append(banner).append(rule);
    EXEC_OutStringToLog(terminal, head);
    CLI_SetInputLine(terminal, command->text);
    if (CliTermState* state = EXEC_GetCliState(terminal)) CLI_ProcessInputLine(*state);
    CLI_EraseMorePrompt(terminal);
    CLI_EnterCmdMode(terminal, "monitor");
    if (ctrl_c_waiting(terminal)) break;
  }
  return 0;
}

}  // namespace yrn
