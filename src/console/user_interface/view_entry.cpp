// Entering the user-interface view for a range of lines, and the maximum number of telnet users.
// Runs in the executive task of the typing terminal; reads the line records and their sessions'
// owners (under the console mutex, through line_session) and no other state.

#include "console/user_interface/view_entry.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "console/cli/command_handler.h"
#include "console/cli/view_changes.h"
#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/terminal/output.h"
#include "console/user_interface/ranges.h"
#include "console/vty/line_types.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr uint32_t kOidTypeName = 0x1400101;
constexpr uint32_t kOidFirst = 0x1400102;
constexpr uint32_t kOidTypeAndNumber = 0x1400103;
constexpr uint32_t kOidLast = 0x1400104;

constexpr uint32_t kOidMaxVty = 0x1403001;
constexpr uint32_t kOidMaxVtyUndo = 0x1403002;
constexpr uint32_t kOidMaxVtyShow = 0x1403003;

constexpr size_t kTextParameterMax = 255;
constexpr uint32_t kMaxVtyLimit = kLineVtyCount;
constexpr uint32_t kRefused = 1;

struct Selection {
  std::string type_name;
  uint32_t first = 0;
  uint32_t last = 0;
  bool range = false;
};

// The selection as the records give it, or nullopt for a text too long to take (refused in the
// reply at that record).
std::optional<Selection> read_selection(const CommandRecords& records, CfgMsg* reply) {
  Selection selection;
  for (uint32_t at = 0; at < records.count(); ++at) {
    switch (records.oid(at)) {
      case kOidTypeName:
      case kOidTypeAndNumber: {
        const std::string text = records.text_at(at);
        if (!VOS_Assert_X(text.size() <= kTextParameterMax)) {
          CLI_RefuseRecord(reply, at);
          return std::nullopt;
        }
        if (records.oid(at) == kOidTypeName) {
          selection.type_name = text;
        } else {
          VOS_Assert_X(LINE_SplitTypeNumber(text.c_str(), selection.type_name, selection.first) ==
                       0);
          selection.last = selection.first;
        }
        break;
      }
      case kOidFirst:
        selection.first = selection.last = records.value_at(at);
        break;
      case kOidLast:
        selection.last = records.value_at(at);
        selection.range = true;
        break;
      default:
        VOS_Assert_X(false);
    }
  }
  return selection;
}

// Lines without hardware keep the view from being entered, except on the configuration file's
// terminal: what it replays for a port that is away becomes the line's pending text, given back
// when the port comes. A range that reaches past the table is refused there too.
bool may_enter(uint32_t terminal, uint32_t first, uint32_t last) {
  if (terminal == kCfgFileTerminal) {
    std::string absent;
    const LineCfgLock lock;
    if (LINE_ListAbsentLines(first, last, absent) == 0) return true;
  }
  return LINE_ReportAbsentLines(terminal, first, last) == 0;
}

std::string range_name(const std::string& type, const Selection& selection) {
  std::array<char, 64> name{};
  if (type.empty()) {
    if (selection.range) {
      std::snprintf(name.data(), name.size(), "ui%u-%u", selection.first, selection.last);
    } else {
      std::snprintf(name.data(), name.size(), "ui%u", selection.first);
    }
  } else if (selection.range) {
    std::snprintf(name.data(), name.size(), "ui-%s%u-%u", type.c_str(), selection.first,
                  selection.last);
  } else {
    std::snprintf(name.data(), name.size(), "ui-%s%u", type.c_str(), selection.first);
  }
  return name.data();
}

uint32_t enter_view(const CommandRecords& records, CfgMsg* reply) {
  const uint32_t terminal = records.terminal();
  const std::optional<Selection> selection = read_selection(records, reply);
  if (!selection) return kRefused;
  std::string type_name;
  uint32_t kind = kLineAbsolute;
  if (!selection->type_name.empty()) {
    const LineTypeRecord* type = LINE_FindType(selection->type_name.c_str());
    if (type == nullptr) return kRefused;
    type_name = type->szName;
    kind = type->ulKind;
  }
  const std::string name = range_name(type_name, *selection);
  VOS_Assert_X(name.size() <= kLineRangeNameMax);
  // The console's one line is absolute line 0 whatever number was typed.
  const auto absolute = [kind](uint32_t number) {
    if (kind == kLineAbsolute) return number;
    return kind == kLineCon ? 0U : LINE_GetAbsIndex(kind, number);
  };
  const uint32_t first = absolute(selection->first);
  const uint32_t last = selection->range ? absolute(selection->last) : kLineOneLine;
  if (!may_enter(terminal, first, last)) return 0U;
  VOS_Assert_X(CLI_EnterCmdModeWithName(terminal, "user-interface", name) == 0);
  return 0U;
}

std::string maximum_text(uint32_t terminal) {
  std::array<char, 64> english{};
  std::array<char, 64> chinese{};
  const uint32_t maximum = g_ulMaxVtyUser.load();
  std::snprintf(english.data(), english.size(), "\n\r Maximum of VTY user:%u ", maximum);
  std::snprintf(chinese.data(), chinese.size(), "\n\r VTY用户的最大数目：%u ", maximum);
  return CLI_InLanguage(terminal, english.data(), chinese.data());
}

uint32_t set_maximum(const CommandRecords& records, CfgMsg* reply) {
  const uint32_t terminal = records.terminal();
  uint32_t maximum = 0;
  for (uint32_t at = 0; at < records.count(); ++at) {
    switch (records.oid(at)) {
      case kOidMaxVty:
        maximum = records.value_at(at);
        break;
      case kOidMaxVtyUndo:
        if (records.value_at(at) == 1) maximum = kLineDefaultMaxVty;
        break;
      case kOidMaxVtyShow:
        EXEC_OutString(terminal, maximum_text(terminal));
        return 0U;
      default:
        VOS_Assert_X(false);
    }
  }
  // More than there are VTY lines would be a limit that no line can reach: refused as incorrect.
  const uint32_t check =
      VOS_Assert_X(maximum <= kMaxVtyLimit) ? LINE_CheckMaxVty(maximum) : kMaxVtyLineInUse;
  switch (check) {
    case kMaxVtyAllowed:
      g_ulMaxVtyUser = maximum;
      return 0U;
    case kMaxVtyTooManyUsers:
      EXEC_OutString(terminal,
                     CLI_InLanguage(terminal,
                                    "\r\n There is more VTY users than the configured number. "
                                    "This configuration will not take effect!",
                                    "\r\n 当前VTY用户多于配置的数目，此配置不会生效！"));
      return kRefused;
    default:
      EXEC_OutString(terminal,
                     CLI_InLanguage(terminal, "\r\n Configuration is incorrect.Please try again!",
                                    "\r\n 配置不正确，请重试！"));
      CLI_RefuseRecord(reply, kCfgWholeRequest);
      return kRefused;
  }
}

}  // namespace

uint32_t LINE_CfgUserInterface(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, enter_view);
}

uint32_t LINE_CfgMaxVty(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, set_maximum);
}

uint32_t LINE_CheckMaxVty(uint32_t maximum) {
  if (maximum < g_ulTelnetUserNum.load()) return kMaxVtyTooManyUsers;
  const Line* line = g_astLineType[kLineVty].first;
  for (uint32_t seen = 0; seen < kLineVtyCount; ++seen, line = line->pstNext) {
    if (line == nullptr) return kMaxVtyLineInUse;
    if (line->ulRelIndex >= maximum && line_session(line->ulLineIndex) != nullptr) {
      return kMaxVtyLineInUse;
    }
  }
  return kMaxVtyAllowed;
}

}  // namespace yrn
