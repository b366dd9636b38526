// The interface-name parameter types. Runs in the task that serves the terminal; the core and
// the presence test read the name tree inside the global section.

#include "console/interface/name_parameters.h"

#include <vector>

#include "base/strings.h"
#include "console/cli/help.h"
#include "console/config_file/sections.h"
#include "console/terminal/session_access.h"
#include "net/iface/creators.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/iface/messages.h"
#include "net/iface/number_text.h"
#include "net/iface/operations.h"
#include "os/global_section.h"

namespace yrn {
namespace {

// Turns the interface words of a command into types and names, checks them against the interfaces
// in the name tree, and builds the help shown for them. A parameter type composes a filter and
// hands it with the operation to IFC_RunParaOp, which picks a check, help or expansion routine.
// Those routines first expand an abbreviated type word over the rows that pass the filter, then
// give the full name to IFC_CheckIfName. That parses the name and walks the tree, leaving both a
// verdict and a help entry, so checking and help share one judgement. Tree pointers are used only
// while the global section is held.
constexpr uint32_t kAllTypes = 0xFFFFFFFF;
constexpr uint32_t kNameMax = 48;
constexpr uint32_t kTypeWordCheckMax = 32;
constexpr uint32_t kNumberPartMax = 27;
constexpr uint32_t kExpandTypeWordMax = 46;
// Used as a message row, not as a number limit: walk_name passes it to say() for a number that may
// be created.
constexpr uint32_t kVirtualNumberText = 24;  // "Dialer interface number", as the help has it
constexpr uint32_t kNullTypeCode = 15;
constexpr uint32_t kChinese = 1;
constexpr uint32_t kListEmpty = 5;
// The two sizes below are how IFC_ListTreeNumbers tells which level a node is; they must equal the
// ulSize the tree gives its slot and adaptor nodes.
constexpr uint32_t kSlotLevelSize = 16;
constexpr uint32_t kAdaptorLevelSize = 3;

// A type must match a and b and must not match c; d names the types accepted without being
// present. The defaults let b match any type with an attribute bit set and leave c and d empty.
IFC_IF_FILTER_S filter_of(uint32_t a, uint32_t b = kAllTypes, uint32_t c = 0, uint32_t d = 0) {
  IFC_IF_FILTER_S filter;
  filter.a.ulMode = a;
  filter.b.ulMode = b;
  filter.c.ulMode = c;
  filter.d.ulMode = d;
  return filter;
}

// Either test is enough: a shared attribute bit, or the type's own entry in the selection. The
// bound on the code comes first because it indexes aucSelected.
bool selects(const IF_SELECT_TYPE_S& selection, uint32_t attributes, uint32_t code) {
  return (attributes & selection.ulMode) != 0 ||
         (code < kIfTypeCodes && selection.aucSelected[code] != 0);
}

// In these two configuration states absent types pass the filter and incomplete names pass the
// check, so a line can be taken before its interface exists.
bool replaying_or_owned() { return CFM_IsRecovering() != 0 || CFM_IsCfgRunOwner(kCfgNoOwner) != 0; }

// Presence is worked out before the filter is applied, so each call enters the global section
// through IFC_IsIfTypePresent.
bool passes(const IFC_IF_FILTER_S& filter, uint32_t row) {
  const IF_TYPE_INFO_S& info = if_type_table().pstTypeInfo[row];
  return IFC_TypePassFilter(IFC_IsIfTypePresent(row), info.ulAttribute, info.ulTypeCode, filter) !=
         0;
}

// Case is ignored, and an empty prefix begins every name, so callers that need a real word must
// test for emptiness themselves.
bool begins_with(std::string_view full, std::string_view prefix) {
  return prefix.size() <= full.size() &&
         compare_case_blind(full.substr(0, prefix.size()), prefix) == 0;
}

// The pointer goes on without its length, so the message texts have to be null-terminated. A
// missing text becomes "" and the result is not null.
const char* text_of(uint32_t row, bool chinese) {
  const IfMessage message = IF_Message(row);
  const std::string_view text = chinese ? message.chinese : message.english;
  return text.data() != nullptr ? text.data() : "";
}

// Sets the help to a row of the message table.
uint32_t say(IfNameHelp& help, std::string keyword, uint32_t row, uint32_t verdict) {
  help.keyword = std::move(keyword);
  help.english = text_of(row, false);
  help.chinese = text_of(row, true);
  return verdict;
}

// The keyword is the English text whatever the terminal's language; the two help texts carry both
// languages. The caller chooses the verdict, since the same message serves wrong and incomplete
// names.
uint32_t no_such(IfNameHelp& help, uint32_t verdict) {
  return say(help, std::string(IF_Message(kIfMsgNoSuchInterface).english), kIfMsgNoSuchInterface,
             verdict);
}

std::string range(uint32_t low, uint32_t high) {
  std::string text = "<";
  text.append(std::to_string(low)).append("-").append(std::to_string(high)).append(">");
  return text;
}

const char* mark_text(uint32_t mark) {
  switch (mark) {
    case kIfTreeNextNode:
      return "/";
    case kIfTreeChannelNode:
      return ":";
    default:
      return "<cr>";
  }
}

// The separator codes double as row numbers of the message table, so the same constant that marks
// '/' or ':' in a parsed name also finds its help text.
uint32_t mark_row(uint32_t mark) {
  switch (mark) {
    case kIfTreeNextNode:
      return kIfSepSlot;
    case kIfTreeChannelNode:
      return kIfSepChannel;
    default:
      return kIfMsgEnd;
  }
}

// Stricter than the tests in judge_reached: a Temporary, invisible or non-configurable interface
// is not listed as a port and cannot carry a sub-interface.
bool usable_record(const IFNET_S& ifnet) {
  return !IF_IsTempIf(ifnet.if_ulIfIndex) && IF_IsVisible(ifnet) && IF_IsConfigurable(ifnet);
}

// The root's first array is indexed by type row. The caller must hold the global section for as
// long as it uses the returned node.
const IF_TREE_NODE_S* type_node(uint32_t row) {
  const IF_TREE_NODE_S* root = IF_NameTreeRoot();
  if (root == nullptr || root->mark(0, row) == 0) return nullptr;
  return root->apEntries[0][row].node;
}

// The list of numbers in use as the help keyword; 14 when there are none.
uint32_t list_numbers(IfNameHelp& help, const IF_TREE_NODE_S& node, uint32_t verdict) {
  help.english = text_of(node.ulHelpRow, false);
  help.chinese = text_of(node.ulHelpRow, true);
  return IFC_ListTreeNumbers(node, help.keyword) == kListEmpty ? kIfNameIncomplete : verdict;
}

// Whether the main interface's link protocol forbids sub-interfaces (Atm, Serial, Pos).
bool link_forbids_sub_interfaces(const IFNET_S& main, IfTypeRow row) {
  const bool p2p_row =
      row == IfTypeRow::kAtm || row == IfTypeRow::kSerial || row == IfTypeRow::kPos;
  // The flag is looked at only for the three types above, and the ban is lifted while
  // CFM_IsCfgBusy reports non-zero.
  return p2p_row && (main.if_ulFlags & kIfNonBroadcastMultiAccess) == 0 && CFM_IsCfgBusy() == 0;
}

// Unlike no_such, the keyword itself follows the language of the current terminal line.
uint32_t forbidden_sub_interface(IfNameHelp& help) {
  const bool chinese = EXEC_GetLangId(EXEC_GetSelfLine()) == kChinese;
  help.keyword = text_of(kIfMsgNoSubIfUnderProtocol, chinese);
  help.english = text_of(kIfMsgNoSubIfUnderProtocol, false);
  help.chinese = text_of(kIfMsgNoSubIfUnderProtocol, true);
  return kIfNameToBeCreated;
}

// A name whose walk reached the interface `main` before '.'.
uint32_t judge_sub_interface(const IFC_IF_FILTER_S& filter, const IFNAME_S& name, uint32_t dot,
                             const IFNET_S& main, IfNameHelp& help) {
  // Here dot is the index of the '.' component. Numbers sit at odd indexes and separators at even
  // ones, so for type, 0, '/', 1, '.', 5 dot is 4 and the sub-interface number is component 5.
  const IF_TYPE_INFO_S& row = *name.pstTypeInfo;
  const auto type = static_cast<IfTypeRow>(name.aulComponent[0]);
  if ((row.ulAttribute & kIfTypeHasSubIf) == 0 || !usable_record(main)) {
    return no_such(help, kIfNameIncomplete);
  }
  const std::string sub_range = range(row.stSubIfNumber.min, row.stSubIfNumber.max);
  if (dot + 1 >= name.ulComponentNum) {  // ends with '.'
    if (link_forbids_sub_interfaces(main, type)) {
      // Only the help is wanted here; the returned verdict is dropped because a name without a
      // number after '.' cannot be accepted.
      forbidden_sub_interface(help);
      return kIfNameWrong;
    }
    return say(help, sub_range, kIfMsgSubIfNumber, kIfNameWrong);
  }
  // Nothing may follow the sub-interface number.
  if (dot + 2 < name.ulComponentNum) return no_such(help, kIfNameWrong);
  const uint32_t number = name.aulComponent[dot + 1];
  const bool inside = number >= row.stSubIfNumber.min && number <= row.stSubIfNumber.max;
  // The range is put in the help first, so it stays there for an existing number, one out of range
  // and one to be created; the calls below replace it where another message fits better.
  say(help, sub_range, kIfMsgSubIfNumber, 0);
  if (IF_FindSubIf(&main, number) != nullptr) return inside ? kIfNameUsable : kIfNameWrong;
  // Without the virtual bit in d the command may not create, so a missing sub-interface is
  // incomplete, which accept_verdict admits only in the states of replaying_or_owned.
  if ((filter.d.ulMode & kIfTypeVirtual) == 0) return no_such(help, kIfNameIncomplete);
  if (!inside) return kIfNameWrong;
  if (link_forbids_sub_interfaces(main, type)) return forbidden_sub_interface(help);
  return kIfNameToBeCreated;
}

// The end of a name whose walk reached an interface.
uint32_t judge_reached(const IFC_IF_FILTER_S& filter, const IFNET_S& ifnet,
                       const IF_TREE_NODE_S& level, bool channel, IfNameHelp& help) {
  // Under a channel group a creating command needs a configurable interface, while other commands
  // need only a visible one. The help then lists the channel numbers in use.
  if (channel) {
    const bool ok =
        (filter.d.ulMode & kIfTypeVirtual) != 0 ? IF_IsConfigurable(ifnet) : IF_IsVisible(ifnet);
    if (!ok) return no_such(help, kIfNameWrong);
    return list_numbers(help, level, kIfNameUsable);
  }
  if (!IF_IsConfigurable(ifnet)) return no_such(help, kIfNameWrong);
  // An interface with sub-interfaces may be followed by '.' or stand alone, so the help routines
  // add "<cr>" when they see this keyword.
  if (ifnet.if_pstFirstSubIf != nullptr) return say(help, ".", kIfSepSubIf, kIfNameUsable);
  const uint32_t verdict = list_numbers(help, level, kIfNameUsable);
  // The keyword stays the list of numbers, but the texts belonging to the level are cleared
  // because the name is already complete.
  help.english = help.chinese = nullptr;
  // A Temporary interface counts as incomplete whatever the listing gave, so it is accepted only
  // in the configuration states that accept_verdict allows.
  return IF_IsTempIf(ifnet.if_ulIfIndex) ? kIfNameIncomplete : verdict;
}

// A type without an interface: only a virtual one named for creation gets a range.
uint32_t judge_absent_type(const IFC_IF_FILTER_S& filter, const IFNAME_S& name, IfNameHelp& help) {
  const IF_TYPE_INFO_S& row = *name.pstTypeInfo;
  if ((row.ulAttribute & kIfTypeVirtual) == 0 || (filter.d.ulMode & kIfTypeVirtual) == 0) {
    return no_such(help, kIfNameIncomplete);
  }
  const std::string numbers = range(row.stIfNumber.min, row.stIfNumber.max);
  // With a range of 0 to 9, the bare type word and the number 9 both give "<0-9>" and the
  // to-be-created verdict; 10 falls through to "<>" and is wrong.
  if (name.ulComponentNum == 1) return say(help, numbers, row.ulNumberText, kIfNameToBeCreated);
  if (name.ulComponentNum == 2) {
    const uint32_t number = name.aulComponent[1];
    if (number >= row.stIfNumber.min && number <= row.stIfNumber.max) {
      return say(help, numbers, row.ulNumberText, kIfNameToBeCreated);
    }
  }
  help.keyword = "<>";
  return kIfNameWrong;
}

// The walk from the type's node along the name's numbers.
uint32_t walk_name(const IFC_IF_FILTER_S& filter, const IFNAME_S& name,
                   const IF_TREE_NODE_S& type_level, IfNameHelp& help) {
  // Each turn consumes a number and the separator after it, going one level down. For type, 1,
  // '/', 0, ':', 3 the turns are at 1, 3 and 5: number 1 leads to the next node, number 0 is
  // looked up in the channel array, and number 3 should reach a record.
  const IF_TYPE_INFO_S& row = *name.pstTypeInfo;
  const bool virtual_creation =
      (row.ulAttribute & kIfTypeVirtual) != 0 && (filter.d.ulMode & kIfTypeVirtual) != 0;
  const bool by_range = (filter.d.ulMode & (kIfTypeLogical | kIfTypeVirtual)) != 0;
  const uint32_t count = name.ulComponentNum;
  // Component 0 is the type and numbers and separators alternate after it, so an even count means
  // the last component is a number.
  const bool ends_with_number = count % 2 == 0;
  const IF_TREE_NODE_S* node = &type_level;
  const IFNET_S* reached = nullptr;
  const IF_TREE_NODE_S* reached_level = nullptr;
  bool channel = false;

  for (uint32_t pos = 1; pos < count; pos += 2) {
    const uint32_t number = name.aulComponent[pos];
    const bool last_number = pos + 1 >= count;
    const uint32_t separator = last_number ? 0 : name.aulComponent[pos + 1];
    if (node == nullptr) return no_such(help, kIfNameWrong);
    // Array 1 holds the channel groups and is used only for the first ':'; once inside a group the
    // numbers are looked up in array 0 again.
    const uint32_t array = separator == kIfSepChannel && !channel ? 1 : 0;
    if (array == 1 && node->aulCapacity[1] == 0) return no_such(help, kIfNameIncomplete);
    // For a filter that admits absent logical or virtual types, a number above the highest in use
    // is not refused here, as it may be one to create.
    if (!by_range && number > node->ulHighest) return no_such(help, kIfNameIncomplete);
    // This must stay ahead of mark(), which is indexed by the number.
    if (number >= node->ulSize) return no_such(help, kIfNameWrong);
    const uint32_t mark = node->mark(array, number);
    if (mark == 0 || number < node->ulLowest || number > node->ulHighest) {
      // The number is not in use, but it is the last one of a virtual type under a creating
      // filter, so it is offered for creation.
      if (virtual_creation && (pos + 1 == count || pos + 2 == count)) {
        return say(help, range(row.stIfNumber.min, row.stIfNumber.max), kVirtualNumberText,
                   kIfNameToBeCreated);
      }
      // The number exists only as a channel group, so the name has to go on with ':' and a channel
      // number.
      if (array == 0 && node->mark(1, number) != 0 && last_number) {
        return say(help, ":", kIfSepChannel, kIfNameWrong);
      }
      return no_such(help, kIfNameIncomplete);
    }
    // Provisional help for a name that stops here: what may follow its last number. If the walk
    // ends on an inner node this is what the user sees, for example "/" after a slot number;
    // judge_reached replaces it for a record.
    if (ends_with_number && last_number) {
      help.keyword = mark_text(mark);
      help.english = text_of(mark_row(mark), false);
      help.chinese = text_of(mark_row(mark), true);
    }
    if (mark == kIfTreeRecord) {
      reached = node->apEntries[array][number].ifnet;
      reached_level = node;
      // Only '.' may follow an interface; with any other separator the name goes on past a leaf
      // and is wrong.
      if (separator == kIfSepSubIf)
        return judge_sub_interface(filter, name, pos + 1, *reached, help);
      if (!last_number) return no_such(help, kIfNameWrong);
      break;
    }
    const IF_TREE_NODE_S* below = node->apEntries[array][number].node;
    if (mark == kIfTreeNextNode) {
      if (separator != kIfSepSlot && !last_number) return no_such(help, kIfNameWrong);
      if ((row.ulAttribute & kIfTypeLogical) != 0) return no_such(help, kIfNameWrong);
      node = below;
      // After a trailing '/' the numbers one level down are listed, but the name still lacks one.
      // With type, 1, '/' the count is 3 and pos is 1, so pos + 2 reaches the count.
      if (!last_number && pos + 2 >= count) {  // ends with '/'
        return list_numbers(help, *node, kIfNameWrong);
      }
      continue;
    }
    // A channel group: the channel number follows ':'.
    channel = true;
    node = below;
    if (last_number) return kIfNameWrong;
    if (pos + 2 >= count) return list_numbers(help, *node, kIfNameWrong);
  }
  // The numbers ran out on an inner node, so no interface is named; the help set in the loop is
  // kept.
  if (reached == nullptr) return kIfNameWrong;
  return judge_reached(filter, *reached, *reached_level, channel, help);
}

}  // namespace

std::span<const CliMessageRow> IFC_IfHelpTable() {
  // Rows 42 to 47 stay empty, so that every row sits at the position of its id.
  static const std::array<CliMessageRow, kIfMsgRows> table = [] {
    std::array<CliMessageRow, kIfMsgRows> rows{};
    // This loop writes all rows, so the rows set by hand must come after it, and kIfMsgRows has to
    // be larger than 190.
    for (uint32_t i = 0; i < rows.size(); ++i) {
      const bool empty = i >= 42 && i < 48;
      rows[i] = {i, empty ? "" : text_of(i, false), empty ? "" : text_of(i, true), ""};
    }
    rows[7] = {7, "Ethernet interface", "以太网接口", ""};
    // The help of the sub-interface link types and of the hidden listings.
    rows[184] = {184, "Point to point", "点到点", ""};
    rows[185] = {185, "One point to multipoint", "点到多点", ""};
    rows[189] = {189, "Display all interface(only for debug)  ", "显示所有接口（仅用于调试）  ",
                 ""};
    rows[190] = {190, " Display slot status(only for debug)   ", " 显示槽位状态（仅用于调试）   ",
                 ""};
    return rows;
  }();
  return table;
}

uint32_t IFC_IsIfTypePresent(uint32_t row) {
  if (row >= kIfTypeRows) return 0;
  // Held to the end because the node and its marks are read throughout.
  const GlobalSection hold;
  const IF_TREE_NODE_S* node = type_node(row);
  // The bounds of an empty node mean nothing, so the loop below may run only on one with entries.
  if (node == nullptr || node->empty()) return 0;
  // Logical and virtual types depend on no board, so one entry is enough. For the others the first
  // number is a slot, and at least one slot in use must hold a present board.
  if ((node->ulAttribute & (kIfTypeLogical | kIfTypeVirtual)) != 0) return 1;
  for (uint32_t i = node->ulLowest; i <= node->ulHighest; ++i) {
    if ((node->mark(0, i) != 0 || node->mark(1, i) != 0) && IF_IsSlotPresent(i) != 0) return 1;
  }
  return 0;
}

uint32_t IFC_TypePassFilter(uint32_t present, uint32_t attributes, uint32_t type_code,
                            const IFC_IF_FILTER_S& filter) {
  if (!selects(filter.a, attributes, type_code)) return 0;
  if (!selects(filter.b, attributes, type_code)) return 0;
  // Exclusion wins over a and b, and also over presence and d, which are consulted only
  // afterwards.
  if (selects(filter.c, attributes, type_code)) return 0;
  if (present != 0) return 1;
  return selects(filter.d, attributes, type_code) || replaying_or_owned() ? 1 : 0;
}

// An exact name gets no preference: a word that is one type's full name and also begins another's
// counts as two.
uint32_t IFC_CountTypePrefix(const IFC_IF_FILTER_S& filter, std::string_view word) {
  uint32_t count = 0;
  for (uint32_t row = 0; row < kIfTypeRows; ++row) {
    if (passes(filter, row) &&
        begins_with(if_type_table().pstTypeInfo[row].szFullName.data(), word)) {
      ++count;
    }
  }
  return count;
}

uint32_t IFC_ExpandIfName(const IFC_IF_FILTER_S& filter, std::string_view word, bool whole_name,
                          std::array<char, 48>& out) {
  // Cleared first, so a failed expansion leaves an empty name and a short copy stays terminated.
  // For that reason word must not point into out.
  out.fill('\0');
  std::string_view prefix = word;
  std::string_view rest;
  if (whole_name) {
    std::array<char, kExpandTypeWordMax + 1> type_word{};
    uint32_t length = 0;
    rest = word;
    // Splits off the type word and leaves the remainder in rest. If "eth" begins just one accepted
    // type, Ethernet, then "eth0/1" gives length 3 and rest "0/1", and the joined name is
    // "Ethernet0/1".
    if (IF_GetIfTypeWord(rest, type_word, kExpandTypeWordMax, length) != 0) return 1;
    prefix = word.substr(0, length);
  }
  if (prefix.empty()) return 1;
  const IF_TYPE_INFO_S* match = nullptr;
  for (uint32_t row = 0; row < kIfTypeRows; ++row) {
    const IF_TYPE_INFO_S& info = if_type_table().pstTypeInfo[row];
    if (!passes(filter, row) || !begins_with(info.szFullName.data(), prefix)) continue;
    // Two candidates make the abbreviation ambiguous, so it fails rather than taking the first
    // row.
    if (match != nullptr) return 1;  // ambiguous
    match = &info;
  }
  if (match == nullptr) return 1;
  std::string joined = match->szFullName.data();
  if (!whole_name) {
    joined.copy(out.data(), out.size() - 1);
    return 0;
  }
  joined.append(rest);
  // The joined name is parsed so that the result is in the parser's own spelling. At most 47
  // characters are allowed, which leaves room for the terminator.
  IFNAME_S parsed;
  if (joined.size() > kNameMax - 1 || IF_ParseIfName(parsed, joined) != 0) return 1;
  out = parsed.szIfName;
  return 0;
}

uint32_t IFC_ListTreeNumbers(const IF_TREE_NODE_S& node, std::string& keyword) {
  std::vector<uint32_t> numbers;
  // The level is recognised by its size alone. At slot and adaptor levels a mark is enough to list
  // a number; elsewhere an interface must also be usable, and a channel group counts too.
  const bool slot_level = node.ulSize == kSlotLevelSize;
  const bool adaptor_level = node.ulSize == kAdaptorLevelSize;
  for (uint32_t i = 0; !node.empty() && i <= node.ulHighest; ++i) {
    const uint32_t mark = node.mark(0, i);
    bool counts = mark != 0;
    if (!slot_level && !adaptor_level) {
      if (mark == kIfTreeRecord) counts = usable_record(*node.apEntries[0][i].ifnet);
      counts = counts || node.mark(1, i) != 0;
    }
    if (counts) numbers.push_back(i);
  }
  if (numbers.empty()) {
    keyword = slot_level      ? "<No slot number>"
              : adaptor_level ? "<No adapter number>"
                              : "<No port number>";
    return kListEmpty;
  }
  // A single number is written as a range with itself: 3 becomes "<3-3>".
  keyword = numbers.size() == 1 ? range(numbers[0], numbers[0]) : IF_FormatNumList(numbers);
  return 0;
}

// Outside the replay nothing is checked. During it the form and limits of the name are tested
// without the tree, since the interface may not exist yet.
uint32_t IFC_CheckRecoverName(const IFNAME_S& name) {
  if (CFM_IsRecovering() == 0) return kIfNameUsable;
  const IF_TYPE_INFO_S& row = *name.pstTypeInfo;
  if ((row.ulAttribute & kIfTypeLogical) != 0) {
    // Four components are type, number, '.' and sub-interface number; a logical type without
    // sub-interfaces stops at type and number.
    const uint32_t allowed = (row.ulAttribute & kIfTypeHasSubIf) != 0 ? 4 : 2;
    if (name.ulComponentNum > allowed) return kIfNameWrong;
    if (name.ulComponentNum == 2 && row.ulTypeCode == kNullTypeCode && name.aulComponent[1] != 0) {
      return kIfNameWrong;
    }
  }
  if (name.ulSubPos != 0) {
    const uint32_t number = name.aulComponent[name.ulComponentNum - 1];
    // A '.' with no number after it is wrong, and so is a number outside the type's sub-interface
    // range.
    if (name.ulSubPos + 1 >= name.ulComponentNum || number < row.stSubIfNumber.min ||
        number > row.stSubIfNumber.max) {
      return kIfNameWrong;
    }
  }
  return kIfNameUsable;
}

// Judges from the type table alone, so a number is usable here whether or not its interface
// exists.
uint32_t IFC_VirtualNumberHelp(std::string_view text, IfNameHelp& help) {
  IFNAME_S name;
  if (IF_ParseIfName(name, text) != 0) return no_such(help, kIfNameWrong);
  const IF_TYPE_INFO_S& row = *name.pstTypeInfo;
  if (name.ulComponentNum > 2 ||
      (name.ulComponentNum == 2 && name.aulComponent[1] > row.stIfNumber.max)) {
    return no_such(help, kIfNameWrong);
  }
  return say(help, range(row.stIfNumber.min, row.stIfNumber.max), row.ulNumberText, kIfNameUsable);
}

uint32_t IFC_CheckIfName(const IFC_IF_FILTER_S& filter, std::string_view text, IfNameHelp& help) {
  IFNAME_S name;
  if (IF_ParseIfName(name, text) != 0) return no_such(help, kIfNameWrong);
  if (IFC_CheckRecoverName(name) != kIfNameUsable) return no_such(help, kIfNameWrong);
  const IF_TYPE_INFO_S& row = *name.pstTypeInfo;
  const bool by_range = (filter.d.ulMode & (kIfTypeLogical | kIfTypeVirtual)) != 0;
  // A purely virtual type without a sub-interface needs no tree under such a filter, so it is
  // settled before the global section is entered.
  if ((row.ulAttribute & kIfTypeVirtual) != 0 && (row.ulAttribute & kIfTypeLogical) == 0 &&
      name.ulSubPos == 0 && by_range) {
    return IFC_VirtualNumberHelp(text, help);
  }
  // Held until the verdict is returned, because the judging routines follow node and interface
  // pointers taken from the tree.
  const GlobalSection hold;
  const IF_TREE_NODE_S* node = type_node(name.aulComponent[0]);
  if (node == nullptr || (node->aulCapacity[0] == 0 && node->aulCapacity[1] == 0)) {
    return judge_absent_type(filter, name, help);
  }
  if (name.ulComponentNum == 1) {
    // A type word alone is not yet a name. When creation is allowed for a logical type the help
    // gives the whole permitted range, otherwise the numbers in use.
    if ((row.ulAttribute & kIfTypeLogical) != 0 && (filter.d.ulMode & kIfTypeVirtual) != 0) {
      return say(help, range(row.stIfNumber.min, row.stIfNumber.max), node->ulHelpRow,
                 kIfNameWrong);
    }
    return list_numbers(help, *node, kIfNameWrong);
  }
  return walk_name(filter, name, *node, help);
}

namespace {

// Existing and creatable names pass; incomplete ones pass only while replaying_or_owned holds.
uint32_t accept_verdict(uint32_t verdict) {
  if (verdict == kIfNameUsable || verdict == kIfNameToBeCreated) return 0;
  if (verdict == kIfNameIncomplete && replaying_or_owned()) return 0;
  return 1;
}

void add_help(const IfNameHelp& help, CliVector** vector) {
  CLI_AddHelpItem(help.keyword, help.english, help.chinese, vector);
}

}  // namespace

uint32_t IFC_HelpNamePosition(const IFC_IF_FILTER_S& filter, std::string_view word,
                              CliVector** help) {
  if (help == nullptr || word.size() >= kNameMax) return 1;
  const std::span<const CliMessageRow> table = IFC_IfHelpTable();
  if (word == "?") {
    for (uint32_t row = 0; row < kIfTypeRows; ++row) {
      const IF_TYPE_INFO_S& info = if_type_table().pstTypeInfo[row];
      if (passes(filter, row)) {
        CLI_AddHelpItemById(info.szFullName.data(), table, info.ulTypeText, help);
      }
    }
    return 0;
  }
  std::vector<const IF_TYPE_INFO_S*> matches;
  bool complete = false;
  for (uint32_t row = 0; row < kIfTypeRows; ++row) {
    const IF_TYPE_INFO_S& info = if_type_table().pstTypeInfo[row];
    if (!passes(filter, row) || !begins_with(info.szFullName.data(), word)) continue;
    matches.push_back(&info);
    complete = complete || compare_case_blind(info.szFullName.data(), word) == 0;
  }
  // No type begins with the word, so it is probably a type with numbers, such as "eth0/". It is
  // expanded and judged as a whole name; if that fails an entry with an empty keyword is added.
  if (matches.empty()) {
    std::array<char, 48> expanded{};
    if (IFC_ExpandIfName(filter, word, true, expanded) != 0) {
      CLI_AddHelpItem("", nullptr, nullptr, help);
      return 0;
    }
    IfNameHelp found;
    IFC_CheckIfName(filter, expanded.data(), found);
    add_help(found, help);
    if (found.keyword == ".")
      CLI_AddHelpItem("<cr>", text_of(kIfMsgEnd, false), text_of(kIfMsgEnd, true), help);
    return 0;
  }
  if (matches.size() == 1) {
    const IF_TYPE_INFO_S& info = *matches.front();
    if (!complete) {
      CLI_AddHelpItem(info.szFullName.data(), text_of(info.ulTypeText, false),
                      text_of(info.ulTypeText, true), help);
    }
    // A single candidate also gets the help for its first number, so the user sees both the full
    // word and what follows it. Filters that select controllers show the word only.
    if ((filter.a.ulMode & kIfTypeController) == 0) {
      IfNameHelp found;
      IFC_CheckIfName(filter, info.szFullName.data(), found);
      add_help(found, help);
    }
    return 0;
  }
  for (const IF_TYPE_INFO_S* info : matches) {
    CLI_AddHelpItemById(info->szFullName.data(), table, info->ulTypeText, help);
  }
  return 0;
}

uint32_t IFC_HelpNumberPart(const IFC_IF_FILTER_S& filter, std::string_view type_word,
                            std::string_view numbers, CliVector** help) {
  if (numbers.size() > kNumberPartMax) return 1;
  std::array<char, 48> type{};
  // A type word that is unknown or ambiguous, or a missing help vector, adds nothing and still
  // returns 0.
  if (IFC_ExpandIfName(filter, type_word, false, type) != 0 || help == nullptr) return 0;
  std::string name = type.data();
  // A lone "?" means that no number has been typed, so the bare type is judged and the help shows
  // its first numbers.
  if (numbers != "?") name.append(numbers);
  IfNameHelp found;
  IFC_CheckIfName(filter, name, found);
  add_help(found, help);
  if (numbers != "?" && found.keyword == ".") {
    CLI_AddHelpItem("<cr>", text_of(kIfMsgEnd, false), text_of(kIfMsgEnd, true), help);
  }
  return 0;
}

uint32_t IFC_CheckTypeWord(const IFC_IF_FILTER_S& filter, std::string_view word) {
  return word.size() <= kTypeWordCheckMax && IFC_CountTypePrefix(filter, word) == 1 ? 0 : 1;
}

// The type word is expanded first, so "eth" with "0/1" is judged as the full name. The length is
// tested again after joining, since expansion can lengthen it.
uint32_t IFC_CheckTypeAndNumber(const IFC_IF_FILTER_S& filter, std::string_view type_word,
                                std::string_view numbers) {
  if (numbers.size() > kNumberPartMax) return 1;
  std::array<char, 48> type{};
  if (IFC_ExpandIfName(filter, type_word, false, type) != 0) return 1;
  std::string name = type.data();
  name.append(numbers);
  if (name.size() >= kNameMax) return 1;
  IfNameHelp help;
  return accept_verdict(IFC_CheckIfName(filter, name, help));
}

uint32_t IFC_CheckWholeName(const IFC_IF_FILTER_S& filter, std::string_view word) {
  // A word that still begins a type name is a type word whose number comes separately, so it is
  // refused here: "eth" is refused, while "eth0/1" goes on to be expanded.
  if (IFC_CountTypePrefix(filter, word) != 0) return 1;
  std::array<char, 48> name{};
  if (IFC_ExpandIfName(filter, word, true, name) != 0) return 1;
  IfNameHelp help;
  return accept_verdict(IFC_CheckIfName(filter, name.data(), help));
}

// word2 is the word being handled; word1 is the type word before it and is read only by the two
// number operations. An unknown operation fails.
uint32_t IFC_RunParaOp(const IFC_IF_FILTER_S& filter, uint32_t op, IfParaCall& call) {
  switch (op) {
    case kIfParaCheckTypeWord:
      return IFC_CheckTypeWord(filter, call.word2);
    case kIfParaHelpName:
      return IFC_HelpNamePosition(filter, call.word2, call.help);
    case kIfParaCheckTypeAndNumber:
      return IFC_CheckTypeAndNumber(filter, call.word1, call.word2);
    case kIfParaHelpNumber:
      return IFC_HelpNumberPart(filter, call.word1, call.word2, call.help);
    case kIfParaCheckWholeName:
      return IFC_CheckWholeName(filter, call.word2);
    case kIfParaNothing:
      return 0;
    case kIfParaExpandName:
    case kIfParaExpandTypeWord:
      if (call.out == nullptr) return 1;
      return IFC_ExpandIfName(filter, call.word2, op == kIfParaExpandName, *call.out);
    default:
      return 1;
  }
}

uint32_t IFC_IfNameParaType(uint32_t op, IfParaCall& call) {
  return IFC_RunParaOp(filter_of(kIfTypeInterface), op, call);
}

uint32_t IFC_ControllerParaType(uint32_t op, IfParaCall& call) {
  return IFC_RunParaOp(filter_of(kIfTypeController), op, call);
}

// With d set, absent logical and virtual types pass, and the virtual bit also lets the judging
// routines accept interfaces and sub-interfaces still to be created.
uint32_t IFC_IfNameParaTypeAll(uint32_t op, IfParaCall& call) {
  return IFC_RunParaOp(filter_of(kIfTypeInterface, kAllTypes, 0, kIfTypeLogical | kIfTypeVirtual),
                       op, call);
}

// b narrows the choice to types with at least one of the three attributes. As d is empty, a type
// that is not present passes only in the states of replaying_or_owned.
uint32_t IFC_IfNameParaTypeVirt(uint32_t op, IfParaCall& call) {
  return IFC_RunParaOp(
      filter_of(kIfTypeInterface, kIfTypeLogical | kIfTypeHasSubIf | kIfTypeVirtual, 0, 0), op,
      call);
}

uint32_t IFC_IfNameParaTypeEx(const IF_SELECT_TYPE_S* a, uint32_t op, IfParaCall& call) {
  if (a == nullptr) return 1;
  IFC_IF_FILTER_S filter = filter_of(0);
  filter.a = *a;
  return IFC_RunParaOp(filter, op, call);
}

// The caller's d both admits absent types and, through its virtual bit, decides whether names may
// be created. Selections made only by type code do not turn creation on, because the judging
// routines read ulMode alone.
uint32_t IFC_IfNameParaTypeAbsent(const IF_SELECT_TYPE_S* a, const IF_SELECT_TYPE_S* d, uint32_t op,
                                  IfParaCall& call) {
  if (a == nullptr || d == nullptr) return 1;
  IFC_IF_FILTER_S filter = filter_of(0);
  filter.a = *a;
  filter.d = *d;
  return IFC_RunParaOp(filter, op, call);
}

uint32_t IFC_IfNameParaTypeFilter(const IF_SELECT_TYPE_S* a, const IF_SELECT_TYPE_S* b,
                                  const IF_SELECT_TYPE_S* c, uint32_t op, IfParaCall& call) {
  if (a == nullptr || b == nullptr || c == nullptr) return 1;
  IFC_IF_FILTER_S filter;
  filter.a = *a;
  filter.b = *b;
  filter.c = *c;
  return IFC_RunParaOp(filter, op, call);
}

// Takes the interface types minus those the caller selects, by attribute or by type code.
uint32_t IFC_IfNameParaTypeExcept(const IF_SELECT_TYPE_S* c, uint32_t op, IfParaCall& call) {
  if (c == nullptr) return 1;
  IFC_IF_FILTER_S filter = filter_of(kIfTypeInterface);
  filter.c = *c;
  return IFC_RunParaOp(filter, op, call);
}

}  // namespace yrn
