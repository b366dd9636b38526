// The current configuration's displays and the configuration type's help. The displays take the
// walk of the build with a choice of types and sections, and page a copy of what one walk gathered,
// so that a reader who pauses sees one configuration and holds no other terminal meanwhile. Run in
// the task of the session that asked.

#include "console/config_file/displays.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "base/strings.h"
#include "console/cli/command_handler.h"
#include "console/cli/help.h"
#include "console/config_file/build_run.h"
#include "console/config_file/commands.h"
#include "console/config_file/current_config.h"
#include "console/config_file/sections.h"
#include "console/interface/displays.h"
#include "console/interface/name_parameters.h"
#include "console/terminal/output.h"
#include "console/terminal/paging.h"
#include "console/terminal/text_tables.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/iface/names.h"
#include "net/iface/types.h"
#include "os/global_section.h"
#include "os/kernel/wait_lists.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr size_t kCfgTextBuildFailed = 12;
constexpr uint32_t kDisplayFailed = 1;

// The longest option texts, terminating NUL included.
constexpr size_t kTypeWordSize = 33;
constexpr size_t kNumberSize = 28;
constexpr size_t kFullNameSize = 48;
constexpr size_t kCfgTypeSize = 80;
constexpr size_t kTextOptionSize = 257;
constexpr uint32_t kTypeWordMax = 80;

enum DisplayMode : uint32_t {
  kModeAll = 0,
  kModeInterface = 1,
  kModeController = 2,
  kModeConfiguration = 3,
};

// When a display has no copy to page.
constexpr ExecMsgRow kCopyTooLong = {
    1, "\r\nThe configuration to show reaches 524288 bytes, more than a display holds.",
    "\r\n要显示的配置达到524288字节，超出显示所能容纳的长度。",
    "\r\nThe configuration to show reaches 524288 bytes, more than a display holds."};
constexpr ExecMsgRow kCopyNoRoom = {2, "\r\nNo free memory to alloc.", "\r\n没有空闲内存可分配。",
                                    "\r\nNo free memory to alloc."};

// The walk's result as the display gives it, said to the terminal when there was nothing to page.
uint32_t shown(uint32_t terminal, uint32_t result) {
  switch (result) {
    case kCfgTextTooLong:
      EXEC_OutText(terminal, &kCopyTooLong);
      return kDisplayFailed;
    case kCfgCopyNoRoom:
      EXEC_OutText(terminal, &kCopyNoRoom);
      return kDisplayFailed;
    case kCfgOutputStopped:
      return 0;
    default:
      return result;
  }
}

// The failure text of a build-run function in the terminal's language, to its terminal.
void tell_failure(uint32_t terminal, std::string_view section, CfmBuildRunFunc function) {
  const char* format = EXEC_GetTextTables(terminal)[kExecCfgFileTexts][kCfgTextBuildFailed];
  EXEC_OutString(terminal, cfm_build_failure_text(format, section, function));
}

// Through the filter of "display current-configuration": begin, include or exclude, or a file.
class FilteredOutput final : public CfgOutput {
 public:
  FilteredOutput(uint32_t terminal, std::string pattern, uint32_t filter_kind, std::string file)
      : terminal_(terminal),
        pattern_(std::move(pattern)),
        filter_kind_(filter_kind),
        file_(std::move(file)) {}

  uint32_t separator() override { return text(kSectionSeparator); }
  uint32_t text(std::string_view piece) override {
    const uint32_t result = EXEC_OutStringFilter(terminal_, piece, screen_length_, pattern_,
                                                 filter_kind_, more_text_, more_kind_, file_);
    return result == kExecGoOn ? 0 : kCfgOutputStopped;
  }
  void failed(std::string_view section, CfmBuildRunFunc function) override {
    tell_failure(terminal_, section, function);
  }

 private:
  uint32_t terminal_;
  std::string pattern_;
  uint32_t filter_kind_;
  std::string file_;
  uint32_t screen_length_ = kExecNewDisplay;
  std::array<char, kExecMoreTextSize> more_text_{};
  uint32_t more_kind_ = kExecFilterNone;
};

// Through the terminal's display output, which is never stopped.
class LogOutput final : public CfgOutput {
 public:
  explicit LogOutput(uint32_t terminal) : terminal_(terminal) {}

  uint32_t separator() override { return text(kSectionSeparator); }
  uint32_t text(std::string_view piece) override {
    return EXEC_OutStringToLog(terminal_, piece) == 0 ? 0 : kDisplayFailed;
  }
  void failed(std::string_view section, CfmBuildRunFunc function) override {
    tell_failure(terminal_, section, function);
  }

 private:
  uint32_t terminal_;
};

// A text option up to its NUL; nullopt when it does not stay below its size.
std::optional<std::string> option_text(const CommandRecords& records, uint32_t index, size_t size) {
  std::string text = records.text_at(index);
  if (const size_t end = text.find('\0'); end != std::string::npos) text.resize(end);
  if (text.size() >= size) return std::nullopt;
  return text;
}

struct CurrentCfgOptions {
  uint32_t mode = kModeAll;
  std::string type_word;
  std::string number;
  std::string full_name;
  std::string cfg_type;
  std::string file;
  uint32_t filter_kind = kExecFilterNone;
  std::string pattern;
};

std::optional<CurrentCfgOptions> read_options(const CommandRecords& records) {
  CurrentCfgOptions options;
  for (uint32_t index = 0; index < records.count(); ++index) {
    std::string* text = nullptr;
    size_t size = 0;
    switch (records.oid(index)) {
      case kCfmOidInterface:
        options.mode = kModeInterface;
        break;
      case kCfmOidController:
        options.mode = kModeController;
        break;
      case kCfmOidConfiguration:
        options.mode = kModeConfiguration;
        break;
      case kCfmOidIfType:
      case kCfmOidControllerType:
        text = &options.type_word;
        size = kTypeWordSize;
        break;
      case kCfmOidIfNumber:
      case kCfmOidControllerNumber:
        text = &options.number;
        size = kNumberSize;
        break;
      case kCfmOidIfName:
      case kCfmOidControllerName:
        text = &options.full_name;
        size = kFullNameSize;
        break;
      case kCfmOidCfgType:
        text = &options.cfg_type;
        size = kCfgTypeSize;
        break;
      case kCfmOidOutputFile:
        text = &options.file;
        size = kTextOptionSize;
        break;
      case kCfmOidFilterKind:
        options.filter_kind = records.value_at(index);
        break;
      case kCfmOidFilterPattern:
        text = &options.pattern;
        size = kTextOptionSize;
        break;
      default:
        break;
    }
    if (text == nullptr) continue;
    std::optional<std::string> read = option_text(records, index, size);
    if (!read) return std::nullopt;
    *text = std::move(*read);
  }
  return options;
}

bool shown_in_mode(const CfmSectionType& type, uint32_t mode) {
  switch (mode) {
    case kModeInterface:
      return cfm_interface_kind(type) == kIfTypeInterface;
    case kModeController:
      return cfm_interface_kind(type) == kIfTypeController;
    case kModeConfiguration:
      return cfm_interface_kind(type) == 0;
    default:
      return true;
  }
}

// A typed type word or name as the mode's parameter type expands it ("eth0/1" to
// "Ethernet0/1"); as typed when it does not expand.
std::string normalised(uint32_t mode, IfParaOp op, const std::string& typed) {
  if (typed.empty()) return typed;
  std::array<char, kFullNameSize> out{};
  IfParaCall call{{}, typed, &out};
  const uint32_t result =
      mode == kModeController ? IFC_ControllerParaType(op, call) : IFC_IfNameParaType(op, call);
  return result == 0 && out[0] != '\0' ? std::string(out.data()) : typed;
}

// The name of the interface that the name denotes, as the interface has it; as given when there
// is none.
std::string own_name_of(const std::string& name) {
  const GlobalSection hold;
  const IFNET_S* ifnet = IF_GetIfByName(name);
  return ifnet != nullptr ? std::string(ifnet->if_szIfName.data()) : name;
}

// The choice of "display current-configuration": the one type that the options select, if they
// select one, in the mode's kind, and with a full name that section alone.
CfgWalkChoice current_cfg_choice(CurrentCfgOptions& options) {
  const uint32_t mode = options.mode;
  if (mode == kModeInterface || mode == kModeController) {
    options.type_word = normalised(mode, kIfParaExpandTypeWord, options.type_word);
    options.full_name = normalised(mode, kIfParaExpandName, options.full_name);
  }
  if (!options.type_word.empty() && !options.number.empty()) {
    options.full_name = options.type_word;
    options.full_name += options.number;
  }
  if (!options.full_name.empty()) options.full_name = own_name_of(options.full_name);
  std::string type_word = options.type_word;
  if (!options.full_name.empty()) {
    std::array<char, kTypeWordMax + 1> word{};
    uint32_t length = 0;
    std::string_view name = options.full_name;
    IF_GetIfTypeWord(name, word, kTypeWordMax, length);
    type_word.assign(word.data(), length);
  }
  std::optional<int32_t> selected;
  if (!options.cfg_type.empty()) {
    selected = CFM_FindCfgType(options.cfg_type, true);
  } else if (!type_word.empty()) {
    selected = CFM_FindCfgType(type_word, false);
  }
  const CfmSectionType* chosen = nullptr;
  if (selected && *selected != kNoCfgType) {
    chosen = CFM_GetSectionType(static_cast<uint32_t>(*selected));
  }
  CfgWalkChoice choice;
  choice.post_system = CfgWalkChoice::kShortTexts;
  choice.paced = true;
  choice.type = [mode, selected, chosen](const CfmSectionType& type) {
    if (selected && &type != chosen) return false;
    return shown_in_mode(type, mode);
  };
  if (!options.full_name.empty()) {
    choice.section = [name = options.full_name](std::string_view section) {
      return compare_case_blind(section, name) == 0;
    };
  }
  return choice;
}

bool name_prefix_of(const CfmSectionType& type, std::string_view text) {
  return starts_case_blind(text, type.name.data());
}

// "display this": the view's own part. From an Ima-group view the ATM types; from the system view
// the system and post-system sections; from any other view its own section.
CfgWalkChoice this_view_choice(const std::string& view) {
  CfgWalkChoice choice;
  choice.post_system = CfgWalkChoice::kSecondToLastRow;
  if (view.empty()) return choice;
  if (starts_case_blind(view, "Ima-group")) {
    choice.type = [](const CfmSectionType& type) { return name_prefix_of(type, "atm"); };
  } else if (starts_case_blind(view, "system")) {
    choice.type = [](const CfmSectionType& type) {
      return name_prefix_of(type, "system") || name_prefix_of(type, "post-system");
    };
    choice.section = [](std::string_view section) {
      return compare_case_blind(section, "system") == 0 ||
             compare_case_blind(section, "post-system") == 0;
    };
  } else {
    choice.type = [view](const CfmSectionType& type) { return name_prefix_of(type, view); };
    choice.section = [view](std::string_view section) {
      return compare_case_blind(section, view) == 0;
    };
  }
  return choice;
}

// --- Section details ---

// One section as the dump shows it, gathered inside the global section.
struct SectionDump {
  std::string name;
  uint32_t state;
  std::vector<CfmBuildRun> rows;
  std::vector<std::optional<std::string>> stored;  // by row; nullopt for an empty slot
};

SectionDump gather(const CfmSectionType& type, const CfmSection& section) {
  SectionDump dump{section.name.data(), section.state, {}, {}};
  for (uint32_t row = 0; row < type.build_runs->used; ++row) {
    const CfmBuildRun* build_run = build_run_at(type, row);
    dump.rows.push_back(build_run ? *build_run : CfmBuildRun{0, nullptr});
    const char* text =
        row < section.module_texts.allocated ? section.module_texts.slots[row] : nullptr;
    dump.stored.push_back(text ? std::optional<std::string>(text) : std::nullopt);
  }
  return dump;
}

std::string live_text(const CfmBuildRun& row, std::string_view section) {
  if (row.function == nullptr) return {};
  char* text = nullptr;
  const uint32_t result = row.function(section, text);
  std::string copy = result == 0 && text != nullptr ? std::string(text) : std::string();
  if (text != nullptr) VOS_Free_X(text);
  return copy;
}

void dump_section(std::string& text, const SectionDump& dump) {
  text += "\r\n\r\nSection ";
  text += dump.name;
  text += dump.state == kSectionInvisible ? " is Invisible" : " is visible";
  bool separated = false;
  for (size_t row = 0; row < dump.rows.size(); ++row) {
    char line[64];
    std::snprintf(line, sizeof line, "\r\nBuildRun ID :%x,Index : %d", dump.rows[row].module_id,
                  static_cast<int>(row));
    text += line;
    std::string shown;
    if (dump.state == kSectionLive) {
      shown = live_text(dump.rows[row], dump.name);
    } else if (!dump.stored[row]) {
      text += "\r\nNULL";
      continue;
    } else {
      shown = *dump.stored[row];
    }
    if (shown.empty()) continue;
    if (!separated) {
      separated = true;
      text += kSectionSeparator;
    }
    text += shown;
  }
}

}  // namespace

uint32_t CFM_DisplayCurrentCfg(const CfgMsg* request) {
  const CommandRecords records(request);
  std::optional<CurrentCfgOptions> options = read_options(records);
  if (!options) return kDisplayFailed;
  const CfgWalkChoice choice = current_cfg_choice(*options);
  FilteredOutput output(records.terminal(), options->pattern, options->filter_kind, options->file);
  return shown(records.terminal(), cfm_write_configuration(output, choice));
}

uint32_t CFM_DisplayThisCfg(const CfgMsg* request) {
  const CommandRecords records(request);
  std::string view = records.text(kCfmOidViewName).value_or("");
  if (const size_t end = view.find('\0'); end != std::string::npos) view.resize(end);
  LogOutput output(records.terminal());
  return shown(records.terminal(), cfm_write_configuration(output, this_view_choice(view)));
}

uint32_t CFM_DisplayThisIf(const CfgMsg* request) {
  const CommandRecords records(request);
  const std::optional<uint32_t> index = records.find(kCfmOidIfIndex);
  if (!index) return kDisplayFailed;
  // The interface and controller displays are the interface code's.
  return IFC_ShowThisInterface(records.value_at(*index), records.terminal()) == 0 ? 0
                                                                                  : kDisplayFailed;
}

// The dump is gathered whole before it is written, so that it shows the sections of one walk
// and holds no section's live functions back while the terminal waits for its reader.
uint32_t CFM_DisplaySectionDetails(uint32_t terminal) {
  std::string text = "\r\nNote:This Command and Display just for Deubug,Test not supported\r\n";
  uint32_t cursor = 0;
  if (VOS_WaitListReg(kSectionWaitList, cursor, cfm_next_section) != 0) {
    EXEC_OutStringToLog(terminal, text);
    return kDisplayFailed;
  }
  for (uint32_t index = 0; index < CFM_SectionTypeSlots(); ++index) {
    const CfmSectionType* type = CFM_GetSectionType(index);
    if (type == nullptr) continue;
    {
      const GlobalSection hold;
      const auto first = reinterpret_cast<uintptr_t>(CFM_GetFirstSection(*type));
      VOS_WaitListSet(cursor, first, first);
    }
    for (;;) {
      SectionDump dump;
      {
        const GlobalSection hold;
        uintptr_t item = 0;
        if (VOS_WaitListGet(cursor, item) != 0 || item == 0) break;
        auto& section = *reinterpret_cast<CfmSection*>(item);
        dump = gather(*type, section);
        CfmSection* next = nullptr;
        const auto following = reinterpret_cast<uintptr_t>(CFM_GetNextSection(section, next));
        VOS_WaitListSet(cursor, following, following);
      }
      dump_section(text, dump);
    }
  }
  VOS_WaitListUnReg(cursor);
  text += kConfigEnd;
  return EXEC_OutStringToLog(terminal, text);
}

std::vector<const char*> cfm_display_chinese_texts() {
  return {kCopyTooLong.chinese, kCopyNoRoom.chinese};
}

uint32_t CFM_CfgTypeHelp(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/,
                         CliVector** help) {
  if (word == nullptr || help == nullptr) return 1;
  const std::string_view typed = word;
  const bool all = typed == "?";
  for (uint32_t index = 0; index < CFM_SectionTypeSlots(); ++index) {
    const CfmSectionType* type = CFM_GetSectionType(index);
    if (type == nullptr) continue;
    const std::string_view name = type->name.data();
    if (name.empty() || (!all && !starts_case_blind(name, typed))) continue;
    if (CFM_IsCfgTypeEmpty(index) != 0) continue;
    std::string shown(name);
    shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
    std::string english = shown;
    english += kCfgTypeHelpEnglish;
    std::string chinese = shown;
    chinese += kCfgTypeHelpChinese;
    if (CLI_AddHelpItem(name, english.c_str(), chinese.c_str(), help) != 0) return 1;
  }
  return 0;
}

}  // namespace yrn
