// The command-tree walk. A backtracking descent: every alternative of a branch starts at the word
// where the branch started, a branch repeats as its counts allow, and an alternative that may not
// come twice is left out of the later repetitions. Runs in the task that matches a line.

#include "console/cli/tree_walk.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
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

// Called where a sequence ends, with the word position reached and the command record of the
// last command branch alternative on the way.
using Continue = std::function<void(size_t position, uint32_t record)>;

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
      sequence(alternative->first, 0, alternative->record, [&](size_t position, uint32_t found) {
        if (position != path_.used) return;
        full = true;
        record = found;
      });
      complete += full ? 1 : 0;
    });
    if (complete > 1) return false;
    if (complete == 1) append_end(record);
    return true;
  }

 private:
  void sequence(uint32_t first, size_t position, uint32_t record, const Continue& next) {
    const CmdElement* node = CLI_GetCmdNode(view_type_, first);
    if (node == nullptr) return;
    const Continue after = [&](size_t reached, uint32_t found) {
      if (node->next == kCliNone) return next(reached, found);
      sequence(node->next, reached, found, next);
    };
    if (node->is_element()) return element(*node, position, record, after);
    repeat(*node, position, 1, std::vector<uint32_t>{}, record, after);
  }

  void element(const CmdElement& node, size_t position, uint32_t record, const Continue& next) {
    if (position == path_.used) {
      offer(node);
      return;
    }
    const auto* typed = static_cast<const CmdElement*>(path_.slots[position]);
    if (typed != nullptr && CLI_CompareNode(node, *typed) == kElementsSame) {
      next(position + 1, record);
    }
  }

  // One more repetition of a branch, `round` counting from 1.
  void repeat(const CmdElement& branch, size_t position, uint32_t round,
              const std::vector<uint32_t>& taken, uint32_t record, const Continue& next) {
    CLI_VectorForEach<CmdBranchRec>(*branch.alternatives, [&](const CmdBranchRec* alternative) {
      if (branch.repeats() == 0 &&
          std::find(taken.begin(), taken.end(), alternative->index) != taken.end()) {
        return;
      }
      const uint32_t own = alternative->record != kCliNone ? alternative->record : record;
      sequence(alternative->first, position, own, [&](size_t reached, uint32_t found) {
        if (round >= branch.fewest) next(reached, found);
        if (round < branch.most && reached > position) {
          std::vector<uint32_t> more = taken;
          more.push_back(alternative->index);
          repeat(branch, reached, round + 1, more, found, next);
        }
      });
    });
    if (round == 1 && (branch.optional != 0 || branch.fewest == 0)) next(position, record);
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
