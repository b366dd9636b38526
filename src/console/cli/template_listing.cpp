// Reads a view type's command tree back: as the templates that would build it again, and as every
// word sequence that it accepts. Runs in the task of the terminal that asks for a listing.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/cli/candidates.h"
#include "console/cli/templates.h"
#include "console/cli/tree_walk.h"
#include "console/terminal/output.h"
#include "console/terminal/paging.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr uint32_t kCliMemWord = 0x01500001;

using Tokens = std::vector<std::string>;
using Path = std::vector<CmdElement*>;
using Paths = std::vector<Path>;

std::string element_token(const CmdElement& element) {
  if (CLI_IsTextElement(*element.descriptor))
    return element.descriptor->max == 1 ? "TEXT1" : "TEXT0";
  return element.descriptor->text;
}

class Uncompiler {
 public:
  explicit Uncompiler(const CmdTemplet& view_type) : view_type_(view_type) {}

  std::vector<Tokens> commands;

  void walk_sequence(uint32_t first, Tokens tokens) {
    bool in_command_branch = false;
    for (uint32_t at = first; at != kCliNone;) {
      const CmdElement& node = *CLI_GetCmdNode(view_type_, at);
      if (node.is_branch() && node.command_branch() != 0) {
        CLI_VectorForEach<CmdBranchRec>(*node.alternatives, [&](const CmdBranchRec* alternative) {
          walk_sequence(alternative->first, tokens);
        });
        return;
      }
      if (node.is_branch()) {
        write_group(node, tokens);
      } else {
        tokens.push_back(element_token(node));
      }
      const CmdElement* owner = CLI_GetCmdNode(view_type_, node.owner);
      in_command_branch = owner != nullptr && owner->command_branch() != 0;
      at = node.next;
    }
    if (in_command_branch) commands.push_back(std::move(tokens));
  }

 private:
  void write_group(const CmdElement& group, Tokens& tokens) {
    tokens.emplace_back(group.optional != 0 ? "[" : "{");
    bool first_alternative = true;
    CLI_VectorForEach<CmdBranchRec>(*group.alternatives, [&](const CmdBranchRec* alternative) {
      if (!first_alternative) tokens.emplace_back("|");
      first_alternative = false;
      for (uint32_t at = alternative->first; at != kCliNone;) {
        const CmdElement& node = *CLI_GetCmdNode(view_type_, at);
        if (node.is_branch()) {
          write_group(node, tokens);
        } else {
          tokens.push_back(element_token(node));
        }
        at = node.next;
      }
    });
    tokens.emplace_back(group.optional != 0 ? "]" : "}");
    if (group.most <= 1) return;
    if (group.repeats() == 0) {
      tokens.emplace_back("*");
      return;
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%c<%u-%u>",
                  CLI_GetGroupRepeatMark(group, view_type_.index) == 0 ? '&' : '#', group.fewest,
                  group.most);
    tokens.emplace_back(suffix);
  }

  const CmdTemplet& view_type_;
};

class Expander {
 public:
  explicit Expander(const CmdTemplet& view_type) : view_type_(view_type) {}

  Paths sequence(uint32_t first, Paths set) const {
    for (uint32_t at = first; at != kCliNone;) {
      CmdElement* node = CLI_GetCmdNode(view_type_, at);
      if (node->is_branch()) {
        set = group(*node, std::move(set));
      } else {
        for (Path& path : set) path.push_back(node);
      }
      at = node->next;
    }
    return set;
  }

 private:
  Paths group(const CmdElement& branch, Paths set) const {
    Paths pool;
    CLI_VectorForEach<CmdBranchRec>(*branch.alternatives, [&](const CmdBranchRec* alternative) {
      for (Path& path : sequence(alternative->first, Paths{Path{}}))
        pool.push_back(std::move(path));
    });
    Paths arrangements;
    std::vector<size_t> chosen;
    arrange(pool, branch.fewest, branch.repeats() != 0, chosen, arrangements);
    Paths extended;
    for (const Path& path : set) {
      for (const Path& arrangement : arrangements) {
        Path longer = path;
        longer.insert(longer.end(), arrangement.begin(), arrangement.end());
        extended.push_back(std::move(longer));
      }
    }
    if (branch.optional == 0) return extended;
    set.insert(set.end(), extended.begin(), extended.end());
    return set;
  }

  static void arrange(const Paths& pool, uint32_t count, bool repeat, std::vector<size_t>& chosen,
                      Paths& out) {
    if (chosen.size() == count) {
      Path words;
      for (const size_t i : chosen) words.insert(words.end(), pool[i].begin(), pool[i].end());
      out.push_back(std::move(words));
      return;
    }
    for (size_t i = 0; i < pool.size(); ++i) {
      if (!repeat && std::find(chosen.begin(), chosen.end(), i) != chosen.end()) continue;
      chosen.push_back(i);
      arrange(pool, count, repeat, chosen, out);
      chosen.pop_back();
    }
  }

  const CmdTemplet& view_type_;
};

void free_token_vector(CliVector* tokens) {
  CLI_VectorForEach<char>(*tokens, [](char* token) { VOS_Free_X(token); });
  CLI_VectorFree(tokens);
}

CliVector* token_vector(const Tokens& tokens) {
  CliVector* vector = CLI_VectorInit(static_cast<uint32_t>(tokens.size()));
  if (vector == nullptr) return nullptr;
  for (const std::string& token : tokens) {
    auto* text = static_cast<char*>(VOS_Malloc_X(kCliMemWord, token.size() + 1));
    if (text == nullptr || CLI_VectorSetIndex(*vector, vector->used, text) == kCliNoSlot) {
      VOS_Free_X(text);
      free_token_vector(vector);
      return nullptr;
    }
    std::memcpy(text, token.c_str(), token.size() + 1);
  }
  return vector;
}

}  // namespace

uint32_t CLI_GetGroupRepeatMark(const CmdElement& group, uint32_t view_type) {
  const CmdTemplet* type = CLI_GetCmdTemplet(view_type);
  const auto* alternative = CLI_VectorSlot<CmdBranchRec>(*group.alternatives, 0);
  if (type == nullptr || alternative == nullptr) return 0;
  CmdElement* first = CLI_GetCmdNode(*type, alternative->first);
  return first == nullptr ? 0 : first->repeat_mark();
}

uint32_t CLI_UncompileCmdTree(uint32_t root, CliVector& commands, uint32_t view_type) {
  const CmdTemplet* type = CLI_GetCmdTemplet(view_type);
  if (type == nullptr || CLI_GetCmdNode(*type, root) == nullptr) return kCliRefused;
  Uncompiler uncompiler(*type);
  uncompiler.walk_sequence(root, {});
  const size_t before = commands.used;
  for (const Tokens& tokens : uncompiler.commands) {
    CliVector* vector = token_vector(tokens);
    if (vector == nullptr || CLI_VectorSetIndex(commands, commands.used, vector) == kCliNoSlot) {
      if (vector != nullptr) free_token_vector(vector);
      while (commands.used > before)
        free_token_vector(static_cast<CliVector*>(CLI_VectorTake(commands, commands.used - 1)));
      return kCliRefused;
    }
  }
  return kCliOk;
}

std::vector<std::string> CLI_CmdTemplateLines(const CmdTemplet& view_type) {
  Uncompiler uncompiler(view_type);
  uncompiler.walk_sequence(view_type.root, {});
  std::vector<std::string> lines;
  for (const Tokens& tokens : uncompiler.commands) {
    std::string line = "\r\n";
    for (const std::string& token : tokens) line.append(" ").append(token);
    lines.push_back(std::move(line));
  }
  return lines;
}

uint32_t CLI_ShowCmdTemplates(std::string_view view_type, uint32_t terminal, uint32_t& count,
                              uint32_t print) {
  const CmdTemplet* type = CLI_FindCmdTemplet(view_type);
  if (type == nullptr || CLI_GetCmdNode(*type, type->root) == nullptr) return kCliRefused;
  if (print != 0) {
    std::string head = "\r\n";
    head.append(view_type).append(" include these command antitypes:\r\n");
    EXEC_OutStringToLog(terminal, head);
  }
  const std::vector<std::string> lines = CLI_CmdTemplateLines(*type);
  if (lines.empty()) {
    EXEC_OutStringToLog(terminal, "\r\nUncompiled error! \r\n");
    return kCliRefused;
  }
  bool printing = print != 0;
  uint32_t shown_lines = kExecNewDisplay;
  uint32_t screen_length = EXEC_GetScreenLength(terminal);
  for (const std::string& line : lines) {
    if (printing)
      printing = EXEC_OutStringMore(terminal, line, shown_lines, screen_length) == kExecGoOn;
  }
  count = static_cast<uint32_t>(lines.size());
  if (printing) {
    EXEC_OutStringToLog(terminal, "\r\n");
    char total[64];
    std::snprintf(total, sizeof total, "\r\n%% Command antitypes account is %u.\r\n", count);
    EXEC_OutStringToLog(terminal, total);
  }
  return kCliOk;
}

void CLI_FreeUncompiled(CliVector& commands) {
  CLI_VectorForEach<CliVector>(commands, free_token_vector);
  CLI_VectorClear(commands);
}

CliVector* CLI_ExpandCmdPaths(uint32_t start, uint32_t view_type) {
  const CmdTemplet* type = CLI_GetCmdTemplet(view_type);
  if (type == nullptr || CLI_GetCmdNode(*type, start) == nullptr) return nullptr;
  const Paths paths = Expander(*type).sequence(start, Paths{Path{}});
  CliVector* result = CLI_VectorInit(static_cast<uint32_t>(paths.size()));
  if (result == nullptr) return nullptr;
  for (const Path& path : paths) {
    CliVector* vector = CLI_VectorInit(static_cast<uint32_t>(path.size()));
    bool stored = vector != nullptr;
    for (size_t i = 0; stored && i < path.size(); ++i) {
      stored = CLI_VectorSetIndex(*vector, i, path[i]) != kCliNoSlot;
    }
    if (!stored || CLI_VectorSetIndex(*result, result->used, vector) == kCliNoSlot) {
      CLI_VectorFree(vector);
      CLI_FreeCmdPaths(result);
      return nullptr;
    }
  }
  return result;
}

uint32_t CLI_CountMatchingCmds(const CliVector& path, uint32_t view_type) {
  constexpr uint32_t kSeveral = 2;
  CliVector* candidates = CLI_StartCandidates(view_type);
  if (candidates == nullptr) return 0;
  for (size_t i = 0; i < candidates->used; ++i) {
    auto* candidate = static_cast<CmdCandidate*>(candidates->slots[i]);
    if (candidate != nullptr && candidate->view_type != view_type) {
      CLI_VectorUnset(*candidates, i);
      CLI_FreeCandidate(candidate);
    }
  }
  uint32_t answer = kSeveral + 1;  // none yet
  for (size_t position = 0; position < path.used && answer > kSeveral; ++position) {
    const auto* wanted = static_cast<const CmdElement*>(path.slots[position]);
    bool kept = false;
    for (size_t i = 0; i < candidates->used && answer > kSeveral; ++i) {
      auto* candidate = static_cast<CmdCandidate*>(candidates->slots[i]);
      if (candidate == nullptr) continue;
      const auto* element = CLI_VectorSlot<CmdElement>(*candidate->path, position);
      const uint32_t compared = element == nullptr || CLI_IsEndElement(*element)
                                    ? kElementsDiffer
                                    : CLI_CompareElements(*element, *wanted);
      if (compared == kElementsTwoTexts) answer = kSeveral;
      if (compared == kElementsSame) {
        kept = true;
        continue;
      }
      CLI_VectorUnset(*candidates, i);
      CLI_FreeCandidate(candidate);
    }
    if (answer <= kSeveral) break;
    if (!kept || CLI_ExpandCandidates(candidates, view_type) != 0) answer = 0;
  }
  if (answer > kSeveral) {
    uint32_t complete = 0;
    CLI_VectorForEach<CmdCandidate>(*candidates, [&](const CmdCandidate* candidate) {
      complete += CLI_CandidateComplete(*candidate);
    });
    answer = std::min(complete, kSeveral);
  }
  CLI_FreeCandidates(candidates);
  return answer;
}

void CLI_FreeCmdPaths(CliVector* paths) {
  if (paths == nullptr) return;
  CLI_VectorForEach<CliVector>(*paths, CLI_VectorFree);
  CLI_VectorFree(paths);
}

}  // namespace yrn
