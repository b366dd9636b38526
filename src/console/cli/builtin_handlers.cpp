// The handlers of the command line's own commands: the module's dispatch, the system view, the
// command line's debugging switches, the diagnostic information, the version banner and the
// element listing.

#include <yrn/environment.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "base/strings.h"
#include "console/cli/banners.h"
#include "console/cli/builtin_commands.h"
#include "console/cli/builtin_texts.h"
#include "console/cli/clock_settings.h"
#include "console/cli/command_caches.h"
#include "console/cli/command_handler.h"
#include "console/cli/command_line.h"
#include "console/cli/command_message.h"
#include "console/cli/command_privilege.h"
#include "console/cli/help.h"
#include "console/cli/matching.h"
#include "console/cli/reboot.h"
#include "console/cli/super_passwords.h"
#include "console/cli/system_settings.h"
#include "console/cli/system_test_items.h"
#include "console/cli/templates.h"
#include "console/cli/term_state.h"
#include "console/cli/tree_walk.h"
#include "console/cli/view_changes.h"
#include "console/cli/views.h"
#include "console/terminal/batch_run.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/paging.h"
#include "console/terminal/prompts.h"
#include "console/terminal/session_access.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

enum BuiltinCommand : uint32_t {
  kCmdSystemView = 1,
  kCmdSuperPassword = 2,
  kCmdSuper = 3,
  kCmdDebugCmdline = 4,
  kCmdSysname = 5,
  kCmdHeader = 6,
  kCmdLanguage = 7,
  kCmdCommandPrivilege = 8,
  kCmdClockDatetime = 17,
  kCmdParserCache = 18,
  kCmdClockTimezone = 21,
  kCmdRebootNow = 23,
  kCmdScheduleReboot = 24,
  kCmdDisplayReboot = 25,
  kCmdDiagnosticInformation = 26,
};

constexpr uint32_t kOidDebugConfigMessage = 0x1500401;
constexpr uint32_t kOidDebugVisibleCommands = 0x1500402;
constexpr uint32_t kOidDebugUndo = 0x1500403;

constexpr uint32_t kOidParserCacheSwitch = 0x1501201;
constexpr uint32_t kOidParserStatistics = 0x1501202;
constexpr uint32_t kOidParserCacheContents = 0x1501203;
constexpr uint32_t kOidParserCacheClear = 0x1501204;

constexpr uint32_t kSysViewDefaultLevel = 4;

// The records of "display diagnostic-information".
struct DiagRequest {
  uint32_t module = kCliNone;
  std::optional<std::string> module_name;
  std::optional<std::string> view_instance;
  std::optional<std::string> view_name;
};

// The only module other than the all-modules entry whose name begins with the text, ignoring
// case; null for none or several.
const SysTestItem* find_diag_module(std::string_view text) {
  if (text.size() >= kSysTestNameSize) return nullptr;
  const SysTestItem* found = nullptr;
  for (uint32_t index = 0;; ++index) {
    const SysTestItem* item = CLI_GetSysTestItem(index);
    if (item == nullptr) return found;
    if (item->id == kDisplayDiagId || !starts_case_blind(item->name, text)) continue;
    if (found != nullptr) return nullptr;
    found = item;
  }
}

// nullopt when a record has an OID of another command.
std::optional<DiagRequest> read_diag_request(const CommandRecords& records) {
  DiagRequest request;
  for (uint32_t index = 0; index < records.count(); ++index) {
    switch (records.oid(index)) {
      case kOidDiagAll:
        request.module = kDisplayDiagId;
        break;
      case kOidDiagModule:
        request.module_name = records.text_at(index);
        break;
      case kOidDiagViewInstance:
        request.view_instance = records.text_at(index);
        break;
      case kOidDiagViewName:
        request.view_name = records.text_at(index);
        break;
      default:
        VOS_Assert_X(false);
        return std::nullopt;
    }
  }
  return request;
}

// Runs the module's display commands with paging off and the line marked as running a batch. The
// line keeps its configured length meanwhile, for a save of another task and for the run's end.
uint32_t run_diagnostics(uint32_t terminal, const DiagRequest& request) {
  Line* line = LINE_GetLine(terminal);
  if (line == nullptr) {
    EXEC_OutStringToLog(terminal, CLI_BuiltinNote(terminal, BuiltinNote::kNoLineRecord));
    return 1;
  }
  begin_batch_run(*line);
  if (request.module_name) {
    const SysTestItem* module = find_diag_module(*request.module_name);
    if (module == nullptr) {
      std::string note = CLI_BuiltinNote(terminal, BuiltinNote::kModuleNotRegistered);
      note.replace(note.find("%s"), 2, *request.module_name);
      EXEC_OutStringToLog(terminal, note);
    } else {
      CLI_RunSysTestItem(module->id, terminal);
    }
  } else {
    CLI_RunSysTestItem(kDisplayDiagId, terminal);
  }
  end_batch_run(*line);
  // Back to the view, and the prompt name, in which the command was typed.
  if (request.view_instance) {
    CLI_EnterCmdMode(terminal, *request.view_instance);
    if (request.view_name && *request.view_name != *request.view_instance) {
      CLI_EnterCmdModeWithName(terminal, *request.view_instance, *request.view_name);
    }
  }
  return 0;
}

constexpr size_t kVersionBudget = 512;
constexpr std::string_view kRule = "____________________________________________________________";
// How long "_list antitypes all" waits for its answer between two view types.
constexpr uint32_t kListAnswerSeconds = 600;
constexpr uint32_t kNodeBytes = 52;
constexpr uint32_t kWordDescBytes = 108;

void append_line(std::string& text, std::string_view line, std::string_view line_end,
                 size_t budget) {
  if (!VOS_Assert_X(text.size() + line.size() + line_end.size() < budget)) return;
  text.append(line).append(line_end);
}

// Leaves the terminal's view for the one that its record there names, or for "system".
void leave_view(uint32_t terminal) {
  const MutexLock lock(command_line().mutex);
  const CmdMode* mode = EXEC_GetCmdMode(terminal);
  if (mode == nullptr) return;
  CLI_EnterPreviousView(terminal, CLI_GetUserAccessInfor(mode->name, terminal));
}

}  // namespace

uint32_t CLI_CfgMsgProc(CfgMsg* request, CfgMsg*& reply) {
  switch (cli_command_of_oid(CFG_GetLastParaOID(request))) {
    case kCmdSystemView:
      return CLI_SysViewProc(request, reply);
    case kCmdSuperPassword:
      return CLI_SuperPasswordProc(request, reply);
    case kCmdSuper:
      return CLI_SuperProc(request, reply);
    case kCmdDebugCmdline:
      return CLI_DebugCmdlineProc(request, reply);
    case kCmdSysname:
      return CLI_SysnameProc(request, reply);
    case kCmdHeader:
      return CLI_HeaderProc(request, reply);
    case kCmdLanguage:
      return CLI_LanguageProc(request, reply);
    case kCmdCommandPrivilege:
      return CLI_CmdPrivilegeProc(request, reply);
    case kCmdClockDatetime:
      return CLI_ClockDatetimeProc(request, reply);
    case kCmdParserCache:
      return CLI_ParserCacheProc(request, reply);
    case kCmdClockTimezone:
      return CLI_ClockTimezoneProc(request, reply);
    case kCmdRebootNow:
      return CLI_RebootConfirm(request, reply);
    case kCmdScheduleReboot:
      return CLI_ScheduleReboot(request, reply);
    case kCmdDisplayReboot:
      return CLI_DisplayReboot(request, reply);
    case kCmdDiagnosticInformation:
      return CLI_DiagInfoProc(request, reply);
    default:
      break;
  }
  CFG_SetMsgError(request, kCliUnknownCommand, kCfgWholeRequest);
  reply = request;
  VOS_Assert_X(false);
  return 0;
}

uint32_t CLI_SysViewProc(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg* answer) {
    records.report_strays({kOidSysViewLevel});
    const uint32_t terminal = records.terminal();
    switch (records.value(kOidSysViewLevel, kSysViewDefaultLevel)) {
      case 1:
      case 2:
        return EXEC_OutString(terminal, "\r\n% Sorry , The system view is no useful .") == 0 ? 0U
                                                                                             : 1U;
      case 3:
        return EXEC_OutString(terminal, "\r\n% Sorry , system view is no useful .") == 0 ? 0U : 1U;
      case kSysViewDefaultLevel:
        if (CLI_EnterCmdMode(terminal, "system") != kCliOk) {
          CLI_RefuseRecord(answer, kCfgWholeRequest);
          return 1U;
        }
        return EXEC_OutString(terminal, CLI_BuiltinNote(terminal, BuiltinNote::kEnterSystemView)) ==
                       0
                   ? 0U
                   : 1U;
      default:
        return 0U;
    }
  });
}

uint32_t CLI_SysViewCheck(CliVector** words, uint32_t /*terminal*/) {
  CliVector& list = **words;
  bool given = false;
  CLI_VectorForEach<const CmdParaWord>(list, [&](const CmdParaWord* word) {
    given = given || word->element->oid == kOidSysViewLevel;
  });
  if (given) return 0;
  return CLI_AddParaWord(kOidSysViewLevel, "INTEGER", "4", list);
}

uint32_t CLI_QuitCmd(CliVector** /*words*/, uint32_t terminal) {
  leave_view(terminal);
  return 1;
}

uint32_t CLI_ReturnCmd(CliVector** /*words*/, uint32_t terminal) {
  if (CLI_EnterCmdMode(terminal, "system") == kCliOk) leave_view(terminal);
  return 1;
}

uint32_t CLI_QuitUserView(CliVector** /*words*/, uint32_t terminal) {
  EXEC_StopLine(terminal);
  CLI_SetPromptEnable(terminal, 0);
  return 1;
}

uint32_t CLI_EnterHideCmd(CliVector** /*words*/, uint32_t terminal) {
  if (CLI_EnterCmdMode(terminal, "hidecmd") != kCliOk) return 1;
  EXEC_OutString(terminal, CLI_BuiltinNote(terminal, BuiltinNote::kEnterHiddenView));
  return 1;
}

uint32_t CLI_HelpQuit(const char* word, CliVector* /*words*/, CmdCandidate* context,
                      CliVector** help) {
  const std::string_view typed = word;
  if (typed != "?" && !std::string_view("quit").starts_with(typed)) return 1;
  const uint32_t terminal = context == nullptr ? kCliNone : context->terminal;
  const CmdMode* mode = EXEC_GetCmdMode(terminal);
  if (mode == nullptr) return 1;
  if (std::string_view(mode->name) == "system") {
    return CLI_AddHelpItem("quit", "Exit from system view", "退出系统视图", help);
  }
  const std::string english = std::string("Exit from ") + mode->name + " view";
  const std::string chinese = std::string("退出") + mode->name + "视图";
  return CLI_AddHelpItem("quit", english.c_str(), chinese.c_str(), help);
}

uint32_t CLI_DebugCmdlineProc(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg* /*answer*/) {
    records.report_strays({kOidDebugConfigMessage, kOidDebugVisibleCommands, kOidDebugUndo});
    for (uint32_t index = 0; index < records.count(); ++index) {
      switch (records.oid(index)) {
        case kOidDebugConfigMessage:
          g_ulCliVerbose = records.value_at(index);
          break;
        case kOidDebugVisibleCommands:
          g_ulCliHideCmd = records.value_at(index);
          break;
        default:
          break;
      }
    }
    return 0U;
  });
}

uint32_t CLI_ParserCacheProc(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg* /*answer*/) {
    const uint32_t terminal = records.terminal();
    for (uint32_t index = 0; index < records.count(); ++index) {
      switch (records.oid(index)) {
        case kOidParserCacheSwitch:
          CLI_SetParserCache(records.value_at(index));
          break;
        case kOidParserStatistics:
          CLI_ShowParseStatistics(terminal);
          break;
        case kOidParserCacheContents:
          CLI_ShowParserCache(terminal);
          break;
        case kOidParserCacheClear:
          CLI_ClearParserCache();
          break;
        default:
          VOS_Assert_X(false);
          break;
      }
    }
    return 0U;
  });
}

uint32_t CLI_DiagInfoProc(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg* /*answer*/) {
    const std::optional<DiagRequest> diag = read_diag_request(records);
    if (!diag) return 1U;
    return run_diagnostics(records.terminal(), *diag);
  });
}

std::string CLI_BuildVersionText(std::string_view line_end, size_t budget) {
  std::string text;
  if (!VOS_Assert_X(line_end.size() + 2 < budget)) return text;
  text = "\r\n";
  append_line(text, "yrnapi SSL VPN client library", line_end, budget);
  append_line(text,
              std::string("yrnapi software, Linux x86-64 platform, libyrnapi Version ") +
                  YRN_API_GetVersion(),
              line_end, budget);
  append_line(text, "Copyright (c) 2004-2026 the yrnapi developers", line_end, budget);
  append_line(text, std::string("Compiled ") + __DATE__ + " " + __TIME__ + " by the yrnapi build",
              line_end, budget);
  return text;
}

uint32_t CLI_ShowVersion(CliVector** /*words*/, uint32_t terminal) {
  EXEC_OutStringToLog(terminal, CLI_BuildVersionText("\r\n", kVersionBudget));
  return 1;
}

uint32_t CLI_ShowViewElements(uint32_t terminal, const CmdTemplet& view_type) {
  std::string head = "\r\n";
  head.append(kRule).append("\r\n\r\n");
  if (EXEC_OutStringToLog(terminal, head) != 0) return 1;
  uint32_t lines = kExecNewDisplay;
  uint32_t screen_length = EXEC_GetScreenLength(terminal);
  uint32_t count = 0;
  for (size_t slot = 0; slot < view_type.nodes->used; ++slot) {
    const auto* node = static_cast<const CmdElement*>(view_type.nodes->slots[slot]);
    if (node == nullptr) continue;
    ++count;
    char text[kCmdWordTextSize + 96];
    std::snprintf(text, sizeof text, "%s Index:%u, Next-CmdElement:%u ,Trace-CmdElement:%u\r\n",
                  node->is_branch() ? "Trace-node :" : node->descriptor->text, node->index,
                  node->next, node->owner);
    if (EXEC_OutStringMore(terminal, text, lines, screen_length) != kExecGoOn) return 1;
  }
  char totals[kViewTypeNameMax + 160];
  std::snprintf(totals, sizeof totals,
                "%.*s\r\n Total of command elements in %s templet: %u.\r\n All Command element "
                "costs memory %u Bytes.",
                static_cast<int>(kRule.size()), kRule.data(), view_type.name, count,
                count * kNodeBytes);
  EXEC_OutStringToLog(terminal, totals);
  return 1;
}

uint32_t CLI_ShowElements(CliVector** /*words*/, uint32_t terminal) {
  const CmdMode* mode = EXEC_GetCmdMode(terminal);
  const CmdTemplet* view_type = mode == nullptr ? nullptr : CLI_GetCmdTemplet(mode->view_type);
  if (view_type == nullptr) return 1;
  return CLI_ShowViewElements(terminal, *view_type);
}

uint32_t CLI_CountCmdAntitypes(uint32_t terminal, const CmdTemplet& view_type) {
  uint32_t count = 0;
  CLI_ShowCmdTemplates(view_type.name, terminal, count, 0);
  return count;
}

uint32_t CLI_ShowAntitypes(CliVector** /*words*/, uint32_t terminal) {
  const CmdMode* mode = EXEC_GetCmdMode(terminal);
  const CmdTemplet* view_type = mode == nullptr ? nullptr : CLI_GetCmdTemplet(mode->view_type);
  if (view_type == nullptr) return 1;
  uint32_t count = 0;
  CLI_ShowCmdTemplates(view_type->name, terminal, count, 1);
  return 1;
}

uint32_t CLI_ShowAllAntitypes(CliVector** /*words*/, uint32_t terminal) {
  const CliVector* table = command_line().view_types;
  if (table == nullptr) return 1;
  const std::string question =
      CLI_InLanguage(terminal, "\r\nContinue to display the next templet ? [Y/N]\r\n",
                     "\r\n继续显示下一个命令模板吗? [Y/N]\r\n");
  for (size_t index = 0; index < table->used; ++index) {
    const auto* view_type = CLI_VectorSlot<const CmdTemplet>(*table, index);
    if (view_type == nullptr) continue;
    uint32_t count = 0;
    if (CLI_ShowCmdTemplates(view_type->name, terminal, count, 1) != kCliOk) break;
    EXEC_OutString(terminal, question);
    std::array<char, 2> answer{};
    const uint32_t read = EXEC_GetInput(
        terminal, answer, 1, kExecPromptFixedLength | kExecPromptNoEcho, kListAnswerSeconds);
    if (read == kExecAnswered && (answer[0] == 'n' || answer[0] == 'N')) break;
  }
  return 1;
}

uint32_t CLI_ShowCostMemory(CliVector** /*words*/, uint32_t terminal) {
  const CliVector* table = command_line().view_types;
  if (table == nullptr) return 1;
  std::string text = "\r\n";
  text.append(kRule);
  uint32_t nodes = 0;
  uint32_t antitypes = 0;
  char line[kViewTypeNameMax + 64];
  CLI_VectorForEach<const CmdTemplet>(*table, [&](const CmdTemplet* view_type) {
    const uint32_t own_nodes = CLI_VectorCount(*view_type->nodes);
    nodes += own_nodes;
    std::snprintf(line, sizeof line, "\r\n%u. %s command templet:\r\n", view_type->index,
                  view_type->name);
    text.append(line);
    std::snprintf(line, sizeof line, "    Total of command elements is %u.", own_nodes);
    text.append(line);
    // The count writes its own complaint about a view type without commands, in its place.
    EXEC_OutStringToLog(terminal, text);
    text.clear();
    const uint32_t own_antitypes = CLI_CountCmdAntitypes(terminal, *view_type);
    antitypes += own_antitypes;
    std::snprintf(line, sizeof line, "\r\n    Total of command antitypes is %u.", own_antitypes);
    text.append(line);
  });
  const uint32_t descriptors = CLI_VectorCount(*command_line().word_descs);
  text.append("\r\n").append(kRule);
  std::snprintf(line, sizeof line, "\r\n Total of command elements is %u.", nodes);
  text.append(line);
  std::snprintf(line, sizeof line, "\r\n Total of command antitypes is %u.", antitypes);
  text.append(line);
  std::snprintf(line, sizeof line, "\r\n Total of costs memory is %u Bytes.",
                nodes * kNodeBytes + descriptors * kWordDescBytes);
  text.append(line);
  EXEC_OutStringToLog(terminal, text);
  return 1;
}

uint32_t CLI_CheckDiagModule(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  return find_diag_module(word) != nullptr ? 0 : 1;
}

uint32_t CLI_HelpDiagModule(const char* word, CliVector* /*words*/, CmdCandidate* context,
                            CliVector** help) {
  // A module name ends the command: a completed one takes no blank after it.
  if (context != nullptr) CLI_SetCompleteBlank(context->terminal, 0);
  const std::string_view typed = word;
  if (typed.size() >= kSysTestNameSize) return 1;
  const bool all = typed == "?";
  uint32_t result = 0;
  for (uint32_t index = 0;; ++index) {
    const SysTestItem* item = CLI_GetSysTestItem(index);
    if (item == nullptr) break;
    if (item->id == kDisplayDiagId || !(all || starts_case_blind(item->name, typed))) continue;
    if (CLI_AddHelpItem(item->name, item->english_help, item->chinese_help, help) != 0) result = 1;
  }
  if (all && CLI_AddHelpItem(kCmdEndWord, nullptr, nullptr, help) != 0) result = 1;
  return result;
}

}  // namespace yrn
