// The matcher's candidates, their expansion along the command trees, the TEXT fallback, the
// command map test and the replay's dispatch decision. Runs in the task of the terminal whose line
// is matched; the held line of a replay is shared by all terminals.

#include "console/cli/candidates.h"

#include <cstring>
#include <string>

#include "console/cli/command_line.h"
#include "console/cli/tree_walk.h"
#include "console/config_file/sections.h"
#include "net/iface/index_table.h"
#include "os/global_section.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr uint32_t kEnableMapBits = kViewEnableMapBytes * 8;
constexpr uint32_t kParserCacheSwitchOid = 0x1501201;

std::string& held_text() {
  static std::string text;
  return text;
}

CmdCandidate* make_candidate(CliVector* path, uint32_t view_type) {
  auto* candidate =
      static_cast<CmdCandidate*>(VOS_Malloc_X(kCliMemCandidate, sizeof(CmdCandidate)));
  if (candidate == nullptr) return nullptr;
  *candidate = CmdCandidate{.path = path, .text_start = kCliNone, .view_type = view_type};
  return candidate;
}

// A path one element longer; null when memory is short.
CliVector* extended_path(const CliVector* path, CmdElement* element) {
  CliVector* longer = path == nullptr ? CLI_VectorInit(1) : CLI_VectorCopy(*path);
  if (longer == nullptr) return nullptr;
  if (CLI_VectorSetIndex(*longer, longer->used, element) == kCliNoSlot) {
    CLI_VectorFree(longer);
    return nullptr;
  }
  return longer;
}

bool store(CliVector& candidates, CmdCandidate* candidate) {
  const uint32_t slot = CLI_VectorSetIndex(candidates, candidates.used, candidate);
  if (slot == kCliNoSlot) return false;
  candidate->slot = slot;
  return true;
}

void free_unowned_ends(CliVector& followers, size_t from) {
  for (size_t i = from; i < followers.used; ++i) {
    auto* follower = static_cast<CmdElement*>(followers.slots[i]);
    if (follower != nullptr && CLI_IsEndElement(*follower)) CLI_FreeEndElement(follower);
  }
}

// Followers of the same view type become candidates; the rest is dropped.
bool add_followers(CliVector& fresh, const CmdCandidate& old, CliVector& followers) {
  for (size_t i = 0; i < followers.used; ++i) {
    auto* follower = static_cast<CmdElement*>(followers.slots[i]);
    if (follower->cursor != old.view_type) {
      if (CLI_IsEndElement(*follower)) CLI_FreeEndElement(follower);
      continue;
    }
    CliVector* path = extended_path(old.path, follower);
    CmdCandidate* candidate = path == nullptr ? nullptr : make_candidate(path, old.view_type);
    if (candidate == nullptr || !store(fresh, candidate)) {
      if (candidate != nullptr) {
        CLI_FreeCandidate(candidate);
      } else {
        CLI_VectorFree(path);
        if (CLI_IsEndElement(*follower)) CLI_FreeEndElement(follower);
      }
      free_unowned_ends(followers, i + 1);
      return false;
    }
    candidate->tolerated = old.tolerated;
    candidate->collision = old.collision;
  }
  return true;
}

const char* first_text(const CliVector& path) {
  const auto* first = CLI_VectorSlot<CmdElement>(path, 0);
  return first == nullptr ? "" : first->descriptor->text;
}

bool is_temporary(uint32_t ifindex) {
  const GlobalSection section;
  return IF_IsTempIf(ifindex);
}

uint32_t first_pass_action(const CmdCandidate& candidate, const CliTermState& state,
                           uint32_t kind) {
  const std::string_view first = first_text(*candidate.path);
  const auto* third = CLI_VectorSlot<CmdElement>(*candidate.path, 2);
  const bool held = (third != nullptr && third->oid == kParserCacheSwitchOid) || first == "vlan" ||
                    first == "interface" || (kind == kViewController && first == "firewall");
  if (held) {
    held_text() = state.input_line;
    return kRecoverySendHeld;
  }
  const std::string_view sent = kind == kViewController ? "channel-set" : "controller";
  return first == sent ? kRecoverySend : kRecoverySkip;
}

uint32_t second_pass_action(const CmdCandidate& candidate, const CliTermState& state,
                            uint32_t kind) {
  const std::string_view first = first_text(*candidate.path);
  if (first == "return") return kRecoverySkip;
  const uint32_t ifindex = state.view == nullptr ? kCliNone : state.view->ifindex;
  const bool temporary = ifindex != kCliNone && is_temporary(ifindex);
  if (kind == kViewController) {
    if (first == "channel-set") return kRecoverySkip;
    return temporary ? kRecoveryStore : kRecoverySendHeld;
  }
  if (first == "interface") return kRecoverySendInterface;
  return temporary ? kRecoveryStore : kRecoverySend;
}

}  // namespace

CliVector* CLI_StartCandidates(uint32_t view_type) {
  CliVector* empty = CLI_VectorInit(1);
  CliVector* firsts = CLI_VectorInit(1);
  CliVector* candidates = CLI_VectorInit(1);
  bool made = empty != nullptr && firsts != nullptr && candidates != nullptr;
  if (made && CLI_CollectNextElements(*empty, view_type, *firsts) != 0) {
    free_unowned_ends(*firsts, 0);
    made = false;
  }
  for (size_t i = 0; made && i < firsts->used; ++i) {
    auto* first = static_cast<CmdElement*>(firsts->slots[i]);
    CliVector* path = extended_path(nullptr, first);
    CmdCandidate* candidate = path == nullptr ? nullptr : make_candidate(path, first->cursor);
    made = candidate != nullptr && store(*candidates, candidate);
    if (made) continue;
    if (candidate != nullptr) {
      CLI_FreeCandidate(candidate);
    } else {
      CLI_VectorFree(path);
      if (CLI_IsEndElement(*first)) CLI_FreeEndElement(first);
    }
    free_unowned_ends(*firsts, i + 1);
  }
  CLI_VectorFree(empty);
  CLI_VectorFree(firsts);
  if (!made) CLI_FreeCandidates(candidates);
  return candidates;
}

uint32_t CLI_ExpandCandidates(CliVector*& candidates, uint32_t view_type) {
  CliVector* fresh = CLI_VectorInit(1);
  CliVector* followers = CLI_VectorInit(1);
  bool expanded = fresh != nullptr && followers != nullptr;
  for (size_t i = 0; expanded && i < candidates->used; ++i) {
    const auto* old = static_cast<const CmdCandidate*>(candidates->slots[i]);
    if (old == nullptr) continue;
    CLI_VectorClear(*followers);
    if (CLI_CollectNextElements(*old->path, view_type, *followers) != 0) {
      free_unowned_ends(*followers, 0);
      expanded = false;
      break;
    }
    expanded = followers->used != 0 && add_followers(*fresh, *old, *followers);
  }
  CLI_VectorFree(followers);
  if (!expanded) {
    CLI_FreeCandidates(fresh);
    return 1;
  }
  CLI_FreeCandidates(candidates);
  candidates = fresh;
  return 0;
}

uint32_t CLI_CandidateComplete(const CmdCandidate& candidate) {
  if (candidate.path == nullptr || candidate.path->used == 0) return 0;
  const auto* last = CLI_VectorSlot<CmdElement>(*candidate.path, candidate.path->used - 1);
  return last != nullptr && CLI_IsEndElement(*last) ? 1 : 0;
}

void CLI_FreeCandidate(CmdCandidate* candidate) {
  if (candidate == nullptr) return;
  if (candidate->path != nullptr) {
    if (CLI_CandidateComplete(*candidate) != 0) {
      CLI_FreeEndElement(
          static_cast<CmdElement*>(CLI_VectorTake(*candidate->path, candidate->path->used - 1)));
    }
    CLI_VectorFree(candidate->path);
  }
  VOS_Free_X(candidate);
}

void CLI_FreeCandidates(CliVector*& candidates) {
  if (candidates == nullptr) return;
  CLI_VectorForEach<CmdCandidate>(*candidates, CLI_FreeCandidate);
  CLI_VectorFree(candidates);
  candidates = nullptr;
}

uint32_t CLI_SaveTextCandidates(const CliVector& candidates, LineMatchRec& record, uint32_t word) {
  if (record.saved == nullptr) record.saved = CLI_VectorInit(1);
  if (record.saved == nullptr) return 1;
  for (size_t i = 0; i < candidates.used; ++i) {
    const auto* candidate = static_cast<const CmdCandidate*>(candidates.slots[i]);
    if (candidate == nullptr || candidate->text_start == kCliNone || word < record.word) continue;
    CliVector* path = CLI_VectorCopy(*candidate->path);
    CmdCandidate* copy = path == nullptr ? nullptr : make_candidate(path, candidate->view_type);
    if (copy == nullptr || !store(*record.saved, copy)) {
      CLI_VectorFree(path);
      VOS_Free_X(copy);
      return 1;
    }
    copy->text_start = candidate->text_start;
    record.word = word;
  }
  for (size_t i = 0; i < record.saved->used; ++i) {
    auto* saved = static_cast<CmdCandidate*>(record.saved->slots[i]);
    if (saved != nullptr && saved->text_start < record.word) {
      CLI_VectorUnset(*record.saved, i);
      CLI_FreeCandidate(saved);
    }
  }
  return 0;
}

void CLI_FreeLineMatchRec(LineMatchRec& record) {
  CLI_FreeCandidates(record.saved);
  record.word = 0;
}

bool CLI_IsCmdEnabled(const CmdMode& mode, const CmdElement& element) {
  if (element.index >= kEnableMapBits) return true;
  const CmdMode* holder = &mode;
  const CmdTemplet* type = CLI_GetCmdTemplet(element.cursor);
  if (type != nullptr && kEveryViewType == type->name) {
    holder = CLI_FindCmdModeInTemplet(*type, mode.name);
    if (holder == nullptr) return true;
  }
  return (holder->enable_map[element.index / 8] & (1U << (element.index % 8))) != 0;
}

uint32_t CLI_GetCmdModule(const CliVector& path, const CliVector* extended, uint32_t& module) {
  constexpr uint32_t kModuleMask = 0xFFFF0000;
  if (extended != nullptr) {
    for (size_t i = 0; i < extended->used; ++i) {
      const auto* element = static_cast<const ExtendCmdElement*>(extended->slots[i]);
      if (element != nullptr) {
        module = element->oid & kModuleMask;
        return 0;
      }
    }
  }
  for (size_t i = 0; i < path.used; ++i) {
    const auto* element = static_cast<const CmdElement*>(path.slots[i]);
    if (element != nullptr && element->oid != kCliNone && !CLI_IsEndElement(*element)) {
      module = element->oid & kModuleMask;
      return 0;
    }
  }
  return 1;
}

uint32_t CLI_CheckRecoveryDispatch(const CmdCandidate& candidate, const CliTermState& state) {
  const CmdTemplet* view_type =
      state.view == nullptr ? nullptr : CLI_GetCmdTemplet(state.view->view_type);
  const uint32_t kind = view_type == nullptr ? kViewTop : view_type->kind;
  switch (CFM_GetCfgState()) {
    case kCfgStateFirstPass:
      return first_pass_action(candidate, state, kind);
    case kCfgStateSecondPass:
      return second_pass_action(candidate, state, kind);
    default:
      return kRecoverySend;
  }
}

std::string_view CLI_HeldCmdText() { return held_text(); }

void CLI_ClearHeldCmdText() { held_text().clear(); }

}  // namespace yrn
