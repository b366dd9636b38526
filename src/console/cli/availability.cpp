// Command availability: the search of a command by its text and the changes made to the nodes
// it reaches, to the view instances' command maps and to the command-privilege records.

#include "console/cli/availability.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "console/cli/candidates.h"
#include "console/cli/command_caches.h"
#include "console/cli/command_line.h"
#include "console/cli/matching.h"
#include "console/cli/text.h"
#include "console/cli/text_values.h"
#include "console/cli/tree_walk.h"
#include "console/cli/words.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr std::string_view kShellViewType = "shell";
constexpr std::string_view kSuperWord = "super";
constexpr std::string_view kLevelRefused = "\r\nCan not modify this command with privilege level!";

// How far the words are followed.
enum class Reach : uint8_t {
  kLastWord,   // every candidate ends with the element of the last word
  kFollowers,  // every candidate ends with an element that may follow the words
  kLevel,      // as kLastWord; ambiguity is no failure and the last word is not resolved
};

// The candidates that a command text reaches in a view type, owned until it goes.
class CommandSearch {
 public:
  ~CommandSearch() {
    CLI_FreeCandidates(candidates_);
    CLI_FreeWordVec(words_);
  }

  // 0, or 1 for no words, an ambiguity (except for levels) or a failed expansion. A word that
  // fits nothing leaves no candidate.
  uint32_t run(std::string_view text, uint32_t view_type, Reach reach, uint32_t user_level,
               uint32_t hidden_aware, CliTermState& state) {
    char lowered[kCliLineMax + 1];
    if (text.size() > kCliLineMax || CLI_StrLowerCopy(text, lowered) != 0) return 1;
    words_ = CLI_SplitLine(lowered);
    if (words_ == nullptr) return 1;
    candidates_ = CLI_StartCandidates(view_type);
    if (candidates_ == nullptr) return 1;
    first_count_ = CLI_VectorCount(*candidates_);
    const auto count = static_cast<uint32_t>(words_->used);
    for (uint32_t i = 0; i < count; ++i) {
      const bool last = i + 1 == count;
      last_word_ = i;
      grade_ = CLI_MatchWord(*words_, *candidates_, i, 0, user_level, hidden_aware, state, 1);
      if (grade_ <= kGradeAmbiguous) {
        CLI_FreeCandidates(candidates_);
        return 0;
      }
      if (reach == Reach::kLevel && last) break;
      const uint32_t grade = reach == Reach::kLastWord && last && grade_ == kGradeKeywordPrefix
                                 ? kGradeKeywordExact
                                 : grade_;
      if (CLI_ResolveByGrade(*words_, *candidates_, i, grade, state, 1) != 0 &&
          reach != Reach::kLevel) {
        return 1;
      }
      if (grade_ == kGradeText || (reach != Reach::kFollowers && last)) break;
      if (CLI_ExpandCandidates(candidates_, view_type) != 0) return 1;
    }
    return 0;
  }

  // Calls `visit` with each candidate that is not tolerated.
  template <typename Visit>
  void for_each(Visit&& visit) const {
    if (candidates_ == nullptr) return;
    CLI_VectorForEach<CmdCandidate>(*candidates_, [&](CmdCandidate* candidate) {
      if (candidate->tolerated == 0) visit(*candidate);
    });
  }

  bool tolerated_met() const {
    bool met = false;
    if (candidates_ != nullptr) {
      CLI_VectorForEach<CmdCandidate>(*candidates_, [&](const CmdCandidate* candidate) {
        met = met || candidate->tolerated != 0;
      });
    }
    return met;
  }

  CmdElement* at_last_word(const CmdCandidate& candidate) const {
    return CLI_VectorSlot<CmdElement>(*candidate.path, last_word_);
  }
  uint32_t grade() const { return grade_; }
  uint32_t first_count() const { return first_count_; }
  uint32_t last_word() const { return last_word_; }

 private:
  CliVector* words_ = nullptr;
  CliVector* candidates_ = nullptr;
  uint32_t grade_ = kGradeUnrecognized;
  uint32_t last_word_ = 0;
  uint32_t first_count_ = 0;
};

// The elements that an operation changes, each once.
class ElementSet {
 public:
  // True when the element was not yet there.
  bool add(CmdElement* element) {
    if (element == nullptr || CLI_IsEndElement(*element)) return false;
    for (const CmdElement* seen : elements_) {
      if (seen->index == element->index && seen->cursor == element->cursor) return false;
    }
    elements_.push_back(element);
    return true;
  }
  // Every usable element of the path.
  uint32_t add_usable(const CliVector& path) {
    uint32_t added = 0;
    CLI_VectorForEach<CmdElement>(path, [&](CmdElement* element) {
      if (element->fewest == 1 && add(element)) ++added;
    });
    return added;
  }
  const std::vector<CmdElement*>& elements() const { return elements_; }
  bool empty() const { return elements_.empty(); }

 private:
  std::vector<CmdElement*> elements_;
};

// A scratch state for matching in the instance.
CliTermState scratch_state(CmdMode* mode, std::string_view text) {
  CliTermState state{};
  state.view = mode;
  state.match_mark = 1;
  const size_t length = std::min(text.size(), kCliLineMax);
  std::memcpy(state.input_line, text.data(), length);
  state.input_line[length] = '\0';
  return state;
}

uint32_t switch_all(CmdMode& mode, const ElementSet& set, uint32_t on) {
  for (const CmdElement* element : set.elements()) {
    if (!CLI_SwitchCmdElement(mode, *element, on)) return 1;
  }
  return 0;
}

bool is_every_view(uint32_t view_type) {
  const CmdTemplet* type = CLI_GetCmdTemplet(view_type);
  return type != nullptr && kEveryViewType == type->name;
}

uint32_t set_open(std::string_view mode_name, uint32_t open) {
  CmdMode* mode = CLI_FindCmdMode(mode_name);
  if (mode == nullptr) return 1;
  const MutexLock lock(command_line().mutex);
  mode->parent_retry = open;
  return 0;
}

// The typed words of the state's line, case kept.
std::vector<std::string> typed_words(const CliTermState& state) {
  std::vector<std::string> words;
  CliVector* typed = CLI_SplitLineWithPos(state.input_line);
  if (typed == nullptr) return words;
  CLI_VectorForEach<CliWordPos>(*typed, [&](const CliWordPos* word) {
    words.emplace_back(state.input_line + word->start, word->end - word->start);
  });
  CLI_FreeWordPosVec(typed);
  return words;
}

// The line from the word on, as typed.
std::string typed_rest(const std::vector<std::string>& words, size_t from) {
  std::string rest;
  for (size_t i = from; i < words.size(); ++i) rest += (i == from ? "" : " ") + words[i];
  return rest;
}

bool agree(std::string_view a, std::string_view b, bool over_longer) {
  const size_t length = over_longer ? std::max(a.size(), b.size()) : std::min(a.size(), b.size());
  if (a.size() < length || b.size() < length) return false;
  return CLI_EqualIgnoringCase(a.substr(0, length), b.substr(0, length));
}

CliVector& level_records() { return *command_line().privileges; }

void free_level(CmdLevel* record) {
  record->~CmdLevel();
  VOS_Free_X(record);
}

void remove_level(CmdLevel* record) {
  CLI_VectorUnset(level_records(), record->slot);
  free_level(record);
}

bool append_level(std::string_view view_type, uint32_t level, const std::string& path_text,
                  const std::string& typed_text) {
  void* memory = VOS_Malloc_X(kCliMemCmdLevel, sizeof(CmdLevel));
  if (memory == nullptr) return false;
  auto* record = new (memory) CmdLevel{
      .view_type = {}, .level = level, .path_text = path_text, .typed_text = typed_text, .slot = 0};
  std::memcpy(record->view_type, view_type.data(), view_type.size());
  const uint32_t slot = CLI_VectorSet(level_records(), record);
  if (slot == kCliNoSlot) {
    free_level(record);
    return false;
  }
  record->slot = slot;
  return true;
}

// One candidate of a level change: its texts and its elements with their typed words.
struct LevelPath {
  std::string path_text;
  std::string typed_text;
};

// Brings the command-privilege records of the view type in line with the paths of a level change.
// False when memory is short.
bool keep_level_records(std::string_view view_type_name, const std::vector<LevelPath>& paths,
                        uint32_t level) {
  const bool undo = level == kCmdLevelUndo;
  for (const LevelPath& path : paths) {
    bool updated = false;
    for (size_t i = 0; i < level_records().used; ++i) {
      auto* record = static_cast<CmdLevel*>(level_records().slots[i]);
      if (record == nullptr || view_type_name != record->view_type) continue;
      if (CLI_EqualIgnoringCase(record->path_text, path.path_text) &&
          CLI_EqualIgnoringCase(record->typed_text, path.typed_text)) {
        if (undo) {
          remove_level(record);
        } else {
          record->level = level;
          record->typed_text = path.typed_text;
          updated = true;
        }
      } else if (agree(path.typed_text, record->path_text, !undo)) {
        remove_level(record);
      }
    }
    if (!undo && !updated &&
        !append_level(view_type_name, level, path.path_text, path.typed_text)) {
      return false;
    }
  }

  return true;
}

// Sets the level of each element, or restores it unless a remaining record still passes it.
void apply_levels(std::string_view view_type_name, const std::vector<CmdElement*>& elements,
                  const std::vector<std::string>& words, uint32_t level, std::string& notice) {
  const bool undo = level == kCmdLevelUndo;
  std::string so_far;
  for (size_t i = 0; i < elements.size(); ++i) {
    CmdElement* element = elements[i];
    so_far += words[i] + " ";
    if (!undo) {
      const CmdTemplet* own = CLI_GetCmdTemplet(element->cursor);
      if (own != nullptr && kShellViewType == own->name &&
          kSuperWord == element->descriptor->text) {
        element->set_privilege(0);
        notice += kLevelRefused;
      } else {
        element->set_privilege(level);
      }
      continue;
    }
    bool still_set = false;
    CLI_VectorForEach<CmdLevel>(level_records(), [&](const CmdLevel* record) {
      still_set = still_set || (view_type_name == record->view_type &&
                                agree(record->typed_text, so_far, false) &&
                                record->typed_text.size() >= so_far.size());
    });
    if (!still_set) element->set_privilege(element->installed_level);
  }
}

}  // namespace

uint32_t CLI_SetCmdInMode(std::string_view mode_name, std::string_view text, uint32_t on) {
  CmdMode* mode = CLI_FindCmdMode(mode_name);
  if (mode == nullptr || text.size() > kCliLineMax) return 1;
  CmdTemplet* view_type = CLI_GetCmdTemplet(mode->view_type);
  if (view_type == nullptr) return 1;
  const std::string trimmed(CLI_TrimmedView(text));
  const bool cache = CLI_GetParserCache() != 0;
  if (on == 0 && cache && CLI_VectorCount(*view_type->bad_cache.entries) != 0 &&
      CLI_IsBadCmd(mode_name, trimmed) == 0) {
    return 1;
  }
  if (cache && CLI_VectorCount(*view_type->disable_cache.entries) != 0 &&
      CLI_SetCmdStateByCache(mode_name, trimmed, on) == 0) {
    return 0;
  }

  CliTermState state = scratch_state(mode, trimmed);
  CommandSearch search;
  if (search.run(trimmed, mode->view_type, Reach::kLastWord, kCliNone, 1, state) != 0) return 1;
  const bool cacheable = cache && search.grade() != kGradeText && !search.tolerated_met();
  ElementSet set;
  search.for_each([&](const CmdCandidate& candidate) {
    uint32_t added = on != 0 ? set.add_usable(*candidate.path) : 0;
    CmdElement* last = search.at_last_word(candidate);
    if (last != nullptr && last->fewest == 1 && set.add(last)) ++added;
    if (!cacheable || candidate.collision != 0 || is_every_view(candidate.view_type)) return;
    CmdTemplet* own = CLI_GetCmdTemplet(candidate.view_type);
    for (uint32_t i = 0; own != nullptr && i < added; ++i) CLI_CacheDisabledCmd(*own, candidate);
  });
  if (set.empty()) {
    if (on == 0) CLI_CacheBadCmd(*view_type, trimmed);
    return 1;
  }
  if (switch_all(*mode, set, on) != 0) return 1;
  if (on != 0) CLI_UncacheBadCmd(*view_type, trimmed);
  return 0;
}

uint32_t CLI_DisableCmdInMode(std::string_view mode_name, std::string_view text) {
  return CLI_SetCmdInMode(mode_name, text, 0);
}

uint32_t CLI_EnableCmdInMode(std::string_view mode_name, std::string_view text) {
  return CLI_SetCmdInMode(mode_name, text, 1);
}

uint32_t CLI_SwitchCmdsAfter(std::string_view mode_name, const char* text, uint32_t on) {
  CmdMode* mode = CLI_FindCmdMode(mode_name);
  if (mode == nullptr) return 1;
  ElementSet set;
  if (text == nullptr) {
    CliVector* firsts = CLI_StartCandidates(mode->view_type);
    if (firsts == nullptr) return 1;
    CLI_VectorForEach<CmdCandidate>(*firsts, [&](const CmdCandidate* candidate) {
      set.add(CLI_VectorSlot<CmdElement>(*candidate->path, 0));
    });
    CLI_FreeCandidates(firsts);
  } else {
    const std::string_view line(text);
    CliTermState state = scratch_state(mode, line);
    CommandSearch search;
    if (search.run(line, mode->view_type, Reach::kFollowers, kCliNone, 1, state) != 0) return 1;
    search.for_each([&](const CmdCandidate& candidate) {
      if (on != 0) set.add_usable(*candidate.path);
      set.add(CLI_VectorSlot<CmdElement>(*candidate.path, candidate.path->used - 1));
    });
  }
  if (set.empty()) return 1;
  return switch_all(*mode, set, on);
}

uint32_t CLI_DisableCmdsAfter(std::string_view mode_name, const char* text) {
  return CLI_SwitchCmdsAfter(mode_name, text, 0);
}

uint32_t CLI_EnableCmdsAfter(std::string_view mode_name, const char* text) {
  return CLI_SwitchCmdsAfter(mode_name, text, 1);
}

uint32_t CLI_DisableAllCmds(std::string_view mode_name) {
  return CLI_SwitchCmdsAfter(mode_name, nullptr, 0);
}

uint32_t CLI_EnableAllCmds(std::string_view mode_name) {
  return CLI_SwitchCmdsAfter(mode_name, nullptr, 1);
}

uint32_t CLI_CloseCmdMode(std::string_view mode_name) { return set_open(mode_name, 0); }

uint32_t CLI_OpenCmdMode(std::string_view mode_name) { return set_open(mode_name, 1); }

uint32_t CLI_SetCmdVisible(std::string_view view_type_name, std::string_view text,
                           uint32_t visible) {
  const CmdTemplet* view_type = CLI_FindCmdTemplet(view_type_name);
  if (view_type == nullptr || text.size() > kCliLineMax) return 1;
  CmdMode scratch{};
  scratch.view_type = view_type->index;
  scratch.ifindex = kCliNone;
  scratch.parent_retry = 1;
  std::memset(scratch.enable_map, 0xFF, sizeof scratch.enable_map);
  CliTermState state = scratch_state(&scratch, text);
  CommandSearch search;
  if (search.run(text, view_type->index, Reach::kLastWord, kCliNone, 0, state) != 0) return 1;
  if (search.first_count() == 0) {
    VOS_Assert_X(false);
    return 1;
  }
  ElementSet set;
  ElementSet lasts;
  search.for_each([&](const CmdCandidate& candidate) {
    lasts.add(search.at_last_word(candidate));
    if (visible == 0) return;
    CLI_VectorForEach<CmdElement>(*candidate.path, [&](CmdElement* element) { set.add(element); });
  });
  if (set.empty() && lasts.empty()) {
    VOS_Assert_X(false);
    return 1;
  }
  const MutexLock lock(command_line().mutex);
  for (CmdElement* element : set.elements()) element->fewest = 1;
  for (CmdElement* element : lasts.elements()) element->fewest = visible != 0 ? 1 : 0;
  return 0;
}

uint32_t CLI_SetCmdLevel(std::string_view view_type_name, std::string_view text, uint32_t level,
                         CliTermState& state, std::string& notice) {
  const CmdTemplet* view_type = CLI_FindCmdTemplet(view_type_name);
  if (view_type == nullptr || text.size() > kCliLineMax) return 1;
  state.match_mark = 0;
  char saved_line[sizeof state.input_line];
  std::memcpy(saved_line, state.input_line, sizeof saved_line);
  const auto put_back = [&](uint32_t result) {
    std::memcpy(state.input_line, saved_line, sizeof saved_line);
    return result;
  };
  std::memcpy(state.input_line, text.data(), text.size());
  state.input_line[text.size()] = '\0';

  CommandSearch search;
  if (search.run(text, view_type->index, Reach::kLevel, state.privilege, 1, state) != 0) {
    return put_back(1);
  }
  const std::vector<std::string> typed = typed_words(state);
  ElementSet set;
  std::vector<std::string> element_words;  // the typed word of each collected element
  std::vector<LevelPath> paths;
  search.for_each([&](const CmdCandidate& candidate) {
    LevelPath path;
    for (size_t i = 0; i < candidate.path->used && i <= search.last_word(); ++i) {
      CmdElement* element = CLI_VectorSlot<CmdElement>(*candidate.path, i);
      if (element == nullptr || CLI_IsEndElement(*element)) continue;
      const ParaType type = CLI_GetParaType(*element->descriptor);
      std::string word = element->descriptor->text;
      if (type == ParaType::kText) {
        word = typed_rest(typed, i);
      } else if (type != ParaType::kKeyword && i < typed.size()) {
        word = typed[i];
      }
      path.path_text += std::string(element->descriptor->text) + " ";
      path.typed_text += word + " ";
      if (set.add(element)) element_words.push_back(word);
    }
    paths.push_back(std::move(path));
  });
  if (set.empty()) return put_back(1);

  const MutexLock lock(command_line().mutex);
  if (!keep_level_records(view_type_name, paths, level)) return put_back(1);
  apply_levels(view_type_name, set.elements(), element_words, level, notice);
  return put_back(0);
}

const CliVector* CLI_GetCmdLevels() { return command_line().privileges; }

void CLI_FreeCmdLevels() {
  CliVector* records = command_line().privileges;
  if (records == nullptr) return;
  const MutexLock lock(command_line().mutex);
  CLI_VectorForEach<CmdLevel>(*records, free_level);
  CLI_VectorClear(*records);
}

}  // namespace yrn
