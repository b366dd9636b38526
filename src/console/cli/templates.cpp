// Template parsing and the merge of a new command into a view type's tree. Runs in the task that
// registers a module's commands.

#include "console/cli/templates.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "console/cli/command_caches.h"
#include "console/cli/command_line.h"
#include "console/cli/text.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr size_t kTokenMax = 64;
constexpr size_t kBoundDigitsMax = 10;

std::optional<uint32_t> decimal(std::string_view digits) {
  if (digits.empty()) return 0;
  if (digits.size() > kBoundDigitsMax) return std::nullopt;
  uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

struct Counts {
  uint32_t fewest;
  uint32_t most;
};

// "#<a-b>" or "&<a-b>"; what follows the ">" does not count.
std::optional<Counts> suffix_range(std::string_view token) {
  if (token.size() < 2 || token[1] != '<') return std::nullopt;
  const size_t dash = token.find('-', 2);
  if (dash == std::string_view::npos) return std::nullopt;
  const size_t close = token.find('>', dash + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const auto fewest = decimal(token.substr(2, dash - 2));
  const auto most = decimal(token.substr(dash + 1, close - dash - 1));
  if (!fewest || !most || *fewest > *most) return std::nullopt;
  return Counts{*fewest, *most};
}

// The element number of "$n", or 0 for anything else.
uint32_t element_number(std::string_view token) {
  if (token.size() < 2 || token[0] != '$' || token.size() > kBoundDigitsMax + 1) return 0;
  const auto n = decimal(token.substr(1));
  return n.value_or(0);
}

std::vector<std::string_view> split_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && CLI_IsBlank(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !CLI_IsBlank(text[at])) ++at;
    if (at > start) tokens.push_back(text.substr(start, at - start));
  }
  return tokens;
}

bool well_formed(std::string_view token) {
  if (token.size() > kTokenMax) return false;
  const char first = token.front();
  const char last = token.back();
  if (first == '{' || first == '[' || first == '|' || first == '*' || last == '}' || last == ']') {
    return token.size() == 1;
  }
  if (first == '$') return element_number(token) != 0;
  return first == ']' || first == '}' || first == '#' || first == '&';
}

bool is_marker(const CmdElement& node, char token) {
  return node.kind == kCmdMarkerNode && node.descriptor->text[0] == token;
}

// One installation: the copies it made, the nodes it put into the view type's table, the markers
// of the template. Whatever it did not hand to the tree goes when it ends.
class Installation {
 public:
  Installation(CmdTemplet& view_type, uint32_t level) : view_type_(view_type), level_(level) {}
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  ~Installation() {
    for (CmdElement* copy : copies_) CLI_FreeCmdNode(copy);
    for (CmdElement* marker : markers_) CLI_FreeCmdNode(marker);
    if (committed_) return;
    for (CmdElement* node : appended_) {
      CLI_VectorUnset(*view_type_.nodes, node->index);
      CLI_FreeCmdNode(node);
    }
  }

  bool copy_elements(const CliVector& elements) {
    copies_.assign(elements.used, nullptr);
    for (size_t i = 0; i < elements.used; ++i) {
      const auto* element = static_cast<const CmdElement*>(elements.slots[i]);
      if (element == nullptr) continue;
      auto* copy = static_cast<CmdElement*>(VOS_Malloc_X(kCliMemElement, sizeof(CmdElement)));
      if (copy == nullptr) return false;
      *copy = CmdElement{.kind = element->kind,
                         .next = kCliNone,
                         .owner = kCliNone,
                         .index = kCliNone,
                         .cursor = element->cursor,
                         .counter = element->counter,
                         .descriptor = element->descriptor,
                         .oid = element->oid,
                         .most = element->most,
                         .fewest = element->fewest,
                         .hidden = element->hidden};
      copies_[i] = copy;
    }
    return true;
  }

  // The first node of the new sequence, or null for a malformed template.
  CmdElement* parse(const std::vector<std::string_view>& tokens) {
    for (const std::string_view token : tokens) {
      if (!take_token(token)) return nullptr;
    }
    for (const CmdElement* item : stack_) {
      if (item->kind == kCmdMarkerNode) return nullptr;
    }
    if (stack_.empty()) return nullptr;
    for (size_t i = 0; i < stack_.size(); ++i) {
      stack_[i]->next = i + 1 < stack_.size() ? stack_[i + 1]->index : kCliNone;
      sequence_.push_back(stack_[i]);
    }
    return stack_.front();
  }

  bool merge(uint32_t record);

  void commit() { committed_ = true; }

 private:
  CmdElement* node(uint32_t index) const { return CLI_GetCmdNode(view_type_, index); }

  bool append(CmdElement* node) {
    const uint32_t slot = CLI_VectorSet(*view_type_.nodes, node);
    if (slot == kCliNoSlot) return false;
    node->index = slot;
    appended_.push_back(node);
    return true;
  }

  bool take_token(std::string_view token) {
    switch (token.front()) {
      case '$':
        return push_element(element_number(token));
      case '[':
      case '{':
      case '|':
        return push_marker(token);
      case ']':
        return close_group('[', true);
      case '}':
        return close_group('{', false);
      case '*':
      case '#':
      case '&':
        return set_counts(token);
      default:
        return false;
    }
  }

  bool push_element(uint32_t n) {
    if (n == 0 || n > copies_.size() || copies_[n - 1] == nullptr) return false;
    CmdElement* element = copies_[n - 1];
    if (!append(element)) return false;
    copies_[n - 1] = nullptr;
    char* blank = std::strchr(element->descriptor->text, ' ');
    if (blank != nullptr) *blank = '\0';
    element->owner = kCliNone;
    element->level = level_;
    element->installed_level = level_;
    element->cursor = view_type_.index;
    element->counter = 0;
    stack_.push_back(element);
    return true;
  }

  bool push_marker(std::string_view token) {
    auto* marker = static_cast<CmdElement*>(VOS_Malloc_X(kCliMemElement, sizeof(CmdElement)));
    auto* desc = static_cast<CmdWordDesc*>(VOS_Malloc_X(kCliMemWordDesc, sizeof(CmdWordDesc)));
    if (marker == nullptr || desc == nullptr) {
      VOS_Free_X(marker);
      VOS_Free_X(desc);
      return false;
    }
    *desc = CmdWordDesc{};
    std::memcpy(desc->text, token.data(), token.size());
    *marker = CmdElement{.kind = kCmdMarkerNode,
                         .next = kCliNone,
                         .owner = kCliNone,
                         .index = kCliNone,
                         .cursor = kCliNone,
                         .descriptor = desc,
                         .fewest = 1};
    markers_.push_back(marker);
    stack_.push_back(marker);
    return true;
  }

  CmdBranchRec* open_alternative(CmdElement& group) {
    auto* alternative =
        static_cast<CmdBranchRec*>(VOS_Malloc_X(kCliMemBranchRec, sizeof(CmdBranchRec)));
    if (alternative == nullptr) return nullptr;
    const uint32_t slot = CLI_VectorSet(*group.alternatives, alternative);
    if (slot == kCliNoSlot) {
      VOS_Free_X(alternative);
      return nullptr;
    }
    *alternative = CmdBranchRec{.first = kCliNone, .index = slot, .record = kCliNone};
    return alternative;
  }

  bool close_group(char opening, bool optional) {
    const char other = opening == '[' ? '{' : '[';
    std::vector<CmdElement*> items;
    while (true) {
      if (stack_.empty()) return false;
      CmdElement* item = stack_.back();
      stack_.pop_back();
      if (is_marker(*item, opening)) break;
      if (is_marker(*item, other)) return false;
      items.insert(items.begin(), item);
    }
    CmdElement* group = CLI_MakeBranchNode(optional ? 1 : 0, 0);
    if (group == nullptr) return false;
    if (!append(group)) {
      CLI_FreeCmdNode(group);
      return false;
    }
    CmdBranchRec* alternative = open_alternative(*group);
    CmdElement* last = nullptr;
    for (CmdElement* item : items) {
      if (alternative == nullptr) return false;
      if (is_marker(*item, '|')) {
        if (last == nullptr) return false;
        last->next = kCliNone;
        last = nullptr;
        alternative = open_alternative(*group);
        continue;
      }
      item->owner = group->index;
      if (last == nullptr) {
        alternative->first = item->index;
      } else {
        last->next = item->index;
      }
      last = item;
    }
    if (alternative == nullptr || last == nullptr) return false;
    last->next = kCliNone;
    stack_.push_back(group);
    return true;
  }

  void mark_repeats(const CmdElement& group, uint32_t mark) {
    CLI_VectorForEach<CmdBranchRec>(*group.alternatives, [&](const CmdBranchRec* alternative) {
      for (uint32_t at = alternative->first; at != kCliNone;) {
        CmdElement* item = node(at);
        if (item->is_branch()) {
          mark_repeats(*item, mark);
        } else {
          item->repeat_mark() = mark;
        }
        at = item->next;
      }
    });
  }

  bool set_counts(std::string_view token) {
    if (stack_.empty() || !stack_.back()->is_branch()) return false;
    CmdElement& group = *stack_.back();
    if (token == "*") {
      group.fewest = 1;
      group.most = CLI_VectorCount(*group.alternatives);
      group.repeats() = 0;
      return true;
    }
    const auto counts = suffix_range(token);
    if (!counts) return false;
    group.fewest = counts->fewest;
    group.most = counts->most;
    group.repeats() = 1;
    mark_repeats(group, token.front() == '#' ? 1 : 0);
    return true;
  }

  struct SharedPrefix {
    uint32_t count = 0;
    CmdElement* last = nullptr;      // the last shared node of the tree
    CmdBranchRec* holder = nullptr;  // the alternative whose sequence holds it
  };

  bool shares(const CmdElement& tree_node, size_t position) const {
    const CmdElement& fresh = *sequence_[position];
    return tree_node.is_element() && fresh.is_element() && tree_node.next != kCliNone &&
           position + 1 < sequence_.size() &&
           CLI_CompareElements(tree_node, fresh) == kElementsSame &&
           tree_node.installed_level == fresh.installed_level && tree_node.oid == fresh.oid;
  }

  SharedPrefix longest_prefix(const CmdElement& branch, size_t position) const {
    SharedPrefix best;
    CLI_VectorForEach<CmdBranchRec>(*branch.alternatives, [&](CmdBranchRec* alternative) {
      SharedPrefix here;
      size_t at = position;
      for (uint32_t index = alternative->first; index != kCliNone && at < sequence_.size();) {
        CmdElement* tree_node = node(index);
        if (!shares(*tree_node, at)) break;
        ++here.count;
        here.last = tree_node;
        here.holder = alternative;
        const CmdElement* after = node(tree_node->next);
        if (after->is_branch() && after->command_branch() != 0) {
          const SharedPrefix deeper = longest_prefix(*after, at + 1);
          if (deeper.count != 0) {
            here.count += deeper.count;
            here.last = deeper.last;
            here.holder = deeper.holder;
          }
          break;
        }
        index = tree_node->next;
        ++at;
      }
      if (here.count >= best.count) best = here;
    });
    return best;
  }

  void own_from(size_t position, uint32_t owner) {
    for (size_t i = position; i < sequence_.size(); ++i) sequence_[i]->owner = owner;
  }

  CmdTemplet& view_type_;
  uint32_t level_;
  std::vector<CmdElement*> copies_;    // by element position; null once used
  std::vector<CmdElement*> appended_;  // put into the node table by this installation
  std::vector<CmdElement*> markers_;
  std::vector<CmdElement*> stack_;
  std::vector<CmdElement*> sequence_;  // the new command's top-level nodes, in order
  bool committed_ = false;
};

// Everything that can fail is made before the tree changes.
bool Installation::merge(uint32_t record) {
  CmdElement& root = *node(view_type_.root);
  const SharedPrefix shared = longest_prefix(root, 0);
  const size_t m = shared.count;
  CmdElement* const first_new = sequence_[m];
  auto* added = static_cast<CmdBranchRec*>(VOS_Malloc_X(kCliMemBranchRec, sizeof(CmdBranchRec)));
  if (added == nullptr) return false;

  CmdElement* target = m == 0 ? &root : node(shared.last->next);
  CmdElement* split = nullptr;
  CmdBranchRec* continued = nullptr;
  if (m != 0 && !(target->is_branch() && target->command_branch() != 0)) {
    split = CLI_MakeBranchNode(0, 1);
    continued = static_cast<CmdBranchRec*>(VOS_Malloc_X(kCliMemBranchRec, sizeof(CmdBranchRec)));
    const bool made = split != nullptr && continued != nullptr &&
                      CLI_VectorSetIndex(*split->alternatives, 0, continued) != kCliNoSlot &&
                      CLI_VectorSetIndex(*split->alternatives, 1, added) != kCliNoSlot &&
                      append(split);
    if (!made) {
      if (split != nullptr && split->alternatives != nullptr) CLI_VectorClear(*split->alternatives);
      CLI_FreeCmdNode(split);
      VOS_Free_X(continued);
      VOS_Free_X(added);
      return false;
    }
    *continued = CmdBranchRec{.first = target->index, .index = 0, .record = shared.holder->record};
    *added = CmdBranchRec{.first = first_new->index, .index = 1, .record = record};
    split->owner = shared.last->owner;
    split->cursor = kCliNone;
    for (uint32_t at = target->index; at != kCliNone; at = node(at)->next) {
      node(at)->owner = split->index;
    }
    shared.holder->record = kCliNone;
    shared.last->next = split->index;
    own_from(m, split->index);
  } else {
    const uint32_t slot = CLI_VectorSet(*target->alternatives, added);
    if (slot == kCliNoSlot) {
      VOS_Free_X(added);
      return false;
    }
    *added = CmdBranchRec{.first = first_new->index, .index = slot, .record = record};
    own_from(m, target->index);
  }

  // The shared nodes of the new sequence are the tree's already.
  for (size_t i = 0; i < m; ++i) {
    CmdElement* duplicate = sequence_[i];
    CLI_VectorUnset(*view_type_.nodes, duplicate->index);
    std::erase(appended_, duplicate);
    CLI_FreeCmdNode(duplicate);
  }
  return true;
}

uint32_t install(CmdTemplet* view_type, std::string_view text, uint32_t level,
                 const CliVector& elements, CliVector* extended, CmdPreCheck pre_check,
                 uint32_t wait, CmdReplyHandler reply, uint32_t flag) {
  if (!VOS_Assert_X(level <= kCmdLevelMax)) level = kCmdLevelMax;
  if (view_type == nullptr) return kCliRefused;
  const std::vector<std::string_view> tokens = split_tokens(text);
  if (tokens.empty()) return kCliRefused;
  std::vector<uint32_t> named;
  for (const std::string_view token : tokens) {
    if (!well_formed(token)) return kCliRefused;
    const uint32_t n = element_number(token);
    if (n == 0) continue;
    if (std::find(named.begin(), named.end(), n) != named.end()) return kCliRefused;
    named.push_back(n);
  }

  const MutexLock lock(command_line().mutex);
  Installation installation(*view_type, level);
  if (!installation.copy_elements(elements) || installation.parse(tokens) == nullptr) {
    return kCliRefused;
  }
  auto* record = static_cast<CmdRecord*>(VOS_Malloc_X(kCliMemCmdRecord, sizeof(CmdRecord)));
  if (record == nullptr) return kCliRefused;
  const uint32_t index = CLI_VectorSet(*view_type->records, record);
  if (index == kCliNoSlot) {
    VOS_Free_X(record);
    return kCliRefused;
  }
  *record = CmdRecord{.extended = extended,
                      .level = level,
                      .index = index,
                      .pre_check = pre_check,
                      .wait = wait == kCliNone ? 0 : wait,
                      .reply = reply,
                      .flag = flag};
  if (!installation.merge(index)) {
    CLI_VectorUnset(*view_type->records, index);
    VOS_Free_X(record);
    return kCliRefused;
  }
  installation.commit();
  CLI_EmptyCmdCaches(*view_type);
  return kCliOk;
}

uint32_t install_in_kind(uint32_t kind, std::string_view text, uint32_t level,
                         const CliVector& elements, CliVector* extended, CmdPreCheck pre_check,
                         uint32_t wait, CmdReplyHandler reply, uint32_t flag) {
  if (kind == kEveryViewKind) {
    return install(CLI_FindCmdTemplet(kEveryViewType), text, level, elements, extended, pre_check,
                   wait, reply, flag);
  }
  const CliVector* table = command_line().view_types;
  if (table == nullptr) return kCliRefused;
  for (size_t i = 0; i < table->used; ++i) {
    auto* view_type = static_cast<CmdTemplet*>(table->slots[i]);
    if (view_type == nullptr || view_type->kind != kind) continue;
    if (install(view_type, text, level, elements, extended, pre_check, wait, reply, flag) !=
        kCliOk) {
      return kCliRefused;
    }
  }
  return kCliOk;
}

enum class Family { kKeyword, kInteger, kHex, kString, kEnum, kOther };

Family family_of(const CmdWordDesc& desc) {
  const std::string_view text = desc.text;
  if (!CLI_IsParameterText(text)) return Family::kKeyword;
  if (text.starts_with("INTEGER")) return Family::kInteger;
  if (text.starts_with("HEX")) return Family::kHex;
  if (text.starts_with("STRING")) return Family::kString;
  if (text.starts_with("ENUM")) return Family::kEnum;
  return Family::kOther;
}

}  // namespace

uint32_t CLI_CompareElements(const CmdElement& a, const CmdElement& b) {
  const CmdWordDesc& x = *a.descriptor;
  const CmdWordDesc& y = *b.descriptor;
  const Family fx = family_of(x);
  const Family fy = family_of(y);
  const bool same_text = std::strcmp(x.text, y.text) == 0;
  if (fx == Family::kKeyword && fy == Family::kKeyword) {
    return same_text ? kElementsSame : kElementsDiffer;
  }
  if (CLI_IsTextElement(x) && CLI_IsTextElement(y)) {
    return &a == &b ? kElementsSame : kElementsTwoTexts;
  }
  const bool x_both = x.check != nullptr && x.help != nullptr;
  const bool y_both = y.check != nullptr && y.help != nullptr;
  const bool x_neither = x.check == nullptr && x.help == nullptr;
  const bool y_neither = y.check == nullptr && y.help == nullptr;
  if (x_both && y_both && x.check != y.check && x.help != y.help) return kElementsDiffer;
  if ((x_both && y_neither) || (x_neither && y_both)) return kElementsDiffer;
  if (fx == fy && (fx == Family::kInteger || fx == Family::kHex || fx == Family::kString)) {
    return x.min <= y.max && y.min <= x.max ? kElementsSame : kElementsDiffer;
  }
  if (fx == Family::kEnum && fy == Family::kEnum) return kElementsSame;
  return same_text ? kElementsSame : kElementsDiffer;
}

uint32_t CLI_InstallCmd(std::string_view view_type, std::string_view text, uint32_t level,
                        const CliVector& elements, CliVector* extended, CmdPreCheck pre_check,
                        uint32_t wait, uint32_t flag) {
  return install(CLI_FindCmdTemplet(view_type), text, level, elements, extended, pre_check, wait,
                 nullptr, flag);
}

uint32_t CLI_InstallCmdWithReply(std::string_view view_type, std::string_view text, uint32_t level,
                                 const CliVector& elements, CliVector* extended,
                                 CmdPreCheck pre_check, uint32_t wait, CmdReplyHandler reply,
                                 uint32_t flag) {
  return install(CLI_FindCmdTemplet(view_type), text, level, elements, extended, pre_check, wait,
                 reply, flag);
}

uint32_t CLI_InstallCmdInKind(uint32_t kind, std::string_view text, uint32_t level,
                              const CliVector& elements, CliVector* extended, CmdPreCheck pre_check,
                              uint32_t wait, uint32_t flag) {
  return install_in_kind(kind, text, level, elements, extended, pre_check, wait, nullptr, flag);
}

uint32_t CLI_InstallCmdWithReplyInKind(uint32_t kind, std::string_view text, uint32_t level,
                                       const CliVector& elements, CliVector* extended,
                                       CmdPreCheck pre_check, uint32_t wait, CmdReplyHandler reply,
                                       uint32_t flag) {
  return install_in_kind(kind, text, level, elements, extended, pre_check, wait, reply, flag);
}

}  // namespace yrn
