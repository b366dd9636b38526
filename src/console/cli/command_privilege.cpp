// The command-privilege setting and its configuration lines.

#include "console/cli/command_privilege.h"

#include <cstring>

#include "console/cli/availability.h"
#include "console/cli/command_handler.h"
#include "console/cli/command_line.h"
#include "console/cli/text_values.h"
#include "console/cli/views.h"
#include "console/cli/words.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/output.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

// The full name of the first view type whose name begins with the lower-cased name.
std::string full_view_type_name(std::string_view name) {
  char lowered[kCliLineMax + 1];
  if (name.size() > kCliLineMax || CLI_StrLowerCopy(name, lowered) != 0) return std::string(name);
  const std::string_view prefix(lowered);
  const CliVector* table = command_line().view_types;
  for (size_t i = 0; table != nullptr && i < table->used; ++i) {
    const auto* view_type = static_cast<const CmdTemplet*>(table->slots[i]);
    if (view_type == nullptr || kEveryViewType == view_type->name) continue;
    if (std::string_view(view_type->name).starts_with(prefix)) return view_type->name;
  }
  return std::string(name);
}

constexpr uint32_t kOidViewName = 0x1500801;
constexpr uint32_t kOidLevel = 0x1500802;
constexpr uint32_t kOidUndo = 0x1500803;
constexpr uint32_t kOidCommandText = 0x1500804;

uint32_t set_privilege(const CommandRecords& records, CfgMsg* reply) {
  records.report_strays({kOidViewName, kOidLevel, kOidUndo, kOidCommandText});
  const uint32_t terminal = records.terminal();
  const std::optional<std::string> view_name = records.text(kOidViewName);
  const std::optional<std::string> text = records.text(kOidCommandText);
  const bool undo = records.has(kOidUndo);
  const uint32_t level = undo ? kCmdLevelUndo : records.value(kOidLevel, 0);
  CliTermState* state = EXEC_GetCliState(terminal);
  if (!view_name || !text || !(undo || records.has(kOidLevel)) || state == nullptr) {
    CLI_RefuseRecord(reply, kCfgWholeRequest);
    return kCliCommandFailed;
  }
  std::string notice;
  // The texts come with their terminating NUL.
  const uint32_t result =
      CLI_ApplyCmdPrivilege(view_name->c_str(), level, text->c_str(), *state, notice);
  if (!notice.empty()) EXEC_OutString(terminal, notice);
  if (result == 0) return 0;
  CLI_RefuseRecord(reply, kCfgWholeRequest);
  return kCliCommandFailed;
}

}  // namespace

uint32_t CLI_ApplyCmdPrivilege(std::string_view view_name, uint32_t level, std::string_view text,
                               CliTermState& state, std::string& notice) {
  if (level > kCliLevelMax && level != kCmdLevelUndo) return 1;
  return CLI_SetCmdLevel(full_view_type_name(view_name), text, level, state, notice);
}

uint32_t CLI_CmdPrivilegeProc(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, set_privilege);
}

uint32_t CLI_BdnCmdPrivilege(std::string_view /*section*/, char*& text) {
  text = nullptr;
  std::string lines;
  {
    const MutexLock lock(command_line().mutex);
    const CliVector* records = CLI_GetCmdLevels();
    if (records == nullptr) return 0;
    CLI_VectorForEach<const CmdLevel>(*records, [&](const CmdLevel* record) {
      std::string_view typed = record->typed_text;
      if (typed.ends_with(' ')) typed.remove_suffix(1);
      lines += "\r\n command-privilege level " + std::to_string(record->level) + " view " +
               record->view_type + " ";
      lines += typed;
    });
  }
  if (lines.empty()) return 0;
  auto* copy = static_cast<char*>(VOS_Malloc_X(kCliMemWord, lines.size() + 1));
  if (copy == nullptr) return 1;
  std::memcpy(copy, lines.c_str(), lines.size() + 1);
  text = copy;
  return 0;
}

}  // namespace yrn
