// The hotkey table, its commands and its display. The commands run in the task of the terminal
// that typed them; the look-up runs in every executive's task. Only the table's mutex is taken,
// and never across output.

#include "console/terminal/hotkeys.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/strings.h"
#include "console/cli/builtin_texts.h"
#include "console/cli/command_handler.h"
#include "console/cli/element_vectors.h"
#include "console/cli/elements.h"
#include "console/cli/help.h"
#include "console/cli/templates.h"
#include "console/plane/registry.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/session.h"
#include "host/immortal.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr uint32_t kUnknownCommand = 5;
constexpr uint32_t kCommandDisplay = 1;
constexpr uint32_t kCommandSet = 2;
constexpr uint32_t kDisplayLevel = 1;
constexpr uint32_t kSetLevel = 2;
constexpr size_t kFoldWidth = 71;

struct HotkeyDefault {
  uint8_t key;
  const char* name;
  const char* command;
};

constexpr HotkeyDefault kDefaults[kHotkeyCount] = {
    {7, "CTRL_G", "display current-configuration"},
    {12, "CTRL_L", "display ip routing-table"},
    {15, "CTRL_O", "undo debug all"},
    {20, "CTRL_T", ""},
    {21, "CTRL_U", ""},
};

enum HelpRow : uint32_t {
  kHelpDisplayHotkey = 5,
  kHelpDisplayClipboard = 6,
  kHelpHotkey = 7,
  kHelpName = 8,
  kHelpCommand = 9,
};

constexpr CliMessageRow kHelpTexts[] = {
    {0, " Specify a command for hotkey \"CTRL+G\" ", " 为热键\"CTRL+G\"指定命令 ", ""},
    {1, " Specify a command for hotkey \"CTRL+L\" ", " 为热键\"CTRL+L\"指定命令 ", ""},
    {2, " Specify a command for hotkey \"CTRL+O\" ", " 为热键\"CTRL+O\"指定命令 ", ""},
    {3, " Specify a command for hotkey \"CTRL+T\" ", " 为热键\"CTRL+T\"指定命令 ", ""},
    {4, " Specify a command for hotkey \"CTRL+U\" ", " 为热键\"CTRL+U\"指定命令 ", ""},
    {5, " Hotkey status and configuration information ", " 热键状态和配置信息 ", ""},
    {6, " Clipboard status and configuration information ", " 剪贴板状态和配置信息 ", ""},
    {7, " Specify hotkey configuration information ", " 指定热键配置信息 ", ""},
    {8, " Specify the name of hotkey ", " 指定热键的名称 ", ""},
    {9, " The command to be execute when hotkey pressed ", " 按下热键时执行的命令 ", ""},
    {10, " ", " ", " "},
};

enum DisplayRow : uint32_t {
  kRowHotkeyHead = 0,
  kRowClipboardHead = 1,
  kRowDefined = 2,
  kRowUndefined = 3,
  kRowSystem = 4,
  kRowCommandHead = 5,
  kRowFunctionHead = 6,
  kRowFirstFunction = 7,
};

constexpr size_t kSystemKeyCount = 24;

constexpr ExecMsgRow kDisplayTexts[] = {
    {0, "\r\n----------------- HOTKEY -----------------\r\n",
     "\r\n----------------- 热键 -----------------\r\n", nullptr},
    {1, "\r\n---------------- CLIPBOARD-----------------\r\n",
     "\r\n---------------- 剪贴板-----------------\r\n", nullptr},
    {2, "\r\n            =Defined hotkeys=", "\r\n            =已定义的热键=", nullptr},
    {3, "\r\n           =Undefined hotkeys=", "\r\n           =未定义的热键=", nullptr},
    {4, "\r\n            =System hotkeys=", "\r\n            =系统热键=", nullptr},
    {5, "\r\nHotkeys\tCommand \r\n", "\r\n热键\t命令 \r\n", nullptr},
    {6, "\r\nHotkeys\tFunction\r\n", "\r\n热键\t功能\r\n", nullptr},
    {7, "\tMove the cursor to the beginning of the current line.\r\n",
     "\t将光标移到当前行的开头。\r\n", nullptr},
    {8, "\tMove the cursor one character left.\r\n", "\t将光标左移一个字符。\r\n", nullptr},
    {9, "\tStop current command function.\r\n", "\t停止当前命令的执行。\r\n", nullptr},
    {10, "\tErase current character.\r\n", "\t删除当前字符。\r\n", nullptr},
    {11, "\tMove the cursor to the end of the current line.\r\n", "\t将光标移到当前行的末尾。\r\n",
     nullptr},
    {12, "\tMove the cursor one character right.\r\n", "\t将光标右移一个字符。\r\n", nullptr},
    {13, "\tErase the character left of the cursor.\r\n", "\t删除光标左边的字符。\r\n", nullptr},
    {14, "\tKill outgoing connection.\r\n", "\t断开呼出的连接。\r\n", nullptr},
    {15, "\tDisplay the next command from the history buffer.\r\n",
     "\t显示历史缓冲区中的下一条命令。\r\n", nullptr},
    {16, "\tDisplay the previous command from the history buffer.\r\n",
     "\t显示历史缓冲区中的上一条命令。\r\n", nullptr},
    {17, "\tRedisplay the current line.\r\n", "\t重新显示当前行。\r\n", nullptr},
    {18, "\tPaste text from the clipboard.\r\n", "\t粘贴剪贴板中的文本。\r\n", nullptr},
    {19, "\tDelete the word left of the cursor.\r\n", "\t删除光标左边的单词。\r\n", nullptr},
    {20, "\tDelete all characters up to the cursor.\r\n", "\t删除光标之前的所有字符。\r\n",
     nullptr},
    {21, "\tDelete all characters after the cursor.\r\n", "\t删除光标之后的所有字符。\r\n",
     nullptr},
    {22, "\tReturn to the user view.\r\n", "\t返回用户视图。\r\n", nullptr},
    {23, "\tKill incoming connection or redirect connection.\r\n",
     "\t断开呼入的连接或重定向连接。\r\n", nullptr},
    {24, "\tMove the cursor one word back.\r\n", "\t将光标后退一个单词。\r\n", nullptr},
    {25, "\tDelete remainder of word.\r\n", "\t删除单词的剩余部分。\r\n", nullptr},
    {26, "\tMove the cursor forward one word.\r\n", "\t将光标前进一个单词。\r\n", nullptr},
    {27, "\tMove the cursor down a line.\r\n", "\t将光标下移一行。\r\n", nullptr},
    {28, "\tMove the cursor up a line.\r\n", "\t将光标上移一行。\r\n", nullptr},
    {29, "\tSpecify the beginning of clipboard.\r\n", "\t指定剪贴板的开始位置。\r\n", nullptr},
    {30, "\tSpecify the end of clipboard.\r\n", "\t指定剪贴板的结束位置。\r\n", nullptr},
    {31, " ", " ", " "},
};

constexpr const char* kSystemKeys[kSystemKeyCount] = {
    "CTRL_A", "CTRL_B", "CTRL_C", "CTRL_D", "CTRL_E", "CTRL_F", "CTRL_H", "CTRL_K",
    "CTRL_N", "CTRL_P", "CTRL_R", "CTRL_V", "CTRL_W", "CTRL_X", "CTRL_Y", "CTRL_Z",
    "CTRL_]", "ESC_B",  "ESC_D",  "ESC_F",  "ESC_N",  "ESC_P",  "ESC_<",  "ESC_>",
};

struct HotkeyTable {
  std::mutex mutex;
  std::array<Hotkey, kHotkeyCount> keys{};
};

Immortal<HotkeyTable> g_astHotkey;

// Texts shorter than the field, as every caller checks.
template <size_t N>
void put_text(char (&field)[N], std::string_view text) {
  field[text.copy(field, N - 1)] = '\0';
}

bool equal_case_blind(std::string_view a, std::string_view b) {
  return compare_case_blind(a, b) == 0;
}

// A command with "\r\n\t" between its rows of 71 characters.
std::string folded(std::string_view command) {
  std::string text;
  for (size_t at = 0; at < command.size(); at += kFoldWidth) {
    if (at != 0) text += "\r\n\t";
    text += command.substr(at, kFoldWidth);
  }
  return text;
}

CliHelpTable common() { return cli_common_texts(); }

uint32_t define_keyword(std::string_view text, uint32_t oid, CliHelpTable table, uint32_t row,
                        CliVector& elements) {
  return CLI_DefineCmdElement(text, oid, kCliNone, kCliNone, nullptr, nullptr, kCliNone, kCliNone,
                              kCliNone, table, row, elements);
}

uint32_t HOTKEY_RegisterDisplayCmds() {
  CmdElementVectors vectors;
  if (!vectors.made()) return kCliRefused;
  CliVector& elements = vectors.elements();
  uint32_t result = define_keyword("display", kCliNone, common(), kCommonDisplay, elements);
  result |= define_keyword("hotkey", kOidHotkeyDisplay, kHelpTexts, kHelpDisplayHotkey, elements);
  result |= define_keyword("clipboard", kOidClipboardDisplay, kHelpTexts, kHelpDisplayClipboard,
                           elements);
  if (result != kCliOk) return result;
  return CLI_InstallCmd("cli_8f", "  $1 { $2 | $3 } ", kDisplayLevel, elements, nullptr, nullptr, 0,
                        0);
}

uint32_t HOTKEY_RegisterSetCmds() {
  CmdElementVectors vectors;
  if (!vectors.made()) return kCliRefused;
  CliVector& elements = vectors.elements();
  uint32_t result = define_keyword("hotkey", kCliNone, kHelpTexts, kHelpHotkey, elements);
  result |= CLI_DefineCmdElement("STRING<1-16>", kOidHotkeyName, kCliNone, kCliNone,
                                 HOTKEY_CheckName, HOTKEY_HelpNames, kCliNone, kCliNone, kCliNone,
                                 kHelpTexts, kHelpName, elements);
  result |= define_keyword("TEXT", kOidHotkeyCommand, kHelpTexts, kHelpCommand, elements);
  result |= define_keyword("undo", kCliNone, common(), kCommonUndo, elements);
  result |= CLI_DefineExtendCmdElement(kExtendValue, kOidHotkeyUndo, vectors.extended(),
                                       kCmdSendAlways, "", "", 1, 1);
  if (result != kCliOk || CLI_InstallCmd("system", " $1 $2 $3 ", kSetLevel, elements, nullptr,
                                         nullptr, 0, 0) != kCliOk) {
    return kCliRefused;
  }
  // Only the undo form carries the flag that empties the command.
  if (CLI_InstallCmd("system", " $4 $1 $2 ", kSetLevel, elements, &vectors.extended(), nullptr, 0,
                     0) != kCliOk) {
    return kCliRefused;
  }
  vectors.keep_extended();
  return kCliOk;
}

uint32_t HOTKEY_CfgDisplay(const CommandRecords& records) {
  records.report_strays({kOidHotkeyDisplay, kOidClipboardDisplay});
  for (uint32_t index = 0; index < records.count(); ++index) {
    if (records.oid(index) == kOidHotkeyDisplay) HOTKEY_ShowHotkeys(records.terminal());
    if (records.oid(index) == kOidClipboardDisplay) HOTKEY_ShowClipboard(records.terminal());
  }
  return 0U;
}

uint32_t HOTKEY_CfgSet(const CommandRecords& records, CfgMsg* reply) {
  records.report_strays({kOidHotkeyName, kOidHotkeyCommand, kOidHotkeyUndo});
  std::string name;
  std::string command;
  for (uint32_t index = 0; index < records.count(); ++index) {
    const uint32_t oid = records.oid(index);
    if (oid == kOidHotkeyUndo) {
      command.clear();
      continue;
    }
    if (oid != kOidHotkeyName && oid != kOidHotkeyCommand) continue;
    std::string value = records.text_at(index);
    const size_t size = oid == kOidHotkeyName ? kHotkeyNameSize : kHotkeyCommandSize;
    // An overlong value refuses the command: taken as empty it would undo the hotkey.
    if (!VOS_Assert_X(value.size() < size)) {
      CLI_RefuseRecord(reply, index);
      return kCliCommandFailed;
    }
    (oid == kOidHotkeyName ? name : command) = std::move(value);
  }
  return HOTKEY_Set(records.terminal(), name.c_str(), command.c_str());
}

}  // namespace

std::span<const CliMessageRow> hotkey_help_texts() { return kHelpTexts; }
std::span<const ExecMsgRow> hotkey_display_texts() { return kDisplayTexts; }

uint32_t HOTKEY_Init() {
  HotkeyTable& table = *g_astHotkey;
  const std::lock_guard lock(table.mutex);
  for (size_t i = 0; i < kHotkeyCount; ++i) {
    Hotkey& hotkey = table.keys[i];
    hotkey.key = kDefaults[i].key;
    put_text(hotkey.name, kDefaults[i].name);
    put_text(hotkey.command, kDefaults[i].command);
  }
  return 0;
}

void HOTKEY_RegisterCmds() {
  const bool registered = CFG_RegModule(kHotkeyModuleId, 0, 0, 0, HOTKEY_CfgMsgProc) == 0;
  if (!VOS_Assert_X(registered)) return;
  VOS_Assert_X(HOTKEY_RegisterDisplayCmds() == kCliOk);
  VOS_Assert_X(HOTKEY_RegisterSetCmds() == kCliOk);
}

std::optional<std::string> HOTKEY_CommandOf(uint8_t key) {
  HotkeyTable& table = *g_astHotkey;
  const std::lock_guard lock(table.mutex);
  for (const Hotkey& hotkey : table.keys) {
    if (hotkey.key == key && hotkey.command[0] != '\0') return std::string(hotkey.command);
  }
  return std::nullopt;
}

std::array<Hotkey, kHotkeyCount> HOTKEY_Table() {
  HotkeyTable& table = *g_astHotkey;
  const std::lock_guard lock(table.mutex);
  return table.keys;
}

uint32_t HOTKEY_CfgMsgProc(CfgMsg* request, CfgMsg*& reply) {
  switch ((CFG_GetLastParaOID(request) >> 8) & 0xFF) {
    case kCommandDisplay:
      return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
        return HOTKEY_CfgDisplay(records);
      });
    case kCommandSet:
      return CLI_HandleCommand(request, reply, HOTKEY_CfgSet);
    default:
      CFG_SetMsgError(request, kUnknownCommand, kCfgWholeRequest);
      reply = request;
      return 0;
  }
}

uint32_t HOTKEY_CheckName(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  if (word == nullptr) return 1;
  for (const HotkeyDefault& hotkey : kDefaults) {
    if (equal_case_blind(word, hotkey.name)) return 0;
  }
  return 1;
}

uint32_t HOTKEY_HelpNames(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/,
                          CliVector** help) {
  const std::string_view typed = word == nullptr ? "" : word;
  const bool all = typed == "?";
  for (uint32_t row = 0; row < kHotkeyCount; ++row) {
    if (all || starts_case_blind(kDefaults[row].name, typed)) {
      CLI_AddHelpItemById(kDefaults[row].name, kHelpTexts, row, help);
    }
  }
  return all ? 0 : 1;
}

uint32_t HOTKEY_Set(uint32_t /*terminal*/, const char* name, const char* command) {
  if (name == nullptr || command == nullptr) return 1;
  const std::string_view wanted = command;
  if (wanted.size() >= kHotkeyCommandSize) return 1;
  HotkeyTable& table = *g_astHotkey;
  const std::lock_guard lock(table.mutex);
  for (size_t i = 0; i < kHotkeyCount; ++i) {
    Hotkey& hotkey = table.keys[i];
    const bool named = equal_case_blind(name, hotkey.name);
    if (!wanted.empty()) {
      if (named) put_text(hotkey.command, wanted);
    } else if (named || name[0] == '\0') {
      put_text(hotkey.command, kDefaults[i].command);  // empty for CTRL_T and CTRL_U
    }
  }
  return 0;
}

void HOTKEY_ShowHotkeys(uint32_t terminal) {
  const std::array<Hotkey, kHotkeyCount> keys = HOTKEY_Table();
  std::string defined;
  std::string undefined;
  for (const Hotkey& hotkey : keys) {
    if (hotkey.command[0] == '\0') {
      undefined.append(hotkey.name).append("\tNULL\r\n");
    } else {
      defined.append(hotkey.name).append("\t").append(folded(hotkey.command)).append("\r\n");
    }
  }
  std::string system;
  for (size_t i = 0; i < kSystemKeyCount; ++i) {
    system.append(kSystemKeys[i])
        .append(EXEC_GetText(terminal, &kDisplayTexts[kRowFirstFunction + i]));
  }
  const auto block = [terminal](std::initializer_list<DisplayRow> rows, const std::string& text) {
    for (const DisplayRow row : rows) EXEC_OutTextToLog(terminal, &kDisplayTexts[row]);
    if (VOS_Assert_X(text.size() < kHotkeyTextLimit)) EXEC_OutStringToLog(terminal, text);
  };
  block({kRowHotkeyHead, kRowDefined, kRowCommandHead}, defined);
  block({kRowUndefined, kRowCommandHead}, undefined);
  block({kRowSystem, kRowFunctionHead}, system);
}

void HOTKEY_ShowClipboard(uint32_t terminal) {
  const std::shared_ptr<ExecSession> session = line_session(terminal);
  if (!session) return;
  const std::string clipboard(session->szClipboard,
                              strnlen(session->szClipboard, sizeof session->szClipboard));
  if (clipboard.empty()) return;
  EXEC_OutText(terminal, &kDisplayTexts[kRowClipboardHead]);
  EXEC_OutString(terminal, clipboard);
}

uint32_t HOTKEY_BuildRun(std::string_view section, char*& text) {
  text = nullptr;
  if (section != "system") return 0;
  const std::array<Hotkey, kHotkeyCount> keys = HOTKEY_Table();
  std::string lines;
  for (size_t i = 0; i < kHotkeyCount; ++i) {
    const bool has_default = kDefaults[i].command[0] != '\0';
    const bool written = has_default ? !equal_case_blind(keys[i].command, kDefaults[i].command)
                                     : keys[i].command[0] != '\0';
    if (written) {
      lines.append("\r\n hotkey ").append(kDefaults[i].name).append(" ").append(keys[i].command);
    }
  }
  if (lines.size() >= kHotkeyTextLimit) return 1;
  if (lines.empty()) return 0;
  auto* copy = static_cast<char*>(VOS_Malloc_X(kHotkeyMemBuildRun, lines.size() + 1));
  if (copy == nullptr) return 1;
  std::memcpy(copy, lines.c_str(), lines.size() + 1);
  text = copy;
  return 0;
}

}  // namespace yrn
