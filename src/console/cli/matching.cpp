// Command matching: the word-by-word filter of the candidates, the choice among the survivors of
// one grade, and the decision at the end of the line. Runs in the task of the terminal whose line
// is matched.

#include "console/cli/matching.h"

#include <algorithm>
#include <cstring>

#include "console/cli/command_caches.h"
#include "console/cli/command_line.h"
#include "console/cli/text.h"
#include "console/cli/tree_walk.h"
#include "console/cli/views.h"
#include "console/cli/words.h"
#include "console/config_file/sections.h"
#include "os/memory/allocate.h"

namespace yrn {

uint32_t g_ulCliHideCmd = 1;

namespace {

// Together with kEveryViewType, the view types whose commands dispatch_allowed holds back until
// the recovery is finished.
constexpr std::string_view kShellViewType = "shell";

CmdElement* element_at(const CmdCandidate& candidate, uint32_t word) {
  return CLI_VectorSlot<CmdElement>(*candidate.path, word);
}

ParaType type_of(const CmdElement& element) { return CLI_GetParaType(*element.descriptor); }

// 15 when the word is the keyword, 14 when it is a proper prefix of it, else 0. ASCII case does
// not count, so that keywords defined with their letter case can be typed.
uint32_t keyword_fit(std::string_view word, std::string_view keyword) {
  // The length test also keeps the substring within the keyword. Against "display", "dis" gives 14
  // and "display" 15, while "displays" and an empty word give 0.
  if (word.empty() || word.size() > keyword.size()) return kGradeUnrecognized;
  if (!CLI_EqualIgnoringCase(word, keyword.substr(0, word.size()))) return kGradeUnrecognized;
  return word.size() == keyword.size() ? kGradeKeywordExact : kGradeKeywordPrefix;
}

// A missing word reads as the empty string, so that comparisons and check callbacks always receive
// a text.
const char* word_text(const CliVector& words, uint32_t word) {
  const char* text = CLI_VectorSlot<const char>(words, word);
  return text == nullptr ? "" : text;
}

// The typed line from the start of the word to the end of its last word, case kept.
void rest_of_line(const CliVector& words, uint32_t word, const CliTermState& state,
                  LineText& rest) {
  // Splits the raw input line again because only the positions tell where a word starts. In
  // "description Link to core" word 1 starts at 12 and the last word ends at 24, so the 12
  // characters "Link to core" are taken, inner blanks included. The word index must therefore mean
  // the same in the input line as in the word vector, from which the single word is taken when no
  // position is found.
  CliVector* typed = CLI_SplitLineWithPos(state.input_line);
  const auto* first = typed == nullptr ? nullptr : CLI_VectorSlot<CliWordPos>(*typed, word);
  const auto* last =
      first == nullptr ? nullptr : CLI_VectorSlot<CliWordPos>(*typed, typed->used - 1);
  if (last == nullptr) {
    rest.assign(word_text(words, word));
  } else {
    rest.assign(state.input_line + first->start, last->end - first->start);
  }
  CLI_FreeWordPosVec(typed);
}

// Takes the candidate out of its slot and frees it only when the vector owns its candidates. The
// cache match passes 0, because its candidates belong to a second vector that frees them later.
// The loops go on with the next index after a drop, so the other candidates must keep their slots.
void drop(CliVector& candidates, size_t slot, uint32_t owned) {
  auto* candidate = static_cast<CmdCandidate*>(CLI_VectorTake(candidates, slot));
  if (owned != 0) CLI_FreeCandidate(candidate);
}

// Whether the element's check callback accepts the word (or, for a TEXT, the rest of the line).
bool check_passes(const CliVector& words, CmdCandidate& candidate, const CmdElement& element,
                  uint32_t word, const CliTermState& state) {
  const CmdCheckCallback check = element.descriptor->check;
  if (check == nullptr) return true;
  // The callback receives the candidate as its context and may ask for the terminal, its view or
  // its interface through it, so the terminal must be set before the call.
  candidate.terminal = state.terminal;
  auto* words_handed = const_cast<CliVector*>(&words);
  // A TEXT runs to the end of the line, so its callback judges the whole rest and not just the
  // first word.
  if (type_of(element) == ParaType::kText) {
    LineText rest;
    rest_of_line(words, word, state, rest);
    return check(rest.c_str(), words_handed, &candidate) == 0;
  }
  return check(word_text(words, word), words_handed, &candidate) == 0;
}

// Whether the element may be matched at all by this terminal in its view instance.
enum class Admission : uint8_t { kAdmitted, kDropped, kNoViewType };

Admission admit(const CmdElement& element, uint32_t interactive, uint32_t user_level,
                uint32_t hidden_aware, const CliTermState& state) {
  // The tests against the view apply only to interactive matching, and those on the view instance
  // only when the terminal has one. An element whose view type cannot be found ends the whole
  // filter pass, not just this candidate.
  if (interactive != 0) {
    const CmdTemplet* view_type = CLI_GetCmdTemplet(element.cursor);
    if (view_type == nullptr) return Admission::kNoViewType;
    if (state.view != nullptr) {
      if (kEveryViewType == view_type->name && state.view->parent_retry == 0) {
        return Admission::kDropped;
      }
      if (!CLI_IsCmdEnabled(*state.view, element)) return Admission::kDropped;
    }
  }
  // A hidden element can be matched only while a configuration is being replayed; typed at any
  // other time it is as if it did not exist.
  if (element.hidden == 1 && CFM_IsCfgBusy() == 0) return Admission::kDropped;
  if (hidden_aware != 0 && element.fewest == 0) return Admission::kDropped;
  // The element's privilege may equal the user's level but not exceed it: with level 1 an element
  // of privilege 2 is dropped. A level of kCliNone switches the test off.
  if (user_level != kCliNone && element.privilege() > user_level) return Admission::kDropped;
  return Admission::kAdmitted;
}

// The second pass of one word: drops what the word does not fit and raises the result.
class SecondPass {
 public:
  // A failure or a TEXT found by the first pass is taken over as the starting result, so that its
  // reason survives when nothing fits. A better grade is not: it must be earned again by a
  // candidate that is not merely tolerated.
  SecondPass(const CliVector& words, CliVector& candidates, uint32_t word, uint32_t first_grade,
             CliTermState& state, uint32_t owned)
      : words_(words),
        candidates_(candidates),
        word_(word),
        first_grade_(first_grade),
        state_(state),
        owned_(owned),
        result_(first_grade < kGradeString ? first_grade : kGradeUnrecognized) {}

  uint32_t run() {
    for (size_t slot = 0; slot < candidates_.used; ++slot) {
      auto* candidate = static_cast<CmdCandidate*>(candidates_.slots[slot]);
      if (candidate != nullptr) filter(slot, *candidate);
    }
    // Marked after the walk, so that the mark reaches every survivor regardless of its slot. The
    // mark travels with the candidate into the match and keeps the command out of the match cache.
    if (repeat_reset_) {
      CLI_VectorForEach<CmdCandidate>(candidates_, [](CmdCandidate* candidate) {
        if (candidate->tolerated == 0) candidate->collision = 1;
      });
    }
    return result_;
  }

 private:
  void filter(size_t slot, CmdCandidate& candidate) {
    const CmdElement* at_word = element_at(candidate, word_);
    if (at_word == nullptr) {  // left by a first pass that ended early
      drop(candidates_, slot, owned_);
      return;
    }
    const CmdElement& element = *at_word;
    const char* word = word_text(words_, word_);
    if (type_of(element) == ParaType::kKeyword) {
      // A prefix counts only for owned candidates, that is, on the whole tree. Cached entries
      // accept fully typed keywords only: "dis" misses a cached "display" and is left to the tree,
      // which can see whether "dis" is ambiguous.
      const uint32_t fit = keyword_fit(word, element.descriptor->text);
      if (fit == kGradeKeywordExact || (fit == kGradeKeywordPrefix && owned_ != 0)) {
        raise(candidate, fit);
      } else if (fit == kGradeKeywordPrefix || !tolerated(candidate, element)) {
        drop(candidates_, slot, owned_);
      }
      return;
    }
    const uint32_t grade =
        CLI_MatchParaType(candidate, candidates_, word_, state_, nullptr, owned_);
    if (grade != kGradeUnrecognized) {
      raise(candidate, grade);
    } else if (type_of(element) == ParaType::kText) {
      // The TEXT candidate stays in the list even when a better grade has been reached and nothing
      // is raised. CLI_MatchCmdLine relies on this to save the branch before CLI_ResolveByGrade
      // drops it.
      if (result_ < kGradeString) raise(candidate, kGradeText);
    } else if (!tolerated(candidate, element)) {
      drop(candidates_, slot, owned_);
    }
  }

  // A tolerated candidate does not lift the result, so a word that only tolerated candidates keep
  // alive does not count as matched.
  void raise(const CmdCandidate& candidate, uint32_t grade) {
    if (candidate.tolerated == 0) result_ = std::max(result_, grade);
  }

  // The restore tolerance: a word that fits this element not, but another one of the same
  // grade, is kept aside while a saved configuration is replayed.
  bool tolerated(CmdCandidate& candidate, const CmdElement& element) {
    // Never applies to cached entries, which are not owned. On the tree it needs a running replay
    // or the state's match mark, which CLI_MatchCmdLine clears at its start.
    if (owned_ == 0 || (CFM_IsCfgBusy() == 0 && state_.match_mark != 1)) return false;
    // A keyword needs a parameter beside it that would take the keyword's own text as well; a
    // parameter is kept only when the word was graded as a string.
    const bool keep = type_of(element) == ParaType::kKeyword ? matched_elsewhere(candidate, element)
                                                             : first_grade_ == kGradeString;
    if (!keep) return false;
    // Inside a group that may occur more than once the candidate is not kept aside but dropped by
    // the caller, and run() then marks the survivors instead.
    if (in_repeated_group(element)) {
      repeat_reset_ = true;
      return false;
    }
    candidate.tolerated = 1;
    return true;
  }

  // Looks for a parameter in the same place that gives the first pass's grade both for the typed
  // word and for the keyword's text. With the keyword "default" beside a string parameter and
  // "lab7" typed, the keyword is kept if both "lab7" and "default" are graded as strings there.
  // Elements with the keyword's own OID or text do not count as another one.
  bool matched_elsewhere(const CmdCandidate& candidate, const CmdElement& keyword) {
    if (first_grade_ < kGradeString || first_grade_ > kGradeEnum) return false;
    for (size_t i = 0; i < candidates_.used; ++i) {
      auto* other = static_cast<CmdCandidate*>(candidates_.slots[i]);
      if (other == nullptr || other == &candidate) continue;
      const CmdElement* element = element_at(*other, word_);
      if (element == nullptr || element->oid == keyword.oid ||
          CLI_EqualIgnoringCase(element->descriptor->text, keyword.descriptor->text)) {
        continue;
      }
      if (CLI_MatchParaType(*other, candidates_, word_, state_, nullptr, 0) == first_grade_ &&
          CLI_MatchParaType(*other, candidates_, word_, state_, keyword.descriptor->text, 0) ==
              first_grade_) {
        return true;
      }
    }
    return false;
  }

  // The owner is the OID of the enclosing group in the element's own view type; the group repeats
  // when its upper count is above 1. An element without an owner, or whose group is not found,
  // counts as not repeated.
  static bool in_repeated_group(const CmdElement& element) {
    if (element.owner == kCliNone) return false;
    const CmdTemplet* view_type = CLI_GetCmdTemplet(element.cursor);
    const CmdElement* group =
        view_type == nullptr ? nullptr : CLI_GetCmdNode(*view_type, element.owner);
    return group != nullptr && group->most > 1;
  }

  const CliVector& words_;
  CliVector& candidates_;
  uint32_t word_;
  uint32_t first_grade_;
  CliTermState& state_;
  // Nonzero when dropping a candidate also frees it; it also decides whether keyword prefixes and
  // the restore tolerance are allowed.
  uint32_t owned_;
  uint32_t result_;
  bool repeat_reset_ = false;
};

// A record whose vector could not be allocated counts as holding nothing.
uint32_t saved_count(const LineMatchRec& record) {
  return record.saved == nullptr ? 0 : CLI_VectorCount(*record.saved);
}

// Meaningful only when saved_count is 1: the vector must exist, and among several the last one
// visited would be returned.
const CmdCandidate* only_saved(const LineMatchRec& record) {
  const CmdCandidate* found = nullptr;
  CLI_VectorForEach<CmdCandidate>(*record.saved, [&](const CmdCandidate* saved) { found = saved; });
  return found;
}

// Replaces the candidates by a copy of the one saved TEXT branch, expanded once. False when
// memory is short.
bool take_saved_text(CliVector*& candidates, const LineMatchRec& record, uint32_t view_type) {
  // The saved branch stays with the record, which frees it later, so the candidate and its path
  // are both duplicated. The current candidates are released only once the copy is complete; on
  // failure they are left as they were for the caller to free.
  const CmdCandidate& saved = *only_saved(record);
  CliVector* fresh = CLI_VectorInit(1);
  CliVector* path = fresh == nullptr ? nullptr : CLI_VectorCopy(*saved.path);
  auto* copy =
      path == nullptr
          ? nullptr
          : static_cast<CmdCandidate*>(VOS_Malloc_X(kCliMemCandidate, sizeof(CmdCandidate)));
  if (copy == nullptr) {
    CLI_VectorFree(path);
    CLI_VectorFree(fresh);
    return false;
  }
  *copy = saved;
  // The structure copy above left the saved branch's path pointer in place. It is replaced before
  // anything can fail, so that freeing the copy does not free the path of the saved one.
  copy->path = path;
  copy->slot = CLI_VectorSetIndex(*fresh, 0, copy);
  if (copy->slot == kCliNoSlot) {
    CLI_FreeCandidate(copy);
    CLI_VectorFree(fresh);
    return false;
  }
  CLI_FreeCandidates(candidates);
  candidates = fresh;
  // The expansion adds what may follow the TEXT, so that the end element can make the candidate
  // complete.
  CLI_ExpandCandidates(candidates, view_type);
  return true;
}

struct Tally {
  uint32_t complete = 0;
  uint32_t incomplete = 0;
  uint32_t tolerated = 0;
  CmdCandidate* found = nullptr;
};

// Tolerated candidates are counted apart, so they neither make a line ambiguous nor complete it on
// their own. The found candidate is the last complete one and is meaningful only when exactly one
// was counted.
Tally count_candidates(const CliVector& candidates) {
  Tally tally;
  CLI_VectorForEach<CmdCandidate>(candidates, [&](CmdCandidate* candidate) {
    if (CLI_CandidateComplete(*candidate) == 0) {
      ++tally.incomplete;
    } else if (candidate->tolerated != 0) {
      ++tally.tolerated;
    } else {
      ++tally.complete;
      tally.found = candidate;
    }
  });
  return tally;
}

// 0 for commands of "shell" and "cli_8f" while the configuration is not yet recovered: they are
// matched but not run. The full match and the cache answer alike.
bool cache_filled(const CmdTemplet& view_type) {
  // The entries are inserted under the same mutex by count_use, possibly from another terminal's
  // task. The answer is only a hint: the match works on copies made later and copes with finding
  // none.
  const MutexLock lock(command_line().mutex);
  return view_type.match_cache.entries != nullptr &&
         CLI_VectorCount(*view_type.match_cache.entries) != 0;
}

// A command without a known view type is not held back. The result only goes into the match; the
// matching itself is not affected.
uint32_t dispatch_allowed(const CmdTemplet* view_type) {
  const bool withheld = view_type != nullptr &&
                        (kShellViewType == view_type->name || kEveryViewType == view_type->name);
  return withheld && CFM_IsRecoverFinished() == 0 ? 0 : 1;
}

// The words of the match: the first `count` elements of the path with the words typed for them,
// each made where the match keeps it.
void fill_words(const CliVector& words, const CliVector& path, size_t count,
                const CliTermState& state, CmdMatch& match) {
  // The texts come from the raw line to keep the typed letter case; the word vector serves only
  // when a position is missing.
  CliVector* typed = CLI_SplitLineWithPos(state.input_line);
  match.words.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const auto* element = CLI_VectorSlot<CmdElement>(path, i);
    // The entry is created first and its text assigned in place. A short LineText keeps its
    // characters inside the object, so a local one could leave a typed password behind in the
    // stack frame.
    CmdMatchedWord& word = match.words.emplace_back(CmdMatchedWord{element, {}});
    if (type_of(*element) == ParaType::kText) {
      rest_of_line(words, i, state, word.text);
    } else {
      const auto* position = typed == nullptr ? nullptr : CLI_VectorSlot<CliWordPos>(*typed, i);
      word.text.assign(position != nullptr ? position->text : word_text(words, i));
    }
  }
  CLI_FreeWordPosVec(typed);
}

// Fills the match from the one complete candidate, whose path ends with "<cr>".
void fill_match(const CliVector& words, const CmdCandidate& found, const Tally& tally,
                const CliTermState& state, CmdMatch& match) {
  const CliVector& path = *found.path;
  // The OID of the end element selects the command: it is the slot of its record in the view
  // type's records.
  const auto* end = CLI_VectorSlot<CmdElement>(path, path.used - 1);
  const CmdTemplet* view_type = CLI_GetCmdTemplet(found.view_type);
  match.view_type = found.view_type;
  match.record =
      view_type == nullptr ? nullptr : CLI_VectorSlot<CmdRecord>(*view_type->records, end->oid);
  match.tolerated = tally.tolerated != 0 ? 1 : 0;
  match.collision = found.collision;
  match.dispatch = dispatch_allowed(view_type);
  // One less than the path's length, because no word was typed for the end element.
  fill_words(words, path, path.used - 1, state, match);
}

// A command matched on the whole tree during a replay counts one more use of its last element;
// on the second use since it was last cached it goes into the view type's match cache.
void count_use(CmdCandidate& found, uint32_t grade, const Tally& tally, const CmdMatch& match) {
  // Lines that end in a TEXT are not counted, nor, below, commands of kEveryViewType. The path
  // needs at least two elements, since the counter is that of the element before the end element.
  if (CLI_GetParserCache() == 0 || CFM_IsCfgBusy() == 0 || grade == kGradeText) return;
  CmdTemplet* view_type = CLI_GetCmdTemplet(found.view_type);
  if (view_type == nullptr || kEveryViewType == view_type->name || found.path->used < 2) return;
  const MutexLock lock(command_line().mutex);
  auto* last = CLI_VectorSlot<CmdElement>(*found.path, found.path->used - 2);
  // The elements are shared by the terminals, hence the lock around the counter. Only the use that
  // brings it to exactly 2 goes on: the first leaves 1, and a third makes 3 and returns, so the
  // command is not inserted again.
  if (last == nullptr || ++last->counter != 2) return;
  if (tally.tolerated != 0 || found.collision != 0) return;
  // CLI_MatchFromCache takes the record from the entry and does not look it up, so it must be set
  // before the candidate is cached.
  found.record = match.record;
  CLI_CacheMatchedCmd(*view_type, found);
}

}  // namespace

uint32_t CLI_MatchFromCache(const CliVector& words, CmdTemplet& view_type, CliTermState& state,
                            CmdMatch& match) {
  // The words are checked on copies, outside the command line's mutex, as on the whole tree.
  CliVector* copies = CLI_CopyCacheEntries(view_type.match_cache);
  // The second vector shares the candidates of the first. Filtering thins out this one only, while
  // the first still holds every copy and frees them all in done().
  CliVector* entries = copies == nullptr ? nullptr : CLI_VectorCopy(*copies);
  const auto done = [&](uint32_t result) {
    CLI_VectorFree(entries);
    CLI_FreeCandidates(copies);
    return result;
  };
  if (entries == nullptr) return done(kGradeUnrecognized);
  const auto word_count = static_cast<uint32_t>(words.used);
  uint32_t grade = kGradeUnrecognized;
  for (uint32_t i = 0; i < word_count; ++i) {
    // Passes 0 as the last argument: candidates are not freed on a drop, prefixes are refused and
    // nothing is tolerated.
    grade = CLI_MatchWord(words, *entries, i, 1, state.privilege, 0, state, 0);
    if (grade <= kGradeAmbiguous) return done(grade);
    if (grade == kGradeText) break;
  }
  const CmdCandidate* found = nullptr;
  uint32_t complete = 0;
  CLI_VectorForEach<const CmdCandidate>(*entries, [&](const CmdCandidate* entry) {
    // A cached path holds no end element, so its length must equal the number of words. A TEXT of
    // several words therefore finds no complete entry and is left to the whole tree.
    if (entry->path->used != word_count) return;
    ++complete;
    found = entry;
  });
  if (complete > 1) return done(kGradeAmbiguous);
  if (complete == 0) return done(kGradeUnrecognized);
  match = CmdMatch{};
  match.view_type = found->view_type;
  match.record = found->record;
  match.tolerated = found->tolerated;
  match.collision = found->collision;
  match.dispatch = dispatch_allowed(CLI_GetCmdTemplet(found->view_type));
  fill_words(words, *found->path, found->path->used, state, match);
  return done(grade == kGradeText ? kGradeText : kGradeKeywordExact);
}

uint32_t CLI_FilterCandidates(const CliVector& words, CliVector& candidates, uint32_t word,
                              uint32_t interactive, uint32_t user_level, uint32_t hidden_aware,
                              CliTermState& state, uint32_t owned) {
  uint32_t grade = kGradeUnrecognized;
  const auto raise = [&](uint32_t to) { grade = std::max(grade, to); };
  for (size_t slot = 0; slot < candidates.used; ++slot) {
    auto* candidate = static_cast<CmdCandidate*>(candidates.slots[slot]);
    if (candidate == nullptr) continue;
    // The path can be too short when an earlier expansion added nothing for this word; such a
    // candidate cannot match any more.
    CmdElement* element = candidate->path->used > word ? element_at(*candidate, word) : nullptr;
    if (element == nullptr) {
      drop(candidates, slot, owned);
      continue;
    }
    const Admission admission = admit(*element, interactive, user_level, hidden_aware, state);
    // Leaves the remaining candidates unfiltered; the second pass copes with those that have no
    // element at this word.
    if (admission == Admission::kNoViewType) return kGradeUnrecognized;
    if (admission == Admission::kDropped) {
      drop(candidates, slot, owned);
      continue;
    }
    const ParaType type = type_of(*element);
    // The check callback runs before the type is matched, except for a TEXT, whose callback is
    // asked further down. A refused parameter is reported as a wrong parameter, a refused keyword
    // just disappears.
    if (type != ParaType::kText && !check_passes(words, *candidate, *element, word, state)) {
      if (type != ParaType::kKeyword) raise(kGradeWrongParameter);
      drop(candidates, slot, owned);
      continue;
    }
    if (type == ParaType::kKeyword) {
      // The end element at a typed word means that the command was already complete, so "display
      // clock now" gives "too many parameters" at "now" if nothing else fits there. The maximum
      // lets any better grade hide this.
      if (CLI_IsEndElement(*element)) {
        raise(kGradeTooManyParameters);
        drop(candidates, slot, owned);
      } else {
        // Keywords that do not fit raise nothing and stay for now, because the second pass may
        // have to tolerate them, which depends on the final grade of this pass.
        raise(keyword_fit(word_text(words, word), element->descriptor->text));
      }
      continue;
    }
    const uint32_t fit = CLI_MatchParaType(*candidate, candidates, word, state, nullptr, 0);
    if (fit != kGradeUnrecognized) {
      raise(fit);
    } else if (type != ParaType::kText) {
      raise(kGradeWrongParameter);
    } else if (!check_passes(words, *candidate, *element, word, state)) {
      raise(kGradeWrongParameter);
      drop(candidates, slot, owned);
    } else {
      raise(kGradeText);
      // Remembers where the TEXT begins, so that CLI_MatchCmdLine can return to this branch after
      // later words have failed on the others.
      candidate->text_start = word;
    }
  }
  return grade;
}

uint32_t CLI_MatchWord(const CliVector& words, CliVector& candidates, uint32_t word,
                       uint32_t interactive, uint32_t user_level, uint32_t hidden_aware,
                       CliTermState& state, uint32_t owned) {
  // Two passes are needed: whether a candidate that does not fit is dropped or tolerated depends
  // on the best grade among all of them, known only after the first.
  const uint32_t first = CLI_FilterCandidates(words, candidates, word, interactive, user_level,
                                              hidden_aware, state, owned);
  return SecondPass(words, candidates, word, first, state, owned).run();
}

uint32_t CLI_ResolveByGrade(const CliVector& words, CliVector& candidates, uint32_t word,
                            uint32_t grade, CliTermState& state, uint32_t owned) {
  bool ambiguous = false;
  const CmdElement* kept = nullptr;  // the first survivor that the others are compared with
  const char* typed = word_text(words, word);
  for (size_t slot = 0; slot < candidates.used; ++slot) {
    auto* candidate = static_cast<CmdCandidate*>(candidates.slots[slot]);
    if (candidate == nullptr) continue;
    const CmdElement* at_word = element_at(*candidate, word);
    if (at_word == nullptr || !check_passes(words, *candidate, *at_word, word, state)) {
      drop(candidates, slot, owned);
      continue;
    }
    // Tolerated candidates take no part in the choice and stay for the words that follow.
    if (candidate->tolerated != 0) continue;
    const CmdElement& element = *at_word;
    const ParaType type = type_of(element);
    const uint32_t fit = type == ParaType::kKeyword ? keyword_fit(typed, element.descriptor->text)
                                                    : kGradeUnrecognized;
    bool keep = true;
    bool compared = true;
    if (grade == kGradeText) {
      keep = type == ParaType::kText;
      // TEXT elements are told apart by OID, other parameters by their descriptor text and
      // keywords by their text without case. Branches that share an element are not ambiguous: all
      // of them go on, and later words decide.
      if (keep && kept != nullptr && kept->oid != element.oid) ambiguous = true;
    } else if (grade >= kGradeString && grade <= kGradeEnum) {
      keep = CLI_MatchParaType(*candidate, candidates, word, state, nullptr, 0) == grade;
      if (keep && kept != nullptr &&
          std::strcmp(kept->descriptor->text, element.descriptor->text) != 0) {
        ambiguous = true;
      }
    } else if (grade == kGradeKeywordPrefix) {
      // Survivors of a prefix stay even when they differ: "dis" for "display" and "disable" is
      // reported as ambiguous but keeps both, so that the next word can still settle it.
      keep = type == ParaType::kKeyword;
      compared = keep && fit != kGradeUnrecognized;
      if (compared && kept != nullptr &&
          !CLI_EqualIgnoringCase(kept->descriptor->text, element.descriptor->text)) {
        ambiguous = true;
      }
    } else if (grade == kGradeKeywordExact) {
      // An exact keyword beats longer ones: for "vlan" the candidate "vlanif" fits only as a
      // prefix and is dropped, without any ambiguity.
      keep = fit == kGradeKeywordExact;
    }
    if (!keep) {
      drop(candidates, slot, owned);
    } else if (compared && kept == nullptr) {
      kept = &element;
    }
  }
  return ambiguous ? 1 : 0;
}

uint32_t CLI_MatchCmdLine(const CliVector& words, uint32_t view_type, uint32_t& error_index,
                          CliTermState& state, CmdMatch& match) {
  state.match_mark = 0;
  match = CmdMatch{};
  error_index = 0;
  CmdTemplet* templet = CLI_GetCmdTemplet(view_type);
  if (templet != nullptr && CLI_GetParserCache() == 1 && CFM_IsCfgBusy() == 1 &&
      cache_filled(*templet)) {
    const uint32_t cached = CLI_MatchFromCache(words, *templet, state, match);
    // A miss or an ambiguity in the cache is no verdict on the line, because the cache holds only
    // part of the commands; the whole tree then decides.
    if (cached > kGradeAmbiguous) {
      state.parser_cache_hit = 1;
      return cached;
    }
    match = CmdMatch{};
  }
  CliVector* candidates = CLI_StartCandidates(view_type);
  LineMatchRec record{.word = 0, .saved = CLI_VectorInit(1)};
  // The candidates are captured by reference because expansion and take_saved_text replace the
  // vector; the one freed is the current one.
  const auto fail = [&](uint32_t result, uint32_t index) {
    CLI_FreeCandidates(candidates);
    CLI_FreeLineMatchRec(record);
    error_index = index;
    return result;
  };
  if (candidates == nullptr || record.saved == nullptr) return fail(kGradeUnrecognized, 0);

  const auto word_count = static_cast<uint32_t>(words.used);
  uint32_t ambiguity = kCliNone;
  // An earlier ambiguous word takes precedence over the later failure, so the caret points at the
  // word that has to be typed more fully.
  const auto failure_at = [&](uint32_t result, uint32_t index) {
    return ambiguity != kCliNone ? fail(kGradeAmbiguous, ambiguity) : fail(result, index);
  };
  uint32_t grade = kGradeUnrecognized;
  uint32_t consumed = word_count;
  for (uint32_t i = 0; i < word_count; ++i) {
    grade = CLI_MatchWord(words, *candidates, i, 1, state.privilege, 0, state, 1);
    if (grade <= kGradeAmbiguous) {
      // With exactly one saved TEXT the line is retried as that TEXT. For "description link to
      // core", a string parameter may win at "link" and fail at "to"; the TEXT saved at word 1
      // then takes "link to core", and 2 path words are consumed.
      if (saved_count(record) != 1) return failure_at(grade, i);
      consumed = only_saved(record)->text_start + 1;
      if (!take_saved_text(candidates, record, view_type)) return failure_at(kGradeUnrecognized, i);
      grade = kGradeText;
      break;
    }
    // Must come before CLI_ResolveByGrade, which drops TEXT branches whenever a better grade has
    // won.
    if (CLI_SaveTextCandidates(*candidates, record, i) != 0) {
      return failure_at(kGradeUnrecognized, i);
    }
    // Ambiguity is only noted, with its first word, and the match goes on. In "dis ver" the second
    // word may leave only "display version", and the line is then accepted.
    if (CLI_ResolveByGrade(words, *candidates, i, grade, state, 1) != 0 && ambiguity == kCliNone) {
      ambiguity = i;
    }
    // Comes before the exit for a TEXT, so that the path has received its end element by the time
    // the candidates are counted.
    if (CLI_ExpandCandidates(candidates, view_type) != 0) return failure_at(kGradeUnrecognized, i);
    if (grade == kGradeText) {
      consumed = i + 1;
      break;
    }
  }

  Tally tally = count_candidates(*candidates);
  // Every word found a candidate, yet they do not add up to exactly one command; a single saved
  // TEXT gets its chance here too.
  if (tally.complete != 1 && saved_count(record) == 1) {
    consumed = only_saved(record)->text_start + 1;
    if (!take_saved_text(candidates, record, view_type)) return failure_at(kGradeUnrecognized, 0);
    grade = kGradeText;
    const Tally again = count_candidates(*candidates);
    tally.complete = again.complete;
    tally.tolerated = again.tolerated;
    tally.found = again.found;
  }
  CLI_FreeLineMatchRec(record);
  // Guards the empty line, where nothing was consumed and the subtraction would wrap.
  const uint32_t last = consumed == 0 ? 0 : consumed - 1;
  if (ambiguity != kCliNone && tally.complete != 1) return fail(kGradeAmbiguous, ambiguity);
  // An incomplete command is reported at its last word, an unrecognized one at the position after
  // it.
  if (tally.complete == 0) {
    return tally.incomplete != 0 ? fail(kGradeIncomplete, last)
                                 : fail(kGradeUnrecognized, consumed);
  }
  if (tally.complete > 1) return fail(kGradeAmbiguous, last);
  fill_match(words, *tally.found, tally, state, match);
  // Both calls read the found candidate, which belongs to the vector, so the candidates are freed
  // only after them.
  count_use(*tally.found, grade, tally, match);
  CLI_FreeCandidates(candidates);
  return grade == kGradeText ? kGradeText : kGradeKeywordExact;
}

}  // namespace yrn
