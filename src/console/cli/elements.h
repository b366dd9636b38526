// Command elements and their word descriptors. A module defines its elements, in order, into an
// element vector, installs templates that name them as $1, $2 ... (templates.h), and frees the
// vector. The same node record serves as element, as branch node of a command tree and, while a
// template is parsed, as bracket marker. Definitions run in the task that registers a module's
// commands; the shared descriptor table is only appended to, under no lock.

#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/cli/vector.h"

namespace yrn {

struct CmdCandidate;  // one branch of the matcher, handed to the callbacks as the match context

inline constexpr uint32_t kCliMemElement = 0x01500246;
inline constexpr uint32_t kCliMemWordDesc = 0x01500244;
inline constexpr uint32_t kCliMemExtendElement = 0x01500241;
inline constexpr uint32_t kCliMemBranchRec = 0x01500243;

inline constexpr uint32_t kCliNone = 0xFFFFFFFF;  // no node, no OID, no record, no value

inline constexpr uint32_t kCliOk = 0;
inline constexpr uint32_t kCliRefused = 1;

enum CmdNodeKind : uint32_t {
  kCmdElementNode = 0,
  kCmdBranchNode = 1,
  kCmdMarkerNode = 0xFFFFFFFE,  // a bracket or bar, only while a template is parsed
};

inline constexpr size_t kCmdWordTextSize = 68;
inline constexpr size_t kCmdWordTextMax = kCmdWordTextSize - 1;

// A word's check: 0 accepts it. The help callback appends help items to *help.
using CmdCheckCallback = uint32_t (*)(const char* word, CliVector* words, CmdCandidate* context);
using CmdHelpCallback = uint32_t (*)(const char* word, CliVector* words, CmdCandidate* context,
                                     CliVector** help);

// A row of a message table; the terminal's language picks the text.
struct CliMessageRow {
  uint32_t row;
  const char* english;
  const char* chinese;
  const char* spare;
};

// A message table with its extent, so that a row is only ever read inside it. Made from the
// table's array or span; a bare pointer carries no extent and is not taken.
class CliHelpTable {
 public:
  constexpr CliHelpTable() = default;
  constexpr CliHelpTable(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  template <size_t N>
  constexpr CliHelpTable(const CliMessageRow (&rows)[N])  // NOLINT(google-explicit-constructor)
      : rows_(rows) {}
  template <size_t N>
  constexpr CliHelpTable(  // NOLINT(google-explicit-constructor)
      const std::array<CliMessageRow, N>& rows)
      : rows_(rows) {}
  template <size_t E>
  constexpr CliHelpTable(  // NOLINT(google-explicit-constructor)
      std::span<const CliMessageRow, E> rows)
      : rows_(rows) {}

  const CliMessageRow* data() const { return rows_.empty() ? nullptr : rows_.data(); }
  auto size() const { return static_cast<uint32_t>(rows_.size()); }
  // The row, or null beyond the table.
  const CliMessageRow* row(uint32_t index) const {
    return index < rows_.size() ? &rows_[index] : nullptr;
  }

 private:
  std::span<const CliMessageRow> rows_;
};

// The row of a table known by its first row and extent, or null for no table or a row beyond it.
inline const CliMessageRow* CLI_MessageRow(const CliMessageRow* table, uint32_t rows,
                                           uint32_t index) {
  return table != nullptr && index < rows ? table + index : nullptr;
}

// Keyword undo rules: when the value is sent.
enum CmdUndoRule : uint32_t {
  kCmdSendAlways = 0,
  kCmdSendNormalOnly = 1,
  kCmdSendUndoOnly = 2,
};

struct CmdWordDesc {
  char text[kCmdWordTextSize];
  // STRING: longest length; INTEGER, HEX: upper bound; TEXT: 1 for "TEXT1"; keyword: the value
  // sent in the normal form, kCliNone to send the keyword's text.
  uint32_t max;
  CliVector* enum_words;  // ENUM: the allowed words (each a char[kCmdWordTextSize])
  // STRING: shortest length; INTEGER, HEX: lower bound; keyword: the value of the undo form.
  uint32_t min;
  uint32_t multiple;  // INTEGER, HEX: a required multiple (1 any); keyword: the undo rule
  uint32_t power;     // INTEGER, HEX: when not 0 the value must be a power of it
  CmdCheckCallback check;
  CmdHelpCallback help;
  const char* help_text1;  // only from CLI_DefineCmdElementWithText
  const char* help_text2;
  const CliMessageRow* help_table;  // null for an element without a help row
  uint32_t help_rows;               // the table's extent
  uint32_t help_index;
};

// Fields that mean another thing on a branch node are named for the element and have an accessor
// for the branch's meaning.
struct CmdElement {
  uint32_t kind;
  uint32_t next;    // the next node of the same sequence, kCliNone at its end
  uint32_t owner;   // the branch node whose alternative holds this node
  uint32_t index;   // own slot in the view type's node table
  uint32_t cursor;  // element: the view type of the tree; branch: the alternative being walked
  uint32_t counter;
  CmdWordDesc* descriptor;   // element
  uint32_t optional;         // branch: 1 for square brackets
  uint32_t oid;              // element: kCliNone for a word that sends nothing
  CliVector* alternatives;   // branch: of CmdBranchRec
  uint32_t most;             // element: the repeat mark
  uint32_t fewest;           // element: 1, cleared to hide it from help and availability
  uint32_t level;            // branch: 1 when an alternative may come again
  uint32_t installed_level;  // branch: 1 on the root and on the branches that separate commands
  uint32_t hidden;

  uint32_t& repeat_mark() { return most; }
  uint32_t& repeats() { return level; }
  uint32_t repeats() const { return level; }
  uint32_t& command_branch() { return installed_level; }
  uint32_t command_branch() const { return installed_level; }
  bool is_element() const { return kind == kCmdElementNode; }
  bool is_branch() const { return kind == kCmdBranchNode; }

  // An element's privilege level: "command-privilege" changes it in one terminal's task while
  // the others match their lines against it, so it is read and written as a relaxed atomic.
  uint32_t privilege() const {
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(level)).load(std::memory_order_relaxed);
  }
  void set_privilege(uint32_t value) {
    std::atomic_ref<uint32_t>(level).store(value, std::memory_order_relaxed);
  }
};

// A new element of the word, not yet placed in any tree.
inline CmdElement CLI_NewElement(CmdWordDesc* descriptor, uint32_t oid, bool hidden) {
  return CmdElement{.kind = kCmdElementNode,
                    .next = kCliNone,
                    .owner = kCliNone,
                    .index = kCliNone,
                    .cursor = kCliNone,
                    .descriptor = descriptor,
                    .oid = oid,
                    .most = 0,
                    .fewest = 1,
                    .hidden = hidden ? 1U : 0U};
}

struct CmdBranchRec {
  uint32_t first;   // first node of the alternative's sequence
  uint32_t index;   // own slot in the branch's alternatives
  uint32_t record;  // the command record that the alternative completes, or kCliNone
};

enum ExtendCmdType : uint32_t {
  kExtendIfIndex = 0,
  kExtendTerminal = 1,
  kExtendViewName = 2,
  kExtendPromptName = 3,
  kExtendText = 4,
  kExtendValue = 5,
  kExtendLine = 6,
};

struct ExtendCmdElement {
  uint32_t oid;
  uint32_t type;
  uint32_t undo_rule;
  char normal_text[kCmdWordTextSize];
  uint32_t normal_value;
  char undo_text[kCmdWordTextSize];
  uint32_t undo_value;
};

// Appends one element; a refused definition keeps its position as an empty slot, so that the
// elements after it keep theirs and a template that names it is refused. 0 or kCliRefused.
uint32_t CLI_DefineCmdElement(std::string_view text, uint32_t oid, uint32_t multiple,
                              uint32_t power, CmdCheckCallback check, CmdHelpCallback help,
                              uint32_t undo_rule, uint32_t normal_value, uint32_t undo_value,
                              CliHelpTable help_table, uint32_t help_index, CliVector& elements);
// The same, accepted by the matcher only while the configuration is being recovered.
uint32_t CLI_DefineHiddenCmdElement(std::string_view text, uint32_t oid, uint32_t multiple,
                                    uint32_t power, CmdCheckCallback check, CmdHelpCallback help,
                                    uint32_t undo_rule, uint32_t normal_value, uint32_t undo_value,
                                    CliHelpTable help_table, uint32_t help_index,
                                    CliVector& elements);
// With two help texts, whose pointers are kept; keywords keep their letter case.
uint32_t CLI_DefineCmdElementWithText(std::string_view text, uint32_t oid, uint32_t multiple,
                                      uint32_t power, CmdCheckCallback check, CmdHelpCallback help,
                                      uint32_t undo_rule, uint32_t normal_value,
                                      uint32_t undo_value, const char* help_text1,
                                      const char* help_text2, CliVector& elements);
// 0, or kCliRefused for a type above 6, an overlong text or no memory.
uint32_t CLI_DefineExtendCmdElement(uint32_t type, uint32_t oid, CliVector& elements,
                                    uint32_t undo_rule, std::string_view normal_text,
                                    std::string_view undo_text, uint32_t normal_value,
                                    uint32_t undo_value);
// Frees the elements (not their descriptors) and the vector.
void CLI_FreeCmdElementVec(CliVector* elements);
void CLI_FreeExtendCmdElementVec(CliVector* elements);

// The shared descriptor of a keyword with these attributes, or a new one appended to the shared
// table (created then true). Parameter types always get a new one. Null when memory is short.
CmdWordDesc* CLI_GetWordDesc(std::string_view text, uint32_t undo_rule, uint32_t normal_value,
                             uint32_t undo_value, CliHelpTable help_table, uint32_t help_index,
                             bool& created);
CmdWordDesc* CLI_GetWordDescByText(std::string_view text, uint32_t undo_rule, uint32_t normal_value,
                                   uint32_t undo_value, const char* help_text1,
                                   const char* help_text2, bool& created);

// The first descriptor of the shared table with that text, without regard to case, or null.
CmdWordDesc* CLI_FindWordDesc(std::string_view text);

// Parameter type texts: the fixed names and the ENUM, INTEGER, HEX and STRING families.
bool CLI_IsParameterText(std::string_view text);
bool CLI_IsTextElement(const CmdWordDesc& descriptor);

// A branch node without alternatives and outside any tree, which takes one alternative. Null when
// memory is short.
CmdElement* CLI_MakeBranchNode(uint32_t optional, uint32_t command_branch);
// Frees a node made by a definition, a copy or a template, with its alternatives; a marker's
// private descriptor goes with it.
void CLI_FreeCmdNode(CmdElement* node);

}  // namespace yrn
