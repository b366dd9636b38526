// The line-type registry and the callbacks of the line-naming parameters. The registry is filled
// once, when the line table is built and before the first command is matched; the callbacks run in
// the matcher's task and only read it and the VTY limit.

#include "console/vty/line_types.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

#include "base/strings.h"
#include "console/cli/help.h"
#include "console/cli/match_context.h"
#include "console/terminal/lines.h"
#include "console/terminal/text_tables.h"
#include "console/vty/server.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

struct TypeRegistry {
  CliVector* types = nullptr;
  uint32_t total = 0;
};
TypeRegistry g_registry;

struct KnownType {
  const char* name;
  const char* english;
  const char* chinese;  // UTF-8
  LineHelpRow help;
};
// By kind.
constexpr KnownType kKnownTypes[] = {
    {"console", "Primary terminal line", "主终端线路", kLineHelpConsole},
    {"tty", "Async tty terminal ", "异步TTY终端线路", kLineHelpTty},
    {"aux", "Aux terminal ", "AUX端口终端线路", kLineHelpAux},
    {"vty", "Virtual terminal ", "虚拟终端线路", kLineHelpVty},
};

constexpr std::array<CliMessageRow, kLineHelpRows> make_help_table() {
  std::array<CliMessageRow, kLineHelpRows> rows{};
  for (uint32_t i = 0; i < kLineHelpRows; ++i) rows[i] = {i, "", "", " "};
  rows[kLineHelpPassword] = {kLineHelpPassword, " Plain text/cipher text password",
                             " 明文/密文口令", " "};
  rows[kLineHelpConsole] = {kLineHelpConsole, " Primary user terminal interface", " 主用户终端界面",
                            " "};
  rows[kLineHelpAux] = {kLineHelpAux, " Aux user terminal interface ", " AUX用户终端界面 ", " "};
  rows[91] = {91, " Sync serial user terminal interface ", " 同步串口用户终端界面 ", " "};
  rows[kLineHelpTty] = {kLineHelpTty, " Async serial user terminal interface ",
                        " 异步串口用户终端界面 ", " "};
  rows[kLineHelpVty] = {kLineHelpVty, " Virtual user terminal interface ", " 虚拟用户终端界面 ",
                        " "};
  rows[kLineHelpFirstNumber] = {kLineHelpFirstNumber,
                                " First user terminal interface number to be configured",
                                " 要配置的第一个用户终端界面编号", " "};
  rows[kLineHelpOneNumber] = {kLineHelpOneNumber,
                              " Select one user terminal interface to configure ",
                              " 选择一个要配置的用户终端界面 ", " "};
  rows[kLineHelpLastNumber] = {kLineHelpLastNumber,
                               " Last user terminal interface number to be configured",
                               " 要配置的最后一个用户终端界面编号", " "};
  rows[kLineHelpSpeed] = {kLineHelpSpeed,
                          " Only async serial user terminal interface can be configured",
                          " 只能配置异步串口用户终端界面", " "};
  rows[kLineHelpAutoPlain] = {kLineHelpAutoPlain, " Display the current password with plain text",
                              " 以明文显示当前口令", " "};
  rows[kLineHelpAutoCipher] = {kLineHelpAutoCipher,
                               " Display the current password with cipher text",
                               " 以密文显示当前口令", " "};
  rows[kLineHelpAutoText] = {kLineHelpAutoText, " Plain text password", " 明文口令", " "};
  rows[kLineHelpCr] = {kLineHelpCr, " <cr> ", " <cr> ", " "};
  rows[kLineHelpUnknownType] = {kLineHelpUnknownType, " ", " ", " "};
  return rows;
}
constexpr std::array<CliMessageRow, kLineHelpRows> kLineHelp = make_help_table();

constexpr std::array<uint32_t, 7> kSpeeds = {1200, 4800, 9600, 19200, 38400, 57600, 115200};

// One trailing '?' is help's, not the word's.
std::string_view without_question(const char* word) {
  std::string_view text = word == nullptr ? "" : word;
  if (!text.empty() && text.back() == '?') text.remove_suffix(1);
  return text;
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

// Leading zeros are dropped ("000" is 0). Digits beyond 32 bits are refused, not wrapped, or
// "vty4294967296" would name vty 0.
std::optional<uint32_t> to_number(std::string_view digits) {
  if (!all_digits(digits)) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<uint32_t> number_word(const char* word) { return to_number(without_question(word)); }

// The limits computed signed, since a maximum of 0 would wrap them.
int64_t vty_last() { return static_cast<int64_t>(g_ulMaxVtyUser.load()) - 1; }
int64_t absolute_last() {
  return static_cast<int64_t>(g_registry.total) + static_cast<int64_t>(g_ulMaxVtyUser.load()) - 16;
}

bool visible(const LineTypeRecord& type) {
  return type.ulKind != kLineVty || g_ulMaxVtyUser.load() != 0;
}

template <typename Visit>
void for_each_type(Visit&& visit) {
  if (g_registry.types == nullptr) return;
  CLI_VectorForEach<LineTypeRecord>(*g_registry.types, visit);
}

const char* word_of(uint32_t oid, const CliVector* words, const CmdCandidate* context) {
  return words == nullptr ? nullptr : CLI_GetWordByOID(oid, *words, context);
}

bool in_range(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

uint32_t add_range(int64_t low, int64_t high, uint32_t row, CliVector** help) {
  const std::string text =
      "INTEGER<" + std::to_string(low) + "-" + std::to_string(high < 0 ? 0 : high) + ">";
  return CLI_AddHelpItemById(text, kLineHelp, row, help) == 0 ? 0 : 1;
}

// The number help of a first or single line, for the type word of `type_oid`.
uint32_t help_number(const char* word, CliVector* words, CmdCandidate* context, CliVector** help,
                     uint32_t type_oid, uint32_t row) {
  const std::string_view text = word == nullptr ? "" : word;
  if (text != "?" && LINE_CheckNumber(word, words, context) != 0) return 1;
  if (const char* type_word = word_of(type_oid, words, context)) {
    const LineTypeRecord* type = LINE_FindType(type_word);
    if (type == nullptr) return 1;
    if (type->ulKind == kLineVty) {
      if (g_ulMaxVtyUser.load() == 0) return 1;
      return add_range(type->ulFirst, vty_last(), row, help);
    }
    return add_range(type->ulFirst, type->ulLast, row, help);
  }
  return add_range(0, absolute_last(), row, help);
}

// The first number and the type word that a last number follows.
struct RangeStart {
  uint32_t first = 0;
  std::string type_word;  // empty for absolute numbers
};

std::optional<RangeStart> range_start(CliVector* words, CmdCandidate* context) {
  RangeStart start;
  if (const char* first = word_of(kLineOidFirstNumber, words, context)) {
    const std::optional<uint32_t> number = number_word(first);
    if (!number) return std::nullopt;
    start.first = *number;
    if (const char* type = word_of(kLineOidTypeWord, words, context)) start.type_word = type;
    return start;
  }
  const char* joined = word_of(kLineOidTypeNumber, words, context);
  if (joined == nullptr) return std::nullopt;
  uint32_t number = 0;
  if (LINE_SplitTypeNumber(joined, start.type_word, number) != 0 || number == kCliNone) {
    return std::nullopt;
  }
  start.first = number;
  return start;
}

}  // namespace

const CliMessageRow* line_help_table() { return kLineHelp.data(); }

void LINE_InitTypeVector() {
  if (g_registry.types != nullptr) {
    for_each_type([](LineTypeRecord* type) {
      void* block = type;
      VOS_Free_X(block);
    });
    CLI_VectorFree(g_registry.types);
  }
  g_registry = {CLI_VectorInit(1), 0};
  VOS_Assert_X(g_registry.types != nullptr);
}

void LINE_RegisterType(uint32_t kind, uint32_t c) {
  if (kind > kLineVty) return;
  const KnownType& known = kKnownTypes[kind];
  const uint32_t first = kind == kLineTty ? 1 : 0;
  VOS_Assert_X(LINE_AddType(known.name, known.english, exec_gbk_text(known.chinese), c + first,
                            first, kind) == 0);
}

uint32_t LINE_AddType(const char* name, const char* english, const char* chinese, uint32_t last,
                      uint32_t first, uint32_t kind) {
  if (name == nullptr || g_registry.types == nullptr) return 1;
  if (LINE_FindType(name) != nullptr) return 0;
  auto* type = static_cast<LineTypeRecord*>(VOS_Malloc_X(kMemLineType, sizeof(LineTypeRecord)));
  if (type == nullptr) return 1;
  *type = {};
  std::string_view(name).copy(type->szName, kLineTypeNameSize - 1);
  type->pszEnglish = english;
  type->pszChinese = chinese;
  type->ulLast = last;
  type->ulFirst = first;
  type->ulKind = kind;
  type->pstHelpTable = kLineHelp;
  type->ulHelpRow = kLineHelpUnknownType;
  for (const KnownType& known : kKnownTypes) {
    if (std::string_view(known.name) == type->szName) type->ulHelpRow = known.help;
  }
  const uint32_t slot = CLI_VectorSet(*g_registry.types, type);
  if (slot == kCliNoSlot) {
    void* block = type;
    VOS_Free_X(block);
    return 1;
  }
  type->ulSlot = slot;
  g_registry.total += last - first + 1;
  return 0;
}

const LineTypeRecord* LINE_FindType(const char* name) {
  const std::string_view text = name == nullptr ? "" : name;
  if (text.empty()) return nullptr;
  const LineTypeRecord* found = nullptr;
  for_each_type([&](const LineTypeRecord* type) {
    if (found == nullptr && starts_case_blind(type->szName, text)) found = type;
  });
  return found;
}

uint32_t LINE_GetTypeTotal() { return g_registry.total; }

uint32_t LINE_SplitTypeNumber(const char* word, std::string& type_name, uint32_t& number) {
  const std::string_view text = word == nullptr ? "" : word;
  size_t digits_at = text.size();
  while (digits_at > 0 && std::isdigit(static_cast<unsigned char>(text[digits_at - 1])) != 0) {
    --digits_at;
  }
  if (digits_at > kLineTypeNameSize) return 1;
  type_name = text.substr(0, digits_at);
  if (digits_at == text.size()) {
    number = kCliNone;
    return 0;
  }
  const std::optional<uint32_t> value = to_number(text.substr(digits_at));
  if (!value) return 1;
  number = *value;
  return 0;
}

uint32_t LINE_GetTypeWordOID(const CmdCandidate* context) {
  uint32_t oid = 0;
  if (CLI_GetFirstElementOID(context, oid) != 0) return kLineOidTypeWord;
  switch ((oid >> 8) & 0xFF) {
    case 23:
      return kLineOidDisplayTypeWord;
    case 25:
      return kLineOidFreeTypeWord;
    case 32:
      return kLineOidSendTypeWord;
    default:
      return kLineOidTypeWord;
  }
}

uint32_t LINE_CheckTypeName(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  const std::string_view text = without_question(word);
  uint32_t exact = 0;
  uint32_t prefixed = 0;
  for_each_type([&](const LineTypeRecord* type) {
    if (!visible(*type)) return;
    if (compare_case_blind(type->szName, text) == 0) ++exact;
    if (starts_case_blind(type->szName, text)) ++prefixed;
  });
  const uint32_t count = exact != 0 ? exact : prefixed;
  return count == 1 ? 0 : 1;
}

uint32_t LINE_HelpTypeName(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/,
                           CliVector** help) {
  const std::string_view text = word == nullptr ? "" : word;
  const std::string_view prefix = text == "?" ? "" : without_question(word);
  for_each_type([&](const LineTypeRecord* type) {
    if (visible(*type) && starts_case_blind(type->szName, prefix)) {
      CLI_AddHelpItemById(type->szName, type->pstHelpTable, type->ulHelpRow, help);
    }
  });
  return 0;
}

uint32_t LINE_CheckNumber(const char* word, CliVector* words, CmdCandidate* context) {
  const std::optional<uint32_t> number = number_word(word);
  if (!number) return 1;
  if (const char* type_word = word_of(LINE_GetTypeWordOID(context), words, context)) {
    const LineTypeRecord* type = LINE_FindType(type_word);
    if (type == nullptr || !in_range(*number, type->ulFirst, type->ulLast)) return 1;
    return type->ulKind == kLineVty && *number > vty_last() ? 1 : 0;
  }
  return *number <= absolute_last() ? 0 : 1;
}

uint32_t LINE_HelpFirstNumber(const char* word, CliVector* words, CmdCandidate* context,
                              CliVector** help) {
  return help_number(word, words, context, help, LINE_GetTypeWordOID(context),
                     kLineHelpFirstNumber);
}

uint32_t LINE_HelpOneNumber(const char* word, CliVector* words, CmdCandidate* context,
                            CliVector** help) {
  return help_number(word, words, context, help, LINE_GetTypeWordOID(context), kLineHelpOneNumber);
}

uint32_t LINE_HelpDisplayNumber(const char* word, CliVector* words, CmdCandidate* context,
                                CliVector** help) {
  return help_number(word, words, context, help, kLineOidDisplayTypeWord, kLineHelpFirstNumber);
}

uint32_t LINE_CheckTypeNumber(const char* word, CliVector* words, CmdCandidate* context) {
  const std::string text(without_question(word));
  std::string type_name;
  uint32_t number = 0;
  if (LINE_SplitTypeNumber(text.c_str(), type_name, number) != 0 || number == kCliNone ||
      type_name.empty() || LINE_CheckTypeName(type_name.c_str(), words, context) != 0) {
    return 1;
  }
  const LineTypeRecord* type = LINE_FindType(type_name.c_str());
  if (type == nullptr || !in_range(number, type->ulFirst, type->ulLast)) return 1;
  return type->ulKind == kLineVty && number > vty_last() ? 1 : 0;
}

uint32_t LINE_HelpTypeNumber(const char* word, CliVector* words, CmdCandidate* context,
                             CliVector** help) {
  const std::string_view given = word == nullptr ? "" : word;
  if (given == "?") return 1;
  const std::string text(without_question(word));
  std::string type_name;
  uint32_t number = 0;
  if (LINE_SplitTypeNumber(text.c_str(), type_name, number) != 0 || type_name.empty() ||
      LINE_CheckTypeName(type_name.c_str(), words, context) != 0) {
    return 1;
  }
  const LineTypeRecord* type = LINE_FindType(type_name.c_str());
  if (type == nullptr) return 1;
  const bool vty = type->ulKind == kLineVty;
  if (vty && g_ulMaxVtyUser.load() == 0) return 1;
  const int64_t last = vty ? vty_last() : type->ulLast;
  if (number != kCliNone && !in_range(number, type->ulFirst, last)) return 1;
  return add_range(type->ulFirst, last, kLineHelpFirstNumber, help);
}

uint32_t LINE_CheckLastNumber(const char* word, CliVector* words, CmdCandidate* context) {
  const std::optional<uint32_t> last = number_word(word);
  if (!last) return 1;
  const std::optional<RangeStart> start = range_start(words, context);
  if (!start) return 1;
  if (!start->type_word.empty()) {
    const LineTypeRecord* type = LINE_FindType(start->type_word.c_str());
    if (type == nullptr) return 1;
    if (*last == 0) return 2;
    const int64_t limit = type->ulKind == kLineVty ? vty_last() : type->ulLast;
    return *last > limit || *last <= start->first ? 1 : 0;
  }
  if (start->first < *last && *last <= absolute_last()) return 0;
  return *last == 0 ? 2 : 1;
}

uint32_t LINE_HelpLastNumber(const char* word, CliVector* words, CmdCandidate* context,
                             CliVector** help) {
  const std::string_view given = word == nullptr ? "" : word;
  if (given != "?" && LINE_CheckLastNumber(word, words, context) == 1) return 1;
  const std::optional<RangeStart> start = range_start(words, context);
  if (!start) return 1;
  int64_t limit = absolute_last();
  if (!start->type_word.empty()) {
    const LineTypeRecord* type = LINE_FindType(start->type_word.c_str());
    if (type == nullptr || start->first == type->ulLast) return 1;
    limit = type->ulKind == kLineVty ? vty_last() : type->ulLast;
  }
  if (start->first >= limit) return 1;
  return add_range(int64_t{start->first} + 1, limit, kLineHelpLastNumber, help);
}

uint32_t LINE_CheckPassword(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  if (word == nullptr) return 1;
  const size_t length = without_question(word).size();
  return (length >= 1 && length <= 16) || length == 24 ? 0 : 1;
}

uint32_t LINE_HelpPassword(const char* /*word*/, CliVector* /*words*/, CmdCandidate* /*context*/,
                           CliVector** help) {
  CLI_AddHelpItemById("STRING<1-16>/<24>", kLineHelp, kLineHelpPassword, help);
  return 0;
}

uint32_t LINE_CheckSpeed(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  if (word == nullptr) return 1;
  const std::optional<uint32_t> speed = number_word(word);
  if (!speed) return 1;
  for (const uint32_t known : kSpeeds) {
    if (known == *speed) return 0;
  }
  return 1;
}

uint32_t LINE_HelpSpeed(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/,
                        CliVector** help) {
  if (word == nullptr || std::string_view(word) != "?") return 1;
  for (const uint32_t speed : kSpeeds) {
    CLI_AddHelpItemById(std::to_string(speed), kLineHelp, kLineHelpSpeed, help);
  }
  return 0;
}

uint32_t LINE_HelpAutoText(const char* word, CliVector* words, CmdCandidate* context,
                           CliVector** help) {
  if (word == nullptr || std::string_view(word) != "?") {
    CLI_AddHelpItemById("TEXT <cr>", kLineHelp, kLineHelpCr, help);
    return 0;
  }
  const char* kind = word_of(kLineOidAutoText, words, context);
  const uint32_t row = kind == nullptr                 ? kLineHelpAutoPlain
                       : std::string_view(kind) == "7" ? kLineHelpAutoCipher
                                                       : kLineHelpAutoText;
  CLI_AddHelpItemById("TEXT", kLineHelp, row, help);
  return 0;
}

uint32_t LINE_IsNull(const void* pointer) { return pointer == nullptr ? 1 : 0; }

}  // namespace yrn
