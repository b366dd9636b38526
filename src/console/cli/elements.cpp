// Command elements and the shared word descriptors. Runs in the task that registers a module's
// commands.

#include "console/cli/elements.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "console/cli/command_line.h"
#include "console/cli/text.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

// Turns the text and attributes of a definition into a command element appended to the caller's
// vector. The three functions that define ordinary elements pack their arguments into WordValues
// and WordHelp and go through define_element, which sorts the text into keyword or parameter type,
// fills a local descriptor and asks word_desc for a shared or new one. Elements point to
// descriptors in the table of command_line(), which outlive them; freeing an element leaves its
// descriptor there. Extended elements take a separate path without descriptors. The remaining
// functions look up descriptors and make or free tree nodes.
constexpr std::array<std::string_view, 8> kFixedTypes = {
    "HH:MM:SS", "YYYY/MM/DD", "X.X.X.X", "X.X.X.X/M", "N.H-H-H", "H-H-H", "TEXT", "TEXT1"};
// Matched as prefixes and with letter case: "INTEGER<1-10>" is a parameter type, while "integer"
// is a keyword.
constexpr std::array<std::string_view, 4> kTypeFamilies = {"ENUM", "INTEGER", "HEX", "STRING"};

constexpr std::string_view kEndWord = "<cr>";
// Enough for the largest 32-bit value in decimal, 4294967295. It also keeps convert_whole inside
// 64 bits, since ten hexadecimal digits take 40 bits.
constexpr size_t kBoundDigitsMax = 10;
constexpr uint32_t kStringLongest = 256;

// The text must have at most kCmdWordTextMax characters; the callers check that first. Bytes
// behind the terminator keep what they held.
void store_text(char (&field)[kCmdWordTextSize], std::string_view text) {
  std::memcpy(field, text.data(), text.size());
  field[text.size()] = '\0';
}

// Takes digits of the base and nothing else: no sign, blank or prefix. An empty text gives 0, so
// "<-5>" reads as 0 to 5. Overflow is not tested here; the caller limits the number of digits.
std::optional<uint64_t> convert_whole(std::string_view digits, uint32_t base) {
  uint64_t value = 0;
  for (const char c : digits) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && VOS_CharToLower(c) >= 'a' && VOS_CharToLower(c) <= 'f') {
      // Both letter cases count: 'F' becomes 'f' - 'a' + 10 = 15.
      digit = VOS_CharToLower(c) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

// Both bounds belong to the range, and read_range returns none whose lower bound is above the
// upper.
struct Range {
  uint32_t lower;
  uint32_t upper;
};

// "<a-b>" after the first "<"; what follows the ">" does not count.
std::optional<Range> read_range(std::string_view text, uint32_t base) {
  const size_t open = text.find('<');
  if (open == std::string_view::npos) return std::nullopt;
  // The first dash ends the lower bound, so a bound cannot be negative. In "INTEGER<1-10>" the "<"
  // is at 7, the dash at 9 and the ">" at 12, which gives "1" and "10".
  const size_t dash = text.find('-', open + 1);
  if (dash == std::string_view::npos) return std::nullopt;
  const size_t close = text.find('>', dash + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view lower_text = text.substr(open + 1, dash - open - 1);
  const std::string_view upper_text = text.substr(dash + 1, close - dash - 1);
  // Must come before the conversion, which relies on short texts to stay within 64 bits.
  if (lower_text.size() > kBoundDigitsMax || upper_text.size() > kBoundDigitsMax) {
    return std::nullopt;
  }
  const auto lower = convert_whole(lower_text, base);
  const auto upper = convert_whole(upper_text, base);
  // The lower bound needs no test against UINT32_MAX of its own: it is not above the upper one, so
  // both casts keep their values.
  if (!lower || !upper || *upper > UINT32_MAX || *lower > *upper) return std::nullopt;
  return Range{static_cast<uint32_t>(*lower), static_cast<uint32_t>(*upper)};
}

// Copies up to the first control character or DEL. The caller has checked that the text fits the
// field.
void lower_copy(std::string_view text, char (&field)[kCmdWordTextSize]) {
  size_t n = 0;
  for (const char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would end
    // the copy like control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) break;
    field[n++] = VOS_CharToLower(c);
  }
  field[n] = '\0';
}

// Numbers beside the text: what a definition asks for besides its text.
struct WordValues {
  // The public functions fill this structure by position, so the order of the fields is part of
  // their calls. The first two count for number types, the last three for keywords.
  uint32_t multiple;
  uint32_t power;
  uint32_t undo_rule;
  uint32_t normal_value;
  uint32_t undo_value;
};

// Both 0 and kCliNone stand for "not given".
uint32_t or_default(uint32_t value, uint32_t fallback) {
  return value == 0 || value == kCliNone ? fallback : value;
}

// The bounds are clamped but the text stays as written: "STRING<0-300>" keeps that text and gets
// min 1 and max 256.
bool fill_string(std::string_view text, CmdWordDesc& desc) {
  if (text == "STRING") {
    store_text(desc.text, "STRING<1-256>");
    desc.min = 1;
    desc.max = kStringLongest;
    return true;
  }
  // The caller has seen the prefix and the bare name is handled above, so there is a seventh
  // character to look at.
  if (text[6] != '<' || text.size() > kCmdWordTextMax) return false;
  const auto range = read_range(text, 10);
  if (!range) return false;
  store_text(desc.text, text);
  desc.min = range->lower == 0 || range->lower > kStringLongest ? 1 : range->lower;
  desc.max = range->upper == 0 || range->upper > kStringLongest ? kStringLongest : range->upper;
  return true;
}

// The stored text is built anew from the numbers: "INTEGER" becomes "INTEGER<0-4294967295>" and
// "HEX<a-ff>" becomes "HEX<A-FF>" with min 10 and max 255.
bool fill_number(std::string_view text, bool hex, const WordValues& values, CmdWordDesc& desc) {
  const std::string_view family = hex ? "HEX" : "INTEGER";
  Range range{0, UINT32_MAX};
  if (text != family) {
    // The text is longer than the family name here. Anything but "<" behind the name, as in
    // "INTEGERS", is refused.
    if (text[family.size()] != '<') return false;
    const auto read = read_range(text, hex ? 16 : 10);
    if (!read) return false;
    range = *read;
  }
  const auto length =
      hex ? std::snprintf(desc.text, sizeof desc.text, "HEX<%X-%X>", range.lower, range.upper)
          : std::snprintf(desc.text, sizeof desc.text, "INTEGER<%u-%u>", range.lower, range.upper);
  if (length < 0 || static_cast<size_t>(length) > kCmdWordTextMax) return false;
  desc.min = range.lower;
  desc.max = range.upper;
  // A multiple of 1 accepts any number, and a power of 0 switches that test off; these are the
  // values for attributes not given.
  desc.multiple = or_default(values.multiple, 1);
  desc.power = values.power == kCliNone ? 0 : values.power;
  return true;
}

// Frees the words and the vector and clears the caller's pointer, so that it cannot be used or
// freed again. The vector must not be null.
void free_words(CliVector*& words) {
  CLI_VectorForEach<char>(*words, [](char* word) { VOS_Free_X(word); });
  CLI_VectorFree(words);
  words = nullptr;
}

// "ENUM<w1 ... wn >" becomes "ENUM{w1,...,wn}" and the vector of the words.
bool fill_enum(std::string_view text, CmdWordDesc& desc, CliVector*& enum_words) {
  // The length test guards the index and also refuses a bare "ENUM", which names no words.
  if (text.size() < 5 || text[4] != '<') return false;
  std::string_view rest = text.substr(5);
  // Views into text, so nothing has to be freed when the definition is refused before the vector
  // is made.
  std::array<std::string_view, kCmdWordTextSize> words{};
  size_t count = 0;
  while (true) {
    while (!rest.empty() && CLI_IsBlank(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) break;
    size_t end = 0;
    while (end < rest.size() && !CLI_IsBlank(rest[end])) ++end;
    if (count == words.size()) return false;
    words[count++] = rest.substr(0, end);
    rest.remove_prefix(end);
  }
  // The closing ">" must stand as a word of its own, after at least one other: "ENUM<up down >" is
  // taken, "ENUM<up down>" is refused because its last word is "down>".
  if (count < 2 || words[count - 1] != ">") return false;
  --count;
  size_t length = 6;  // "ENUM{" and "}"
  // For "up" and "down" this is 6 + 2 + (4 + 1) = 13, the length of "ENUM{up,down}".
  for (size_t i = 0; i < count; ++i) length += words[i].size() + (i == 0 ? 0 : 1);
  // Also bounds the single words, so that each fits the kCmdWordTextSize buffer it is copied to
  // below.
  if (length > kCmdWordTextMax) return false;
  enum_words = CLI_VectorInit(static_cast<uint32_t>(count));
  if (enum_words == nullptr) return false;
  std::string joined = "ENUM{";
  for (size_t i = 0; i < count; ++i) {
    auto* word = static_cast<char*>(VOS_Malloc_X(kCliMemWordDesc, kCmdWordTextSize));
    // A word that did not get into the vector is freed by itself; free_words then releases those
    // stored before it.
    if (word == nullptr || CLI_VectorSetIndex(*enum_words, i, word) == kCliNoSlot) {
      VOS_Free_X(word);
      free_words(enum_words);
      return false;
    }
    std::memcpy(word, words[i].data(), words[i].size());
    word[words[i].size()] = '\0';
    if (i != 0) joined += ',';
    joined += words[i];
  }
  joined += '}';
  store_text(desc.text, joined);
  return true;
}

// Fills everything but the callbacks and help of a parameter descriptor. False for a malformed or
// overlong text.
bool fill_parameter(std::string_view text, const WordValues& values, CmdWordDesc& desc,
                    CliVector*& enum_words) {
  // "TEXT1" is stored as "TEXT" and is told apart by max 1 alone; help.cpp relies on that mark.
  if (std::find(kFixedTypes.begin(), kFixedTypes.end(), text) != kFixedTypes.end()) {
    store_text(desc.text, text == "TEXT1" ? "TEXT" : text);
    desc.max = text == "TEXT1" ? 1 : 0;
    return true;
  }
  if (text.starts_with("STRING")) return fill_string(text, desc);
  if (text.starts_with("HEX")) return fill_number(text, true, values, desc);
  if (text.starts_with("INTEGER")) return fill_number(text, false, values, desc);
  // The caller comes here with parameter texts, so what is left begins with "ENUM".
  return fill_enum(text, desc, enum_words);
}

// Help given either as a table row or as two texts.
struct WordHelp {
  // The table, rows and index count while as_texts is false, the two texts when it is true.
  const CliMessageRow* table = nullptr;
  uint32_t rows = 0;
  uint32_t index = 0;
  const char* text1 = nullptr;
  const char* text2 = nullptr;
  bool as_texts = false;
};

// A row of kCliNone is an element without a help row: it keeps no table and shows no help text.
bool has_row(const WordHelp& help) { return !help.as_texts && help.index != kCliNone; }

// Tables are compared by address and index, texts by their characters, so equal texts at different
// addresses still share a descriptor.
bool same_help(const CmdWordDesc& desc, const WordHelp& help) {
  if (!help.as_texts) {
    return desc.help_table == (has_row(help) ? help.table : nullptr) &&
           desc.help_index == (has_row(help) ? help.index : 0);
  }
  // Descriptors made from a table have null texts, which must be ruled out before strcmp.
  return desc.help_text1 != nullptr && desc.help_text2 != nullptr &&
         std::strcmp(desc.help_text1, help.text1) == 0 &&
         std::strcmp(desc.help_text2, help.text2) == 0;
}

// Looks for a keyword's descriptor to share and otherwise appends a zeroed one. With created true
// the caller has to fill it, as it already stands in the table. Parameter types skip the search.
CmdWordDesc* word_desc(std::string_view text, const WordValues& values, const WordHelp& help,
                       bool& created) {
  created = false;
  CliVector* table = command_line().word_descs;
  if (table == nullptr) return nullptr;
  if (!CLI_IsParameterText(text)) {
    for (size_t i = 0; i < table->used; ++i) {
      auto* desc = static_cast<CmdWordDesc*>(table->slots[i]);
      if (desc == nullptr || CLI_IsParameterText(desc->text) ||
          !CLI_EqualIgnoringCase(desc->text, text)) {
        continue;
      }
      // For a keyword max holds the normal value, min the undo value and multiple the undo rule.
      if (desc->max == values.normal_value && desc->min == values.undo_value &&
          desc->multiple == values.undo_rule && same_help(*desc, help)) {
        return desc;
      }
      // The first descriptor with this spelling decides: if its attributes differ, the search ends
      // and a new one is appended.
      break;
    }
  }
  auto* desc = static_cast<CmdWordDesc*>(VOS_Malloc_X(kCliMemWordDesc, sizeof(CmdWordDesc)));
  if (desc == nullptr) return nullptr;
  *desc = CmdWordDesc{};
  // The table refers to the descriptor from here on; if it cannot grow, the descriptor is freed
  // and the caller gets null.
  if (CLI_VectorSetIndex(*table, table->used, desc) == kCliNoSlot) {
    VOS_Free_X(desc);
    return nullptr;
  }
  created = true;
  return desc;
}

// Keeps the position of a refused definition, so that later elements keep theirs.
uint32_t refuse_at_end(CliVector& elements) {
  // Counts one slot without storing an element. If room for it cannot be made, the vector keeps
  // its length.
  if (CLI_VectorEnsure(elements, elements.used)) ++elements.used;
  return kCliRefused;
}

// Checks the definition, fills a local descriptor and only then touches the shared table, so a
// malformed text leaves no trace there. Refusals go through refuse_at_end, which uses up the
// element's position.
uint32_t define_element(std::string_view text, uint32_t oid, const WordValues& values,
                        CmdCheckCallback check, CmdHelpCallback help_callback, const WordHelp& help,
                        bool hidden, CliVector& elements) {
  if (text.empty() || text == kEndWord) return refuse_at_end(elements);
  // As texts, both must be present and not empty. In the other form a table is needed even when
  // the index is kCliNone and no row will be shown.
  if (help.as_texts ? help.text1 == nullptr || help.text2 == nullptr || *help.text1 == '\0' ||
                          *help.text2 == '\0'
                    : help.table == nullptr) {
    return refuse_at_end(elements);
  }
  if (text == "TEXT1" && (check == nullptr || help_callback == nullptr)) {
    return refuse_at_end(elements);
  }

  CmdWordDesc filled{};
  CliVector* enum_words = nullptr;
  const bool keyword = !CLI_IsParameterText(text);
  if (keyword) {
    // Must precede both copies below, neither of which checks the length.
    if (text.size() > kCmdWordTextMax) return refuse_at_end(elements);
    if (help.as_texts) {
      store_text(filled.text, text);
    } else {
      // Keywords with a help table are stored in lower case, those with help texts as they were
      // given.
      lower_copy(text, filled.text);
    }
    filled.max = values.normal_value;
    filled.min = values.undo_value;
    filled.multiple = values.undo_rule;
  } else if (!fill_parameter(text, values, filled, enum_words)) {
    return refuse_at_end(elements);
  }
  filled.enum_words = enum_words;
  filled.check = check;
  filled.help = help_callback;
  filled.help_text1 = help.as_texts ? help.text1 : nullptr;
  filled.help_text2 = help.as_texts ? help.text2 : nullptr;
  filled.help_table = has_row(help) ? help.table : nullptr;
  filled.help_rows = has_row(help) ? help.rows : 0;
  filled.help_index = has_row(help) ? help.index : 0;

  // The element is allocated before the descriptor, so that no descriptor is added when memory for
  // the element is short.
  auto* element = static_cast<CmdElement*>(VOS_Malloc_X(kCliMemElement, sizeof(CmdElement)));
  bool created = false;
  // The lookup uses the stored form of the text. A rewritten type such as "ENUM{up,down}" still
  // begins with its family name and so still gets a new descriptor.
  CmdWordDesc* desc = element == nullptr ? nullptr : word_desc(filled.text, values, help, created);
  // A new descriptor stays in the table even when the element cannot be stored.
  if (created) {
    *desc = filled;
  } else if (enum_words != nullptr) {
    // Without a new descriptor nobody holds the list of words, so it is freed here.
    free_words(enum_words);
  }
  // A null element also leaves desc null, so this branch covers both failed allocations.
  if (desc == nullptr || CLI_VectorSetIndex(elements, elements.used, element) == kCliNoSlot) {
    VOS_Free_X(element);
    return refuse_at_end(elements);
  }
  *element = CLI_NewElement(desc, oid, hidden);
  return kCliOk;
}

}  // namespace

// Compares stored texts, so a bare "INTEGER" is found as "INTEGER<0-4294967295>". Attributes are
// not looked at: several descriptors may share a spelling, and the first is returned.
CmdWordDesc* CLI_FindWordDesc(std::string_view text) {
  const CliVector* table = command_line().word_descs;
  if (table == nullptr) return nullptr;
  for (size_t i = 0; i < table->used; ++i) {
    auto* desc = static_cast<CmdWordDesc*>(table->slots[i]);
    if (desc != nullptr && CLI_EqualIgnoringCase(desc->text, text)) return desc;
  }
  return nullptr;
}

// The fixed names must match whole and the families by their beginning, both with letter case.
// "TEXT" is a parameter type, "TEXT2" a keyword.
bool CLI_IsParameterText(std::string_view text) {
  if (std::find(kFixedTypes.begin(), kFixedTypes.end(), text) != kFixedTypes.end()) return true;
  for (const std::string_view family : kTypeFamilies) {
    if (text.starts_with(family)) return true;
  }
  return false;
}

// True for "TEXT1" as well, which is stored under the same text.
bool CLI_IsTextElement(const CmdWordDesc& descriptor) {
  return std::strcmp(descriptor.text, "TEXT") == 0;
}

// An empty help table yields a null pointer from data(), and define_element then refuses the
// definition.
uint32_t CLI_DefineCmdElement(std::string_view text, uint32_t oid, uint32_t multiple,
                              uint32_t power, CmdCheckCallback check, CmdHelpCallback help,
                              uint32_t undo_rule, uint32_t normal_value, uint32_t undo_value,
                              CliHelpTable help_table, uint32_t help_index, CliVector& elements) {
  return define_element(
      text, oid, {multiple, power, undo_rule, normal_value, undo_value}, check, help,
      {.table = help_table.data(), .rows = help_table.size(), .index = help_index}, false,
      elements);
}

// Differs from CLI_DefineCmdElement in the hidden mark of the element alone; the descriptor may be
// shared with a visible element.
uint32_t CLI_DefineHiddenCmdElement(std::string_view text, uint32_t oid, uint32_t multiple,
                                    uint32_t power, CmdCheckCallback check, CmdHelpCallback help,
                                    uint32_t undo_rule, uint32_t normal_value, uint32_t undo_value,
                                    CliHelpTable help_table, uint32_t help_index,
                                    CliVector& elements) {
  return define_element(
      text, oid, {multiple, power, undo_rule, normal_value, undo_value}, check, help,
      {.table = help_table.data(), .rows = help_table.size(), .index = help_index}, true, elements);
}

// The texts are referred to and not copied, so they must live as long as the shared descriptor.
uint32_t CLI_DefineCmdElementWithText(std::string_view text, uint32_t oid, uint32_t multiple,
                                      uint32_t power, CmdCheckCallback check, CmdHelpCallback help,
                                      uint32_t undo_rule, uint32_t normal_value,
                                      uint32_t undo_value, const char* help_text1,
                                      const char* help_text2, CliVector& elements) {
  return define_element(text, oid, {multiple, power, undo_rule, normal_value, undo_value}, check,
                        help, {.text1 = help_text1, .text2 = help_text2, .as_texts = true}, false,
                        elements);
}

// A refusal here appends nothing, unlike the other definitions, so the next extended element takes
// the position instead.
uint32_t CLI_DefineExtendCmdElement(uint32_t type, uint32_t oid, CliVector& elements,
                                    uint32_t undo_rule, std::string_view normal_text,
                                    std::string_view undo_text, uint32_t normal_value,
                                    uint32_t undo_value) {
  if (type > kExtendLine) return kCliRefused;
  // The lengths matter for kExtendText alone, since other types do not store the texts.
  if (type == kExtendText &&
      (normal_text.size() > kCmdWordTextMax || undo_text.size() > kCmdWordTextMax)) {
    return kCliRefused;
  }
  auto* element =
      static_cast<ExtendCmdElement*>(VOS_Malloc_X(kCliMemExtendElement, sizeof(ExtendCmdElement)));
  if (element == nullptr) return kCliRefused;
  *element = ExtendCmdElement{.oid = oid, .type = type, .undo_rule = undo_rule};
  // Fields that do not belong to the type stay zero, whatever the caller passed for them.
  if (type == kExtendText) {
    store_text(element->normal_text, normal_text);
    store_text(element->undo_text, undo_text);
  } else if (type == kExtendValue) {
    element->normal_value = normal_value;
    element->undo_value = undo_value;
  }
  if (CLI_VectorSetIndex(elements, elements.used, element) == kCliNoSlot) {
    VOS_Free_X(element);
    return kCliRefused;
  }
  return kCliOk;
}

CmdElement* CLI_MakeBranchNode(uint32_t optional, uint32_t command_branch) {
  auto* branch = static_cast<CmdElement*>(VOS_Malloc_X(kCliMemElement, sizeof(CmdElement)));
  CliVector* alternatives = CLI_VectorInit(1);
  // Both allocations are tried first, so either one may have to be given back here.
  if (branch == nullptr || alternatives == nullptr) {
    VOS_Free_X(branch);
    CLI_VectorFree(alternatives);
    return nullptr;
  }
  *branch = CmdElement{.kind = kCmdBranchNode,
                       .next = kCliNone,
                       .owner = kCliNone,
                       .index = kCliNone,
                       .cursor = kCliNone,
                       .optional = optional,
                       .alternatives = alternatives,
                       .most = 1,
                       .fewest = 1,
                       .level = 0,
                       .installed_level = command_branch};
  return branch;
}

// What goes with the node depends on its kind: a branch owns its alternative records, a marker its
// descriptor. An element's descriptor is shared and stays. The nodes that the records name are
// numbers in a node table and are not freed.
void CLI_FreeCmdNode(CmdElement* node) {
  if (node == nullptr) return;
  if (node->kind == kCmdBranchNode && node->alternatives != nullptr) {
    CLI_VectorForEach<CmdBranchRec>(*node->alternatives,
                                    [](CmdBranchRec* alternative) { VOS_Free_X(alternative); });
    CLI_VectorFree(node->alternatives);
  } else if (node->kind == kCmdMarkerNode) {
    VOS_Free_X(node->descriptor);
  }
  VOS_Free_X(node);
}

// Null is accepted. Empty slots left by refused definitions do no harm, as CLI_FreeCmdNode returns
// on null.
void CLI_FreeCmdElementVec(CliVector* elements) {
  if (elements == nullptr) return;
  CLI_VectorForEach<CmdElement>(*elements, CLI_FreeCmdNode);
  CLI_VectorFree(elements);
}

void CLI_FreeExtendCmdElementVec(CliVector* elements) {
  if (elements == nullptr) return;
  CLI_VectorForEach<ExtendCmdElement>(*elements,
                                      [](ExtendCmdElement* element) { VOS_Free_X(element); });
  CLI_VectorFree(elements);
}

// Multiple and power are passed as 0 because they belong to number types. When created comes back
// true the descriptor is still zeroed, and the caller fills it.
CmdWordDesc* CLI_GetWordDesc(std::string_view text, uint32_t undo_rule, uint32_t normal_value,
                             uint32_t undo_value, CliHelpTable help_table, uint32_t help_index,
                             bool& created) {
  return word_desc(text, {0, 0, undo_rule, normal_value, undo_value},
                   {.table = help_table.data(), .rows = help_table.size(), .index = help_index},
                   created);
}

// Both texts are needed, as the search for a shared keyword compares them character by character.
CmdWordDesc* CLI_GetWordDescByText(std::string_view text, uint32_t undo_rule, uint32_t normal_value,
                                   uint32_t undo_value, const char* help_text1,
                                   const char* help_text2, bool& created) {
  return word_desc(text, {0, 0, undo_rule, normal_value, undo_value},
                   {.text1 = help_text1, .text2 = help_text2, .as_texts = true}, created);
}

}  // namespace yrn
