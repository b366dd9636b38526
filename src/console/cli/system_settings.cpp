// The system name, the terminal's language, view names, and the command line's build-run rows.

#include "console/cli/system_settings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/cli/banners.h"
#include "console/cli/command_caches.h"
#include "console/cli/command_handler.h"
#include "console/cli/command_line.h"
#include "console/cli/device_settings.h"
#include "console/cli/device_texts.h"
#include "console/cli/help.h"
#include "console/cli/super_passwords.h"
#include "console/cli/views.h"
#include "console/config_file/build_run.h"
#include "console/terminal/output.h"
#include "console/terminal/prompts.h"
#include "console/terminal/session_access.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

// Handles the commands that set the system name and the terminal language, checks and completes
// view names, and registers the functions that write the command line's part of the configuration.
// Each handler walks the records of its request in order and acts on their OIDs. The name lives in
// the shared device settings and is written under their mutex, while the language belongs to the
// terminal that sent the command. Configuration functions build their lines in a string and pass
// it to CLI_MakeConfigLines for the caller's copy.
constexpr char kDefaultSysname[] = "Brennix";
constexpr std::string_view kSystemSection = "system";
constexpr std::string_view kPostSystemSection = "post-system";

struct ViewTypeText {
  std::string english;
  std::string chinese;
};

// The description that the view-name help gives a view type, named with its first letter
// upper-cased.
ViewTypeText view_type_text(const CmdTemplet& view_type) {
  const std::string_view name = view_type.name;
  // The fixed names are tested before the kind, since "shell" would otherwise get the text built
  // from its name. For the rest the kind picks the wording: "ethernet" gives "Ethernet interface
  // view" and "vrrpgroup" gives "Vrrpgroup view".
  if (name == "shell") return {"Shell view", "Shell视图"};
  if (name == "ftp-client") return {"Ftp client view", "Ftp客户端视图"};
  if (view_type.kind == kViewSystem) return {"System view ", "系统视图 "};
  std::string title(name);
  // The range test leaves an empty name, or one that does not start with a lower-case letter, as
  // it is.
  if (!title.empty() && title[0] >= 'a' && title[0] <= 'z')
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
  switch (view_type.kind) {
    case kViewInterface:
      return {title + " interface view", title + "接口视图"};
    case kViewProtocol:
      return {title + " protocol view", title + "协议视图"};
    case kViewController:
      return {title + " controller view", title + "控制器视图"};
    default:
      return {title + " view", title + "视图"};
  }
}

uint32_t set_sysname(const CommandRecords& records, CfgMsg* reply) {
  // Held for the whole request, so a task that takes the same mutex does not see a half-written
  // name.
  const std::lock_guard lock(cli_device_settings_mutex());
  char* const sysname = cli_device_settings().sysname;
  for (uint32_t index = 0; index < records.count(); ++index) {
    const uint32_t oid = records.oid(index);
    if (oid == kOidSysnameDefault) {
      // The size includes the terminator: 8 bytes for the 7 letters.
      std::memcpy(sysname, kDefaultSysname, sizeof kDefaultSysname);
    } else if (oid == kOidSysnameText) {
      const std::string name = records.text_at(index);
      // Checked again before the copy, because this length limit is what keeps the write inside
      // the field. The field must have room for kSysnameMax characters and a terminator.
      if (CLI_CheckSysname(name) != 0) {
        CLI_RefuseRecord(reply, index);
        return kCliCommandFailed;
      }
      name.copy(sysname, name.size());
      // std::string::copy writes no terminator, and without this one the tail of a longer old name
      // would show.
      sysname[name.size()] = '\0';
    } else {
      VOS_Assert_X(false);
    }
  }
  return 0;
}

struct LanguageChoice {
  uint32_t oid;
  uint32_t language;
};
constexpr LanguageChoice kLanguageChoices[] = {
    {kOidLanguageEnglish, kExecEnglish},
    {kOidLanguageChinese, kExecChinese},
    {kOidLanguageThird, kExecThirdLanguage},
};

// Any other outcome of the confirmation leaves the language alone and counts as success, so the
// caller goes on with the next record. A failed switch or a failed write of the note is an error.
uint32_t change_language(uint32_t terminal, uint32_t language) {
  if (EXEC_Confirm(terminal) != kExecAnswered) return 0;
  if (EXEC_SetLanguage(terminal, language) != kExecOk) return kCliCommandFailed;
  const DeviceText note =
      language == kExecChinese ? DeviceText::kChineseMode : DeviceText::kEnglishMode;
  return EXEC_OutString(terminal, CLI_DeviceText(terminal, note)) == 0 ? 0 : kCliCommandFailed;
}

// The order of the records matters: the question record only prints its text, and the language
// record after it waits for the confirmation. An unknown OID is reported and skipped.
uint32_t set_language(const CommandRecords& records, CfgMsg* /*reply*/) {
  const uint32_t terminal = records.terminal();
  for (uint32_t index = 0; index < records.count(); ++index) {
    const uint32_t oid = records.oid(index);
    if (oid == kOidLanguageQuestion) {
      const std::string question = CLI_DeviceText(terminal, DeviceText::kConfirmLanguage);
      if (EXEC_OutString(terminal, question) != 0) return kCliCommandFailed;
      continue;
    }
    const auto* choice = std::ranges::find(kLanguageChoices, oid, &LanguageChoice::oid);
    if (choice == std::end(kLanguageChoices)) {
      VOS_Assert_X(false);
      continue;
    }
    if (change_language(terminal, choice->language) != 0) return kCliCommandFailed;
  }
  return 0;
}

}  // namespace

uint32_t CLI_SysnameProc(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, set_sysname);
}

// Limits the length only, to 1 up to kSysnameMax characters. The same rule serves the command word
// and the handler.
uint32_t CLI_CheckSysname(std::string_view word) {
  return !word.empty() && word.size() <= kSysnameMax ? 0 : 1;
}

uint32_t CLI_CheckSysname(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  return CLI_CheckSysname(std::string_view(word));
}

// The line is written for the default name as well, so this section part is never empty.
uint32_t CLI_BdnSysname(std::string_view /*section*/, char*& text) {
  std::string line = "\r\n sysname ";
  line += CLI_GetSysname();
  return CLI_MakeConfigLines(line, text);
}

uint32_t CLI_LanguageProc(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, set_language);
}

// Accepts a word that names one view type, in full or by a unique beginning. A full match outranks
// beginnings: with "atm" and "atm-pvc" in the table, "atm" counts 1 equal and 2 beginning and
// passes, while "at" counts 0 and 2 and fails.
uint32_t CLI_CheckViewName(std::string_view word) {
  // A help request arrives with its question mark attached, which is not part of the name.
  if (word.ends_with('?')) word.remove_suffix(1);
  const CliVector* table = command_line().view_types;
  if (table == nullptr) return 1;
  uint32_t equal = 0;
  uint32_t beginning = 0;
  CLI_VectorForEach<CmdTemplet>(*table, [&](const CmdTemplet* view_type) {
    const std::string_view name = view_type->name;
    // The entry that stands for every view type is no name to be typed, so it is neither counted
    // here nor offered by the help.
    if (name == kEveryViewType) return;
    if (name == word) ++equal;
    if (name.starts_with(word)) ++beginning;
  });
  return (equal != 0 ? equal : beginning) == 1 ? 0 : 1;
}

uint32_t CLI_CheckViewName(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  return CLI_CheckViewName(std::string_view(word));
}

uint32_t CLI_HelpViewName(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/,
                          CliVector** help) {
  const CliVector* table = command_line().view_types;
  if (table == nullptr) return 1;
  const std::string_view typed = word;
  uint32_t result = 0;
  CLI_VectorForEach<CmdTemplet>(*table, [&](const CmdTemplet* view_type) {
    const std::string_view name = view_type->name;
    if (name == kEveryViewType) return;
    // For a partial word the names serve as completions and get a filler description; the real
    // descriptions are built for a plain "?".
    if (typed != "?") {
      if (name.starts_with(typed) && CLI_AddHelpItem(name, "no use", "不使用", help) != 0) {
        // The walk goes on after a failure, so the remaining names are still offered, but the
        // result stays 1.
        result = 1;
      }
      return;
    }
    const ViewTypeText text = view_type_text(*view_type);
    if (CLI_AddHelpItem(name, text.english.c_str(), text.chinese.c_str(), help) != 0) result = 1;
  });
  return result;
}

uint32_t CLI_IsZero(uint32_t value) { return value == 0 ? 1 : 0; }

// Makes the terminated copy that a configuration function hands out; the block comes from
// VOS_Malloc_X and passes to the caller. The text is null both for empty lines and when memory is
// short, so the result tells them apart: 0 for nothing to show, 1 for the failure.
uint32_t CLI_MakeConfigLines(std::string_view lines, char*& text) {
  text = nullptr;
  if (lines.empty()) return 0;
  auto* copy = static_cast<char*>(VOS_Malloc_X(kCliMemConfigLine, lines.size() + 1));
  if (copy == nullptr) return 1;
  lines.copy(copy, lines.size());
  copy[lines.size()] = '\0';
  text = copy;
  return 0;
}

// Stops at the first row that is refused and returns that result; the rows before it stay
// registered.
uint32_t CLI_RegBuildRuns() {
  struct Row {
    std::string_view section_type;
    uint32_t module_id;
    CfmBuildRunFunc function;
  };
  static constexpr Row kRows[] = {
      {kSystemSection, kBuildRunSysname, CLI_BdnSysname},
      {kSystemSection, kBuildRunSuperPassword, CLI_BdnSuperPassword},
      {kSystemSection, kBuildRunParserCache, CLI_BdnParserCache},
      {kPostSystemSection, kBuildRunHeader, CLI_BdnHeader},
  };
  for (const Row& row : kRows) {
    const uint32_t result = CFM_RegBuildRun(row.section_type, row.module_id, row.function);
    if (result != 0) return result;
  }
  return 0;
}

}  // namespace yrn
