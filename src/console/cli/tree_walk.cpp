// The command-tree walk. A descent that tries every alternative of a branch at the word where the
// branch started, repeats a branch as its counts allow, and leaves an alternative that may not
// come twice out of the later repetitions. What a sequence or a repetition does from a given word
// is worked out once and kept for the rest of the pass, so that the many ways of sharing the
// words among nested repetitions cost no more than the states they reach. Runs in the task that
// matches a line.

#include "console/cli/tree_walk.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "console/cli/command_line.h"
#include "console/cli/templates.h"
#include "console/cli/term_state.h"
#include "console/cli/text.h"
#include "console/cli/views.h"
#include "console/terminal/output.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

// What a part of the tree does from one word on, in the order of the descent: an element offered
// where the words ran out, or the end of the part reached at a word position with the command
// record of the last command alternative on the way.
struct Step {
  const CmdElement* offer;  // null for an end
  size_t reached;
  uint32_t record;
};
using Steps = std::vector<Step>;

// Drops what can change nothing: an offer made before, and an end met before unless it is the
// last time it is met (the last complete command at the root names the record). What follows an
// end depends only on the end, and offers are made once.
Steps without_repeats(const Steps& steps) {
  std::set<std::pair<size_t, uint32_t>> later;
  std::vector<bool> last(steps.size(), false);
  for (size_t i = steps.size(); i-- > 0;) {
    if (steps[i].offer == nullptr) {
      last[i] = later.emplace(steps[i].reached, steps[i].record).second;
    }
  }
  std::set<const CmdElement*> offered;
  std::set<std::pair<size_t, uint32_t>> ended;
  Steps kept;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const bool first = step.offer != nullptr ? offered.insert(step.offer).second
                                             : ended.emplace(step.reached, step.record).second;
    if (first || last[i]) kept.push_back(step);
  }
  return kept;
}

class Walk {
 public:
  Walk(const CmdTemplet& view_type, const CliVector& path, CliVector& out)
      : view_type_(view_type), path_(path), out_(out) {}

  bool short_of_memory = false;

  // False when two commands at the root are complete at once.
  bool run() {
    const CmdElement& root = *CLI_GetCmdNode(view_type_, view_type_.root);
    uint32_t complete = 0;
    uint32_t record = kCliNone;
    CLI_VectorForEach<CmdBranchRec>(*root.alternatives, [&](const CmdBranchRec* alternative) {
      bool full = false;
      for (const Step& step : sequence(alternative->first, 0, alternative->record)) {
        if (step.offer != nullptr) {
          offer(*step.offer);
        } else if (step.reached == path_.used) {
          full = true;
          record = step.record;
        }
      }
      complete += full ? 1 : 0;
    });
    if (complete > 1) return false;
    if (complete == 1) append_end(record);
    return true;
  }

 private:
  // A repetition of a branch, with what decides the rest of it: the repetition, or once the
  // needed ones are done and the first is past, only how many more the words and the counts
  // allow; and, in a branch whose alternatives may not come twice, those already taken.
  using RepeatKey = std::tuple<uint32_t, size_t, uint32_t, uint32_t, std::vector<uint32_t>>;
  static constexpr uint32_t kRoundsLeft = 1U << 31;

  // From `first` to the end of its sequence.
  const Steps& sequence(uint32_t first, size_t position, uint32_t record) {
    const auto key = std::make_tuple(first, position, record);
    if (const auto kept = sequences_.find(key); kept != sequences_.end()) return kept->second;
    Steps steps;
    if (const CmdElement* node = CLI_GetCmdNode(view_type_, first); node != nullptr) {
      const Steps own = node->is_element() ? element(*node, position, record) : Steps{};
      const Steps& reached = node->is_element() ? own : repeat(*node, position, 1, {}, record);
      for (const Step& step : reached) {
        if (step.offer != nullptr || node->next == kCliNone) {
          steps.push_back(step);
        } else {
          const Steps& rest = sequence(node->next, step.reached, step.record);
          steps.insert(steps.end(), rest.begin(), rest.end());
        }
      }
    }
    return sequences_.emplace(key, without_repeats(steps)).first->second;
  }

  Steps element(const CmdElement& node, size_t position, uint32_t record) const {
    if (position == path_.used) return {{.offer = &node, .reached = position, .record = record}};
    const auto* typed = static_cast<const CmdElement*>(path_.slots[position]);
    if (typed == nullptr || CLI_CompareNode(node, *typed) != kElementsSame) return {};
    return {{.offer = nullptr, .reached = position + 1, .record = record}};
  }

  // Repetition `round` of a branch, counting from 1, and those that may follow it.
  const Steps& repeat(const CmdElement& branch, size_t position, uint32_t round,
                      std::vector<uint32_t> taken, uint32_t record) {
    std::ranges::sort(taken);
    const uint32_t settled = std::max(branch.fewest, 2U);
    const size_t rounds_left =
        std::min<size_t>(branch.most > round ? branch.most - round : 0, path_.used - position + 1);
    const uint32_t state =
        round < settled ? round : kRoundsLeft | static_cast<uint32_t>(rounds_left);
    RepeatKey key{branch.index, position, state, record, taken};
    if (const auto kept = repeats_.find(key); kept != repeats_.end()) return kept->second;
    Steps steps;
    CLI_VectorForEach<CmdBranchRec>(*branch.alternatives, [&](const CmdBranchRec* alternative) {
      if (branch.repeats() == 0 && std::ranges::binary_search(taken, alternative->index)) return;
      const uint32_t own = alternative->record != kCliNone ? alternative->record : record;
      for (const Step& step : sequence(alternative->first, position, own)) {
        if (step.offer != nullptr) {
          steps.push_back(step);
          continue;
        }
        if (round >= branch.fewest) steps.push_back(step);
        if (round < branch.most && step.reached > position) {
          std::vector<uint32_t> more = taken;
          if (branch.repeats() == 0) more.push_back(alternative->index);
          const Steps& further =
              repeat(branch, step.reached, round + 1, std::move(more), step.record);
          steps.insert(steps.end(), further.begin(), further.end());
        }
      }
    });
    if (round == 1 && (branch.optional != 0 || branch.fewest == 0)) {
      steps.push_back({.offer = nullptr, .reached = position, .record = record});
    }
    return repeats_.emplace(std::move(key), without_repeats(steps)).first->second;
  }

  void offer(const CmdElement& node) {
    if (CLI_IsElementAbsent(out_, node) == 0) return;
    if (CLI_VectorSetIndex(out_, out_.used, const_cast<CmdElement*>(&node)) == kCliNoSlot) {
      short_of_memory = true;
    }
  }

  void append_end(uint32_t record) {
    auto* end = static_cast<CmdElement*>(VOS_Malloc_X(kCliMemElement, sizeof(CmdElement)));
    auto* desc = static_cast<CmdWordDesc*>(VOS_Malloc_X(kCliMemWordDesc, sizeof(CmdWordDesc)));
    if (end == nullptr || desc == nullptr) {
      VOS_Free_X(end);
      VOS_Free_X(desc);
      short_of_memory = true;
      return;
    }
    *desc = CmdWordDesc{};
    std::memcpy(desc->text, kCmdEndWord, sizeof kCmdEndWord);
    *end = CmdElement{.kind = kCmdElementNode,
                      .next = kCliNone,
                      .owner = kCliNone,
                      .index = kCliNone,
                      .cursor = view_type_.index,
                      .descriptor = desc,
                      .oid = record,
                      .fewest = 1};
    if (CLI_VectorSetIndex(out_, out_.used, end) == kCliNoSlot) {
      CLI_FreeEndElement(end);
      short_of_memory = true;
    }
  }

  const CmdTemplet& view_type_;
  const CliVector& path_;
  CliVector& out_;
  // What was worked out in this pass. The steps are read while the tables grow: a map's entries
  // stay where they are.
  std::map<std::tuple<uint32_t, size_t, uint32_t>, Steps> sequences_;
  std::map<RepeatKey, Steps> repeats_;
};

const CmdTemplet* every_view_type() {
  const CliVector* table = command_line().view_types;
  if (table == nullptr) return nullptr;
  for (size_t i = 0; i < table->used; ++i) {
    const auto* view_type = static_cast<const CmdTemplet*>(table->slots[i]);
    if (view_type != nullptr && CLI_EqualIgnoringCase(view_type->name, kEveryViewType)) {
      return view_type;
    }
  }
  return nullptr;
}

// The next links are not followed past the branch of index `stop`.
void collect(CliVector& out, const CmdTemplet& view_type, uint32_t at, uint32_t stop,
             uint32_t mode) {
  while (at != kCliNone) {
    CmdElement* node = CLI_GetCmdNode(view_type, at);
    if (node == nullptr) return;
    const bool wanted =
        mode == kCollectAll || mode == (node->is_element() ? kCollectElements : kCollectBranches);
    if (wanted) CLI_VectorSetIndex(out, out.used, node);
    if (!node->is_element()) {
      CLI_VectorForEach<CmdBranchRec>(*node->alternatives, [&](const CmdBranchRec* alternative) {
        collect(out, view_type, alternative->first, stop, mode);
      });
      if (node->index == stop) return;
    }
    at = node->next;
  }
}

}  // namespace

void CLI_CollectTreeNodes(CliVector& out, uint32_t start, uint32_t view_type, uint32_t stop,
                          uint32_t mode) {
  const CmdTemplet* type = CLI_GetCmdTemplet(view_type);
  if (type != nullptr) collect(out, *type, start, stop, mode);
}

void CLI_ShowAllCmds(uint32_t view_type, const CliTermState& state) {
  const CmdTemplet* type = CLI_GetCmdTemplet(view_type);
  if (type == nullptr) return;
  CliVector* paths = CLI_ExpandCmdPaths(type->root, view_type);
  if (paths == nullptr) return;
  std::string text = "----------------- display all commands in the ";
  text.append(type->name).append(" ---------------------\r\n");
  uint32_t number = 0;
  CLI_VectorForEach<const CliVector>(*paths, [&](const CliVector* path) {
    text.append("No ").append(std::to_string(++number)).append("  Command is: ");
    if (CLI_CountMatchingCmds(*path, view_type) != 1) {
      text.append("\r\n now is showing, unknown command !");
    }
    CLI_VectorForEach<const CmdElement>(
        *path, [&](const CmdElement* element) { text.append(element->descriptor->text); });
    text.append("\r\n");
  });
  text.append(" ----------------------------Sum : ")
      .append(std::to_string(number))
      .append("-----------------------------\r\n");
  CLI_FreeCmdPaths(paths);
  EXEC_OutStringToLog(state.terminal, text);
}

bool CLI_IsEndElement(const CmdElement& element) {
  return element.index == kCliNone && element.descriptor != nullptr &&
         std::strcmp(element.descriptor->text, kCmdEndWord) == 0;
}

void CLI_FreeEndElement(CmdElement* element) {
  if (element == nullptr) return;
  VOS_Free_X(element->descriptor);
  VOS_Free_X(element);
}

uint32_t CLI_IsElementAbsent(const CliVector& elements, const CmdElement& element) {
  for (size_t i = 0; i < elements.used; ++i) {
    const auto* held = static_cast<const CmdElement*>(elements.slots[i]);
    if (held != nullptr && held->index == element.index && held->cursor == element.cursor) {
      return 0;
    }
  }
  return 1;
}

uint32_t CLI_CompareNode(const CmdElement& node, const CmdElement& element) {
  const bool same = node.index == element.index && node.oid == element.oid &&
                    std::strcmp(node.descriptor->text, element.descriptor->text) == 0;
  return same ? kElementsSame : kElementsDiffer;
}

uint32_t CLI_CollectNextElements(const CliVector& path, uint32_t view_type, CliVector& out) {
  const CmdTemplet* own = CLI_GetCmdTemplet(view_type);
  if (own == nullptr) return 0;
  Walk in_own(*own, path, out);
  const bool go_on = in_own.run();
  if (in_own.short_of_memory) return 1;
  const CmdTemplet* every = every_view_type();
  if (!go_on || every == nullptr || every == own) return 0;
  Walk in_every(*every, path, out);
  in_every.run();
  return in_every.short_of_memory ? 1 : 0;
}

}  // namespace yrn
