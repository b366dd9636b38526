// Help and completion over the matcher's candidates: the items offered after the typed words or
// for a partial word, their order and printing, and TAB completion with its cycling. The typed
// words that they copy are wiped when they go.

#include "console/cli/help.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "base/scope_exit.h"
#include "console/cli/candidates.h"
#include "console/cli/line_text.h"
#include "console/cli/matching.h"
#include "console/cli/parameter_types.h"
#include "console/cli/text.h"
#include "console/cli/text_values.h"
#include "console/cli/tree_walk.h"
#include "console/cli/views.h"
#include "console/cli/words.h"
#include "console/terminal/output.h"
#include "console/terminal/paging.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

// Lists what may follow the typed words or complete a partial one, prints it, and completes words
// on TAB. Both helps run HelpWalk over the typed words, filter the candidates with offered and
// append items to a list that the caller owns and frees. The two Show functions sort and print
// that list, while CLI_TabComplete picks insertable keywords from it and edits the input line.
// LineOfWords may replace the terminal's input line during a walk and gives it back afterwards.
// The state of a TAB cycle is kept in CliTermState between calls.
constexpr size_t kRightMargin = 79;

// Declared ahead because LineOfWords uses it before its definition below.
void store_text(char (&field)[kCliLineMax + 1], std::string_view text);

// The field needs room + 1 bytes. A null text leaves the field as it is, which is empty in a new
// item.
void copy_text(char* field, size_t room, const char* text) {
  if (text == nullptr) return;
  const size_t length = std::min(std::strlen(text), room);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

// The item is zeroed first, and a keyword beyond kHelpKeywordMax is cut, so the terminator is
// already there after the copy.
CmdHelpItem* new_item(std::string_view keyword) {
  auto* item = static_cast<CmdHelpItem*>(VOS_Malloc_X(kCliMemHelpItem, sizeof(CmdHelpItem)));
  if (item == nullptr) return nullptr;
  *item = CmdHelpItem{};
  const size_t length = std::min(keyword.size(), kHelpKeywordMax);
  std::memcpy(item->keyword, keyword.data(), length);
  return item;
}

// Takes over the item: it is either stored or freed, and the caller must not touch it afterwards.
// A duplicate is dropped and still counts as success; 1 means that memory was short. The list is
// made on first use.
uint32_t append_item(CmdHelpItem* item, CliVector** help) {
  if (*help == nullptr) *help = CLI_VectorInit(1);
  if (*help == nullptr) {
    VOS_Free_X(item);
    return 1;
  }
  if (CLI_IsHelpItemNew(**help, *item) == 0) {
    VOS_Free_X(item);
    return 0;
  }
  if (CLI_VectorSetIndex(**help, (*help)->used, item) == kCliNoSlot) {
    VOS_Free_X(item);
    return 1;
  }
  return 0;
}

// Gives an empty text for a row outside the table or without English text, so the result can go
// straight to strcmp.
const char* english_of(const CmdHelpItem& item) {
  if (item.table == nullptr) return item.help_text;
  const CliMessageRow* row = CLI_MessageRow(item.table, item.rows, item.row);
  return row == nullptr || row->english == nullptr ? "" : row->english;
}

// The item for an element: its type text or keyword with the descriptor's texts.
void add_element_item(const CmdElement& element, CliVector** help) {
  const CmdWordDesc& desc = *element.descriptor;
  CmdHelpItem* item = new_item(desc.text);
  if (item == nullptr) return;
  // The texts are copied into the item, whereas a table is referred to by address and read when
  // the list is printed.
  if (desc.help_text1 != nullptr && desc.help_text2 != nullptr) {
    copy_text(item->help_text, kHelpTextMax, desc.help_text1);
    copy_text(item->second_text, kHelpTextMax, desc.help_text2);
  }
  item->table = desc.help_table;
  item->row = desc.help_table == nullptr ? 0 : desc.help_index;
  item->rows = desc.help_table == nullptr ? 0 : desc.help_rows;
  append_item(item, help);
}

// Both forms of TEXT carry the same descriptor text; max 1 marks "TEXT1".
bool is_text1(const CmdElement& element) {
  return CLI_IsTextElement(*element.descriptor) && element.descriptor->max == 1;
}

bool is_plain_text(const CmdElement& element) {
  return CLI_IsTextElement(*element.descriptor) && element.descriptor->max != 1;
}

// During help this is the element that may come next; once take_off_end has removed an end
// element, it is the one matched by the last typed word.
CmdElement* last_of(const CmdCandidate& candidate) {
  const CliVector& path = *candidate.path;
  return path.used == 0 ? nullptr : CLI_VectorSlot<CmdElement>(path, path.used - 1);
}

// While the offered element is still at the end of the path, this is the element taken by the last
// typed word.
CmdElement* before_last_of(const CmdCandidate& candidate) {
  const CliVector& path = *candidate.path;
  return path.used < 2 ? nullptr : CLI_VectorSlot<CmdElement>(path, path.used - 2);
}

// Acts on complete candidates alone. The end element is freed, so a pointer obtained from last_of
// before this call must not be used after it.
void take_off_end(CmdCandidate& candidate) {
  if (CLI_CandidateComplete(candidate) == 0) return;
  CLI_FreeEndElement(
      static_cast<CmdElement*>(CLI_VectorTake(*candidate.path, candidate.path->used - 1)));
}

void remove_end_items(CliVector& help) {
  for (size_t i = 0; i < help.used; ++i) {
    auto* item = static_cast<CmdHelpItem*>(help.slots[i]);
    if (item != nullptr && std::strcmp(item->keyword, kCmdEndWord) == 0) {
      void* taken = CLI_VectorTake(help, i);
      VOS_Free_X(taken);
    }
  }
}

// The typed line from the start of the word to its end, without a trailing "?".
LineText raw_rest(const CliTermState& state, uint32_t word) {
  // Works on the line as typed, so letter case and inner blanks survive. For "description Up Link
  // ?" and word 1 the result is "Up Link".
  std::string_view line = state.input_line;
  CliVector* typed = CLI_SplitLineWithPos(line);
  const auto* position = typed == nullptr ? nullptr : CLI_VectorSlot<CliWordPos>(*typed, word);
  std::string_view rest = position == nullptr ? std::string_view{} : line.substr(position->start);
  // The rest is a view into the input line and not into the positions, so these can be freed
  // already.
  CLI_FreeWordPosVec(typed);
  while (!rest.empty() && CLI_IsBlank(rest.back())) rest.remove_suffix(1);
  // One "?" is dropped, and the second trimming removes the blanks that stood before it.
  if (!rest.empty() && rest.back() == '?') rest.remove_suffix(1);
  while (!rest.empty() && CLI_IsBlank(rest.back())) rest.remove_suffix(1);
  return LineText(rest);
}

// The parameter checks of a walk, and the rest that a TEXT offers, read the words from the
// terminal's input line, as the matcher does for the words' own case. A typed "?" leaves there the
// words helped on; a caller that helps on other words has them stand in the line for the walk,
// followed by what is asked about, and the line is given back afterwards.
class LineOfWords {
 public:
  // Leaves the line alone when it already begins with the words. Otherwise the words "display" and
  // "ip" with "?" asked make the line "display ip ?".
  LineOfWords(const CliVector& words, std::string_view asked, CliTermState& state) : state_(state) {
    if (holds_words(words)) return;
    std::memcpy(saved_, state.input_line, sizeof saved_);
    LineText line;
    CLI_VectorForEach<const char>(words, [&](const char* word) { line.append(word).append(" "); });
    line.append(asked);
    // A text that is too long for the line is cut by store_text.
    store_text(state.input_line, line);
    replaced_ = true;
  }
  // A copy would give the line back a second time, possibly over later changes.
  LineOfWords(const LineOfWords&) = delete;
  LineOfWords& operator=(const LineOfWords&) = delete;
  // Gives the line back on whichever return ends the help, also when the walk fails.
  ~LineOfWords() {
    if (replaced_) std::memcpy(state_.input_line, saved_, sizeof saved_);
    // The saved line may hold anything the user typed. An ordinary memset on a dying object could
    // be optimized away; explicit_bzero is not.
    explicit_bzero(saved_, sizeof saved_);
  }

 private:
  // The line may hold more words than asked for, such as the partial word or the "?". Case is
  // ignored because CLI_TabComplete passes lowered words.
  bool holds_words(const CliVector& words) const {
    CliVector* typed = CLI_SplitLine(state_.input_line);
    bool same = typed != nullptr && typed->used >= words.used;
    for (size_t i = 0; same && i < words.used; ++i) {
      const char* word = CLI_VectorSlot<const char>(words, i);
      const char* in_line = CLI_VectorSlot<const char>(*typed, i);
      same = word != nullptr && in_line != nullptr && CLI_EqualIgnoringCase(word, in_line);
    }
    CLI_FreeWordVec(typed);
    return same;
  }

  // The terminal state must outlive this object, whose destructor writes to it.
  CliTermState& state_;
  char saved_[kCliLineMax + 1] = {};
  bool replaced_ = false;
};

// The candidates after the typed words, as the matcher leaves them: each path holds one element
// per word and the element that may come next.
struct HelpWalk {
  // Owned by the walk. Pointers to single candidates, such as the complete one that the helps
  // remember, are good only while the walk exists.
  CliVector* candidates = nullptr;
  uint32_t grade = kGradeUnrecognized;
  uint32_t consumed = 0;  // words taken; a TEXT stops the walk at its first word

  ~HelpWalk() { CLI_FreeCandidates(candidates); }

  // False, with the failure result and its error index set, when a word fails.
  bool run(const CliVector& words, uint32_t view_type, CliTermState& state, uint32_t& error_index) {
    // Each word is matched, the candidates are resolved by the grade reached, and the paths are
    // extended by what may come next. That order leaves the offered element at the end of each
    // path. With no words, the starting candidates are used as they are.
    state.match_mark = 0;
    candidates = CLI_StartCandidates(view_type);
    if (candidates == nullptr) return fail(kGradeUnrecognized, 0, error_index);
    const auto count = static_cast<uint32_t>(words.used);
    for (uint32_t i = 0; i < count; ++i) {
      grade = CLI_MatchWord(words, *candidates, i, 1, state.privilege, g_ulCliHideCmd, state, 1);
      // Relies on the order of the grades: kGradeAmbiguous and those below it are failures.
      if (grade <= kGradeAmbiguous) return fail(grade, i, error_index);
      if (CLI_ResolveByGrade(words, *candidates, i, grade, state, 1) != 0) {
        return fail(kGradeAmbiguous, i, error_index);
      }
      if (CLI_ExpandCandidates(candidates, view_type) != 0) {
        return fail(kGradeUnrecognized, i, error_index);
      }
      consumed = i + 1;
      // The remaining words belong to the TEXT and are not matched one by one.
      if (grade == kGradeText) break;
    }
    return true;
  }

  // Returns false so that run can record a failure and leave in one statement.
  bool fail(uint32_t result, uint32_t index, uint32_t& error_index) {
    failure = result;
    error_index = index;
    return false;
  }

  // Meaningful only after run has returned false.
  uint32_t failure = kGradeUnrecognized;
};

// Whether the candidate and the element it offers are open to this terminal.
bool offered(const CmdCandidate& candidate, const CmdElement& element, const CliTermState& state) {
  if (candidate.tolerated != 0) return false;
  const CmdTemplet* view_type = CLI_GetCmdTemplet(candidate.view_type);
  // Candidates of the view type named by kEveryViewType are left out when the current view has
  // parent_retry 0. Without a current view this test does not apply.
  if (view_type != nullptr && kEveryViewType == view_type->name && state.view != nullptr &&
      state.view->parent_retry == 0) {
    return false;
  }
  if (element.privilege() > state.privilege || element.hidden == 1) return false;
  // Elements whose fewest was cleared disappear from help while g_ulCliHideCmd is 1 and are
  // offered otherwise.
  if (g_ulCliHideCmd == 1 && element.fewest == 0) return false;
  return state.view == nullptr || CLI_IsCmdEnabled(*state.view, element);
}

void call_help(const CmdElement& element, const char* word, const CliVector& words,
               CmdCandidate& candidate, const CliTermState& state, CliVector** help) {
  // Set before the call, because the callback gets the terminal through its context. The element's
  // help callback must not be null here.
  candidate.terminal = state.terminal;
  // The callback type takes a changeable vector, but the words belong to the caller of the help
  // and are handed on as const up to this point.
  element.descriptor->help(word, const_cast<CliVector*>(&words), &candidate, help);
}

// Step 4 of both helps: the one complete command that ends in a TEXT offers what its TEXT takes.
void offer_text(CmdCandidate* complete, uint32_t complete_count, const HelpWalk& walk,
                const CliVector& words, const CliTermState& state, CliVector** help) {
  // With several complete commands it would be unclear whose TEXT is meant, so nothing is offered
  // then.
  if (complete_count != 1 || walk.grade != kGradeText) return;
  // The loops of the helps remove end elements first, which leaves the TEXT itself at the end of
  // the path.
  CmdElement* last = last_of(*complete);
  if (last == nullptr || !CLI_IsTextElement(*last->descriptor)) return;
  // A plain TEXT without a callback can show no more than its type and help text.
  if (is_plain_text(*last) && last->descriptor->help == nullptr) {
    add_element_item(*last, help);
    return;
  }
  if (last->descriptor->help == nullptr) return;
  // The callback of a plain TEXT decides alone whether the command may end here, so end items
  // listed earlier are taken out before it runs.
  if (is_plain_text(*last) && *help != nullptr) remove_end_items(**help);
  // The walk stopped at the first word of the TEXT, so that word has the index consumed - 1. For
  // "description up link" consumed is 2, and the rest starts at word 1 with "up link".
  const LineText rest = raw_rest(state, walk.consumed == 0 ? 0 : walk.consumed - 1);
  call_help(*last, rest.c_str(), words, *complete, state, help);
}

// Counts matter only when the list has items. A complete command outweighs incomplete ones.
// Otherwise the error is placed just behind the last typed word, at index word_count.
uint32_t help_result(const CliVector* help, uint32_t complete, uint32_t incomplete, uint32_t grade,
                     uint32_t word_count, uint32_t& error_index) {
  if (help != nullptr && CLI_VectorCount(*help) != 0) {
    if (complete != 0) return grade == kGradeText ? kGradeText : kGradeKeywordExact;
    if (incomplete != 0) return kGradeIncomplete;
  }
  error_index = word_count;
  return kGradeUnrecognized;
}

// Language 1 picks the Chinese text and language 2 the spare one, each falling back to English
// when it is missing. For language 1 the result is converted to GBK, also after a fallback.
std::string in_language(const CliTermState& state, const char* english, const char* chinese,
                        const char* spare) {
  const char* text = english;
  if (state.language == 1 && chinese != nullptr) text = chinese;
  if (state.language == 2 && spare != nullptr) text = spare;
  if (text == nullptr) return {};
  return state.language == 1 ? to_gbk(text) : std::string(text);
}

// An item with its own texts has no third one, so language 2 shows the first. A row outside the
// table prints as empty.
std::string text_of(const CmdHelpItem& item, const CliTermState& state) {
  if (item.table != nullptr) {
    const CliMessageRow* row = CLI_MessageRow(item.table, item.rows, item.row);
    if (row == nullptr) return {};
    return in_language(state, row->english, row->chinese, row->spare);
  }
  return in_language(state, item.help_text, item.second_text, item.help_text);
}

// An empty complete_prefix is the mark for "no cycle running", which CLI_TabComplete tests.
void clear_tab_state(CliTermState& state) {
  explicit_bzero(state.complete_prefix, sizeof state.complete_prefix);
  explicit_bzero(state.complete_candidate, sizeof state.complete_candidate);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         CLI_EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The keywords of a partial-word help that a TAB may insert for w.
std::vector<std::string> tab_keywords(const CliVector* help, std::string_view w) {
  std::vector<std::string> keywords;
  if (help == nullptr) return keywords;
  CLI_VectorForEach<CmdHelpItem>(*help, [&](CmdHelpItem* item) {
    // Type names such as "INTEGER<1-10>" and the end word describe input and are not words to put
    // into the line.
    if (CLI_IsParameterText(item->keyword) || std::strcmp(item->keyword, kCmdEndWord) == 0) return;
    if (CLI_TrimRight(item->keyword) == nullptr) return;
    // Needed although the list was made for w: a help callback adds what it likes, and keywords
    // after a TEXT are listed without a prefix test.
    if (starts_with_ignoring_case(item->keyword, w)) keywords.emplace_back(item->keyword);
  });
  return keywords;
}

// The keywords must not be empty and must agree in their first from characters, which the typed
// word ensures. For "in" with "interface" and "internal", from is 2 and the result is "inter".
// Letter case comes from the shortest keyword.
std::string common_prefix(const std::vector<std::string>& keywords, size_t from) {
  const std::string& shortest = *std::min_element(
      keywords.begin(), keywords.end(),
      [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  size_t length = std::min(from, shortest.size());
  // Staying below the shortest length keeps the index valid in the other keywords too.
  while (length < shortest.size()) {
    const char next = VOS_CharToLower(shortest[length]);
    const bool agree = std::all_of(keywords.begin(), keywords.end(), [&](const std::string& k) {
      return VOS_CharToLower(k[length]) == next;
    });
    if (!agree) break;
    ++length;
  }
  return shortest.substr(0, length);
}

// The keyword that a TAB in a cycle inserts.
const std::string& next_in_cycle(const std::vector<std::string>& keywords, std::string_view prefix,
                                 std::string_view candidate) {
  // The line still shows the common prefix, so the cycle begins. A keyword equal to the prefix is
  // passed over, since inserting it would change nothing: with "ip" and "ipv6" the first step
  // gives "ipv6".
  if (CLI_EqualIgnoringCase(candidate, prefix)) {
    for (const std::string& keyword : keywords) {
      if (!CLI_EqualIgnoringCase(keyword, prefix)) return keyword;
    }
    return keywords.front();
  }
  for (size_t i = 0; i < keywords.size(); ++i) {
    // Wraps at the end: after the last of three keywords, (2 + 1) % 3 leads back to the first.
    if (CLI_EqualIgnoringCase(keywords[i], candidate)) return keywords[(i + 1) % keywords.size()];
  }
  // The last candidate is no longer offered, so the cycle starts over.
  return keywords.front();
}

// Nothing of a longer text stays behind the new one.
void store_text(char (&field)[kCliLineMax + 1], std::string_view text) {
  // Cutting at kCliLineMax leaves at least one byte for the clearing below, which thereby writes
  // the terminator.
  const size_t length = std::min(text.size(), kCliLineMax);
  std::memcpy(field, text.data(), length);
  explicit_bzero(field + length, sizeof field - length);
}

}  // namespace

// Null texts are allowed and leave the item without them. Returns 1 when memory is short and 0
// otherwise, also for a duplicate that was dropped.
uint32_t CLI_AddHelpItem(std::string_view keyword, const char* help_text, const char* second_text,
                         CliVector** help) {
  CmdHelpItem* item = new_item(keyword);
  if (item == nullptr) return 1;
  copy_text(item->help_text, kHelpTextMax, help_text);
  copy_text(item->second_text, kHelpTextMax, second_text);
  return append_item(item, help);
}

// The row is not checked here; one beyond the table yields an empty text when the item is compared
// or printed. A missing table makes an item without help text.
uint32_t CLI_AddHelpItemById(std::string_view keyword, CliHelpTable table, uint32_t row,
                             CliVector** help) {
  CmdHelpItem* item = new_item(keyword);
  if (item == nullptr) return 1;
  if (table.data() != nullptr) {
    item->table = table.data();
    item->row = row;
    item->rows = table.size();
  }
  return append_item(item, help);
}

// A keyword counts once, whatever its help says. Parameters of one type may mean different things,
// so "INTEGER<1-10>" with "Slot number" and again with "Port number" gives two items.
uint32_t CLI_IsHelpItemNew(const CliVector& help, const CmdHelpItem& item) {
  const bool parameter = CLI_IsParameterText(item.keyword);
  for (size_t i = 0; i < help.used; ++i) {
    const auto* listed = static_cast<const CmdHelpItem*>(help.slots[i]);
    if (listed == nullptr || std::strcmp(listed->keyword, item.keyword) != 0) continue;
    if (!parameter || std::strcmp(english_of(*listed), english_of(item)) == 0) return 0;
  }
  return 1;
}

// Clears the caller's pointer, so a second call does nothing.
void CLI_FreeHelpList(CliVector*& help) {
  if (help == nullptr) return;
  CLI_VectorForEach<CmdHelpItem>(*help, [](CmdHelpItem* item) { VOS_Free_X(item); });
  CLI_VectorFree(help);
  help = nullptr;
}

// Adds to *help, which the caller frees whatever the result. When a typed word fails, the walk's
// grade is returned with the index of that word and nothing has been added.
uint32_t CLI_HelpNextWords(const CliVector& words, uint32_t view_type, CliVector** help,
                           CliTermState& state, uint32_t& error_index) {
  // Must stand before the walk and last until offer_text is done, because both read the terminal's
  // input line.
  const LineOfWords line(words, "?", state);
  HelpWalk walk;
  if (!walk.run(words, view_type, state, error_index)) return walk.failure;
  uint32_t complete = 0;
  uint32_t incomplete = 0;
  CmdCandidate* found = nullptr;
  CLI_VectorForEach<CmdCandidate>(*walk.candidates, [&](CmdCandidate* candidate) {
    CmdElement* next = last_of(*candidate);
    if (next == nullptr || !offered(*candidate, *next, state)) return;
    if (CLI_CandidateComplete(*candidate) != 0) {
      ++complete;
      // Keeps the last complete candidate; offer_text uses it only when it was the sole one.
      found = candidate;
    } else {
      ++incomplete;
    }
    const CmdElement* before = before_last_of(*candidate);
    // The typed word belongs to a "TEXT1", whose callback lists what it takes. Nothing is added
    // here, and the end element is removed so that offer_text finds the TEXT1 last.
    if (walk.grade == kGradeText && before != nullptr && is_text1(*before)) {
      take_off_end(*candidate);
    } else if (next->descriptor->help != nullptr) {
      call_help(*next, "?", words, *candidate, state, help);
    } else {
      add_element_item(*next, help);
      // Comes after the item is made, because next may be the very element that this frees.
      take_off_end(*candidate);
    }
  });
  // Has to wait for the whole loop, since it depends on the number of complete commands.
  offer_text(found, complete, walk, words, state, help);
  return help_result(*help, complete, incomplete, walk.grade, static_cast<uint32_t>(words.used),
                     error_index);
}

// Like CLI_HelpNextWords, but words holds the finished words and partial the one being typed,
// which filters keywords and parameter types. An element with its own help callback gets the
// partial word and does the filtering itself.
uint32_t CLI_HelpPartialWord(const CliVector& words, uint32_t view_type, std::string_view partial,
                             CliVector** help, CliTermState& state, uint32_t& error_index) {
  // The partial word stands in the line with a "?" behind it, as if typed that way; raw_rest drops
  // the "?" again.
  const LineOfWords line(words, LineText(partial).append("?"), state);
  HelpWalk walk;
  if (!walk.run(words, view_type, state, error_index)) return walk.failure;
  const LineText word(partial);
  uint32_t complete = 0;
  uint32_t incomplete = 0;
  CmdCandidate* found = nullptr;
  CLI_VectorForEach<CmdCandidate>(*walk.candidates, [&](CmdCandidate* candidate) {
    CmdElement* next = last_of(*candidate);
    if (next == nullptr || !offered(*candidate, *next, state)) return;
    if (CLI_CandidateComplete(*candidate) != 0) {
      ++complete;
      found = candidate;
      // The command could end here, but a further word has been started, so its end is no offer.
      // After a TEXT the started word may be part of the text, and the end stays on offer.
      if (walk.grade != kGradeText) {
        take_off_end(*candidate);
        return;
      }
    } else {
      ++incomplete;
    }
    const CmdElement* before = before_last_of(*candidate);
    const ParaType type = CLI_GetParaType(*next->descriptor);
    if (walk.grade == kGradeText && before != nullptr && is_text1(*before)) {
      take_off_end(*candidate);
      return;
    }
    if (next->descriptor->help != nullptr) {
      call_help(*next, word.c_str(), words, *candidate, state, help);
    } else if (type == ParaType::kKeyword) {
      // Within a TEXT the partial word may belong to the text and says nothing about a following
      // keyword, so the prefix is not tested.
      if (walk.grade == kGradeText || std::string_view(next->descriptor->text).starts_with(word)) {
        add_element_item(*next, help);
      }
    } else if (type == ParaType::kText) {
      // The started word can already be the whole of a plain TEXT, so the end of the command is
      // offered beside it. A "TEXT1" does not get that item.
      if (is_plain_text(*next)) CLI_AddHelpItem(kCmdEndWord, nullptr, nullptr, help);
      add_element_item(*next, help);
    } else if (CLI_IsPartialParaWord(*next, word) == 0) {
      add_element_item(*next, help);
    }
    // Last use of the candidate in this round: next may be freed here.
    take_off_end(*candidate);
  });
  offer_text(found, complete, walk, words, state, help);
  // The list may hold items even with this result; CLI_ShowPartialWordHelp prints them and
  // CLI_TabComplete uses them regardless.
  if (complete >= 2) {
    error_index = static_cast<uint32_t>(words.used);
    return kGradeAmbiguous;
  }
  return help_result(*help, complete, incomplete, walk.grade, static_cast<uint32_t>(words.used),
                     error_index);
}

// Only the pointers are rearranged; the items are neither copied nor freed. The vector is emptied
// first, so that they can be appended in their new order.
void CLI_SortHelpList(CliVector& help) {
  std::vector<CmdHelpItem*> items;
  CLI_VectorForEach<CmdHelpItem>(help, [&](CmdHelpItem* item) { items.push_back(item); });
  CLI_SortHelpWords(std::span<CmdHelpItem*>(items),
                    [](const CmdHelpItem* item) { return item->keyword; });
  CLI_VectorClear(help);
  for (CmdHelpItem* item : items) CLI_VectorSetIndex(help, help.used, item);
}

// The pieces are views into text, which must outlive them. There is at least one piece, which is
// empty for an empty text.
std::vector<std::string_view> CLI_WrapText(std::string_view text, size_t room) {
  // With a room of 0 the cut would take nothing off and the loop below would not end.
  room = std::max<size_t>(room, 1);
  const auto skip_blanks = [](std::string_view& piece) {
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
  };
  std::vector<std::string_view> pieces;
  std::string_view rest = text;
  skip_blanks(rest);
  while (rest.size() > room) {
    // Starting at room itself lets a word fill the line exactly. "show the version" with room 10
    // finds the blank at 8 and gives "show the" and "version".
    size_t cut = room;
    while (cut > 1 && rest[cut] != ' ') --cut;
    // No blank to cut at: a long word is split, so "abcdefgh" with room 5 becomes "abcde" and
    // "fgh".
    if (cut <= 1) cut = room;
    pieces.push_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
    skip_blanks(rest);
  }
  pieces.push_back(rest);
  return pieces;
}

// The first piece is printed without indent, because the caller has already filled that column.
// The counters lines and screen_length are the caller's, so paging runs on across several calls.
uint32_t CLI_PrintWrapped(size_t indent, std::string_view text, size_t margin,
                          const CliTermState& state, uint32_t& lines, uint32_t& screen_length) {
  const std::string blanks(indent, ' ');
  const std::vector<std::string_view> pieces =
      CLI_WrapText(text, margin > indent ? margin - indent : 1);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i != 0) EXEC_OutString(state.terminal, blanks);
    EXEC_OutString(state.terminal, pieces[i]);
    if (EXEC_OutStringMore(state.terminal, "\r\n", lines, screen_length) != kExecGoOn) {
      return kExecStop;
    }
  }
  return kExecGoOn;
}

void CLI_PrintHelpList(const CliVector& help, const CliTermState& state, uint32_t mode) {
  // The short form is a single line without paging and leaves out the help texts.
  if (mode == kHelpKeywordsOnly) {
    std::string line = "\r\n";
    CLI_VectorForEach<CmdHelpItem>(help, [&](const CmdHelpItem* item) {
      line += "   ";
      line += item->keyword;
    });
    EXEC_OutString(state.terminal, line);
    return;
  }
  if (mode != kHelpWithTexts) return;
  size_t width = 0;
  CLI_VectorForEach<CmdHelpItem>(
      help, [&](const CmdHelpItem* item) { width = std::max(width, std::strlen(item->keyword)); });
  // A longest keyword of 9 characters gives width 11, so texts start at column 13: two blanks
  // before the keyword and two behind it. That leaves 79 - 13 = 66 characters for the text.
  width += 2;
  uint32_t lines = 0;
  // Marks the start of a new paged output; the same variable then goes through the calls for the
  // whole list.
  uint32_t screen_length = kExecNewDisplay;
  if (EXEC_OutStringMore(state.terminal, "\r\n", lines, screen_length) != kExecGoOn) return;
  for (size_t i = 0; i < help.used; ++i) {
    const auto* item = static_cast<const CmdHelpItem*>(help.slots[i]);
    if (item == nullptr) continue;
    std::string keyword = std::string("  ") + item->keyword;
    keyword.resize(width + 2, ' ');
    EXEC_OutString(state.terminal, keyword);
    const std::string full = text_of(*item, state);  // the view below must not outlive it
    const std::string kept(CLI_TrimmedView(full));
    // An item without text still has to end its line, which also counts for paging.
    const uint32_t stop =
        kept.empty() ? EXEC_OutStringMore(state.terminal, "\r\n", lines, screen_length)
                     : CLI_PrintWrapped(width + 2, kept, kRightMargin, state, lines, screen_length);
    if (stop != kExecGoOn) return;
  }
}

// Returns an empty text when there is no current view or its kind has no header. The text is not
// yet converted for the terminal; the caller turns Chinese into GBK.
std::string CLI_HelpHeader(const CliTermState& state) {
  const CmdMode* mode = state.view;
  const CmdTemplet* view_type = mode == nullptr ? nullptr : CLI_GetCmdTemplet(mode->view_type);
  if (view_type == nullptr) return {};
  const bool chinese = state.language == 1;
  std::string header;
  switch (view_type->kind) {
    case kViewTop:
      // Of the top views, the one named "shell" alone has a header.
      if (std::string_view(view_type->name) != "shell") return {};
      if (!chinese) return "\r\nUser view commands:";
      return CLI_EqualIgnoringCase(mode->name, "visit") ? "\r\n访问视图命令:" : "\r\n用户视图命令:";
    case kViewSystem:
      return chinese ? "\r\n系统视图命令:" : "\r\nSystem view commands:";
    case kViewInterface:
      header = chinese ? "\r\n%s 接口视图命令:" : "\r\n%s interface view commands:";
      break;
    case kViewProtocol:
      header = chinese ? "\r\n%s 协议视图命令:" : "\r\n%s protocol view commands:";
      break;
    case kViewController:
      header = chinese ? "\r\n%s 控制器视图命令:" : "\r\n%s controller view commands:";
      break;
    case kViewOther:
      header = chinese ? "\r\n%s 视图命令:" : "\r\n%s view commands:";
      break;
    default:
      return {};
  }
  header.replace(header.find("%s"), 2, view_type->name);
  // Capitalizes the first lower-case ASCII letter, which turns a view type name such as "vlan" at
  // the start into "Vlan"; the line break before it is passed over.
  for (char& c : header) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
      break;
    }
  }
  return header;
}

// Prints whatever was listed and returns the result of the help, so that the caller can report an
// error with error_index.
uint32_t CLI_ShowNextWordsHelp(const CliVector& words, CliTermState& state, uint32_t& error_index) {
  const uint32_t view_type = state.view == nullptr ? kCliNone : state.view->view_type;
  CliVector* help = nullptr;
  const uint32_t result = CLI_HelpNextWords(words, view_type, &help, state, error_index);
  if (help != nullptr && CLI_VectorCount(*help) != 0) {
    // The header names the current view and makes sense only before a first word.
    if (words.used == 0) {
      const std::string header = CLI_HelpHeader(state);
      if (!header.empty()) {
        EXEC_OutString(state.terminal, state.language == 1 ? to_gbk(header) : header);
      }
    }
    CLI_SortHelpList(*help);
    // Inside a TEXT the items are printed as bare keywords; elsewhere they come with their help
    // texts.
    CLI_PrintHelpList(*help, state, result == kGradeText ? kHelpKeywordsOnly : kHelpWithTexts);
  }
  CLI_FreeHelpList(help);
  return result;
}

// A partial word gets the short form on one line, without header or help texts.
uint32_t CLI_ShowPartialWordHelp(const CliVector& words, std::string_view partial,
                                 CliTermState& state, uint32_t& error_index) {
  const uint32_t view_type = state.view == nullptr ? kCliNone : state.view->view_type;
  CliVector* help = nullptr;
  const uint32_t result = CLI_HelpPartialWord(words, view_type, partial, &help, state, error_index);
  if (help != nullptr && CLI_VectorCount(*help) != 0) {
    CLI_SortHelpList(*help);
    CLI_PrintHelpList(*help, state, kHelpKeywordsOnly);
  }
  CLI_FreeHelpList(help);
  return result;
}

// Returns 1 and leaves the line untouched when it cannot be split or the result would be too long.
uint32_t CLI_ReplaceLastWord(std::string_view text, CliTermState& state, uint32_t unique) {
  CliVector* typed = CLI_SplitLineWithPos(state.input_line);
  if (typed == nullptr) return 1;
  const auto* last = CLI_VectorSlot<CliWordPos>(*typed, typed->used - 1);
  // Read before the positions are freed. A line without words is overwritten from its beginning.
  const size_t start = last == nullptr ? 0 : last->start;
  CLI_FreeWordPosVec(typed);
  // CLI_TabComplete leaves complete_blank at 1, so with that value a single match, unique 1, gets
  // a blank behind it, and one of several matches, unique 0, does not.
  const bool blank = state.complete_blank == unique;
  if (start + text.size() + (blank ? 1 : 0) >= kCliLineMax) return 1;
  std::memcpy(state.input_line + start, text.data(), text.size());
  size_t end = start + text.size();
  if (blank) state.input_line[end++] = ' ';
  // Removes the remains of a longer word and terminates the line.
  explicit_bzero(state.input_line + end, sizeof state.input_line - end);
  return 0;
}

// The first TAB inserts the common prefix of the matches or, if that adds nothing, another match;
// further TABs step through the matches. With "interface" and "internal" listed in that order,
// "in" becomes "inter", then "interface", then "internal".
void CLI_TabComplete(CliTermState& state) {
  char lowered[kCliLineMax + 1];
  // Wipes the copy of the typed line on every return from here on, including the early one below.
  const ScopeExit wipe([&lowered] { explicit_bzero(lowered, sizeof lowered); });
  CliVector* words =
      CLI_StrLowerCopy(state.input_line, lowered) == 0 ? CLI_SplitLine(lowered) : nullptr;
  const char* first = words == nullptr ? nullptr : CLI_VectorSlot<const char>(*words, 0);
  // Nothing is completed on an empty line or one that starts with "!" or "#"; a running cycle
  // ends. A failed copy or split also comes here with first null.
  if (first == nullptr || std::strcmp(first, "!") == 0 || std::strcmp(first, "#") == 0) {
    CLI_FreeWordVec(words);
    clear_tab_state(state);
    return;
  }
  const auto count = static_cast<uint32_t>(words->used);
  const size_t line_length = std::strlen(state.input_line);
  const bool ends_blank = line_length != 0 && CLI_IsBlank(state.input_line[line_length - 1]);
  // A cycle belongs to one word position and to a word still being typed. A blank at the end or
  // another number of words starts a new completion.
  if (ends_blank || count - 1 != state.complete_word_count) {
    clear_tab_state(state);
    state.complete_word_count = count - 1;
  }
  LineText w = CLI_VectorSlot<const char>(*words, count - 1);
  // The cycle goes on only if the last word is still the stored prefix or the keyword inserted
  // last; anything else means that the user has edited it.
  if (state.complete_prefix[0] == '\0' || (!CLI_EqualIgnoringCase(w, state.complete_prefix) &&
                                           !CLI_EqualIgnoringCase(w, state.complete_candidate))) {
    clear_tab_state(state);
  } else {
    // The search uses the stored prefix and not the inserted keyword, so the same matches turn up
    // on each TAB of the cycle.
    w = state.complete_prefix;
  }
  // The copy shares its word texts with words. That is why only the vector is freed below, while
  // CLI_FreeWordVec releases the texts once.
  CliVector* before = CLI_VectorCopy(*words);
  CliVector* help = nullptr;
  std::vector<std::string> keywords;
  if (before != nullptr) {
    CLI_VectorUnset(*before, count - 1);
    uint32_t error_index = 0;
    const uint32_t view_type = state.view == nullptr ? kCliNone : state.view->view_type;
    // The result is ignored on purpose of the list: even an ambiguous result may come with
    // keywords to insert.
    CLI_HelpPartialWord(*before, view_type, w, &help, state, error_index);
    keywords = tab_keywords(help, w);
  }
  CLI_FreeHelpList(help);
  CLI_VectorFree(before);
  CLI_FreeWordVec(words);

  std::string inserted;
  uint32_t unique = 0;
  if (keywords.size() == 1) {
    inserted = keywords.front();
    // A stored prefix means that an earlier TAB began the cycle, so the next match is due.
    unique = 1;
  } else if (keywords.size() > 1 && state.complete_prefix[0] != '\0') {
    inserted = next_in_cycle(keywords, state.complete_prefix, state.complete_candidate);
  } else if (keywords.size() > 1) {
    const std::string prefix = common_prefix(keywords, w.size());
    // Stored even when it is no longer than w, since the next TAB recognizes the cycle by it.
    store_text(state.complete_prefix, prefix);
    if (prefix.size() > w.size()) {
      inserted = prefix;
    } else {
      // The typed word may itself be a match; another one is preferred, so that the TAB changes
      // the line.
      const auto other = std::find_if(keywords.begin(), keywords.end(), [&](const std::string& k) {
        return !CLI_EqualIgnoringCase(k, w);
      });
      inserted = other == keywords.end() ? keywords.front() : *other;
    }
  }
  if (!inserted.empty()) {
    if (CLI_ReplaceLastWord(inserted, state, unique) == 0) {
      // Remembered so that the next TAB recognizes its own insertion and goes on from it.
      store_text(state.complete_candidate, inserted);
    } else {
      // The keyword did not fit and the line is unchanged, so no cycle may continue from it.
      clear_tab_state(state);
    }
  }
  state.complete_blank = 1;
}

}  // namespace yrn
