// Input lines of a terminal: the kind of line, its match and dispatch, and the error report.

#include "console/cli/input_line.h"

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/gbk.h"
#include "base/scope_exit.h"
#include "console/cli/command_line.h"
#include "console/cli/command_message.h"
#include "console/cli/help.h"
#include "console/cli/line_text.h"
#include "console/cli/matching.h"
#include "console/cli/password_words.h"
#include "console/cli/prompt.h"
#include "console/cli/text.h"
#include "console/cli/text_values.h"
#include "console/cli/view_changes.h"
#include "console/cli/views.h"
#include "console/cli/words.h"
#include "console/config_file/sections.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/editor.h"
#include "console/terminal/output.h"
#include "console/terminal/session_access.h"
#include "os/kernel/assert.h"

namespace yrn {

CliParseCounters g_stCliParseCounters{};

namespace {

constexpr char kCtrlC = 3;
constexpr char kCtrlZ = 26;
constexpr char kTab = '\t';
// A chain of views longer than this would be a loop.
constexpr uint32_t kMaxRetrySteps = 256;

const char* word_at(const CliVector& words, size_t index) {
  const char* word = CLI_VectorSlot<char>(words, index);
  return word == nullptr ? "" : word;
}

bool is_help_word(std::string_view word) { return !word.empty() && word.back() == '?'; }

// Where a terminal stood before a failed line was tried in the views it came from.
struct StartingView {
  CmdMode* view;
  char instance[kViewNameMax + 1];
  char view_name[kViewNameMax + 1];
  uint32_t prompt_name_mode;
};

StartingView starting_view(const CliTermState& state) {
  StartingView saved{state.view, {}, {}, state.prompt_name_mode};
  std::memcpy(saved.instance, state.view->name, sizeof saved.instance);
  std::memcpy(saved.view_name, state.view_name, sizeof saved.view_name);
  return saved;
}

// Puts the terminal back where the retry began, as if it had never left. An instance deleted
// meanwhile has moved the terminal's records on already: then it stays where it is.
void return_to(CliTermState& state, const StartingView& saved) {
  const MutexLock lock(command_line().mutex);
  if (state.view == saved.view || CLI_FindCmdMode(saved.instance) != saved.view) return;
  ++saved.view->terminals;
  CmdMode* left = state.view;
  state.view = saved.view;
  std::memcpy(state.view_name, saved.view_name, sizeof state.view_name);
  state.prompt_name_mode = saved.prompt_name_mode;
  if (left != nullptr) CLI_CountOutOfMode(*left);
}

uint32_t view_kind(const CliTermState& state) {
  const CmdTemplet* view_type =
      state.view == nullptr ? nullptr : CLI_GetCmdTemplet(state.view->view_type);
  return view_type == nullptr ? kViewTop : view_type->kind;
}

// Moves the terminal to the view its record in the current view names. False when it has none or
// the view cannot be entered.
bool enter_previous_view(CliTermState& state) {
  UserAccessInfor record{};
  {
    const MutexLock lock(command_line().mutex);
    const UserAccessInfor* found = CLI_GetUserAccessInfor(state.view->name, state.terminal);
    if (found == nullptr) return false;
    record = *found;
  }
  return CLI_EnterPreviousView(state.terminal, &record) == kCliOk;
}

// Tries a line that failed below the system view in the views that the terminal came from, up to
// the system view. True when one matched it, with the terminal left in that view.
bool retry_in_previous_views(const CliVector& words, CliTermState& state, CmdMatch& match) {
  for (uint32_t step = 0; step < kMaxRetrySteps && view_kind(state) >= kViewInterface; ++step) {
    if (!enter_previous_view(state)) return false;
    uint32_t error_index = 0;
    match = CmdMatch{};
    if (CLI_MatchCmdLine(words, state.view->view_type, error_index, state, match) >
        kGradeAmbiguous) {
      return true;
    }
  }
  return false;
}

// Whether a typed word abbreviates one of the keywords before a password.
bool names_password_keyword(std::string_view word) {
  for (const std::string_view keyword : {"password", "simple", "cipher"}) {
    if (!word.empty() && word.size() <= keyword.size() &&
        CLI_EqualIgnoringCase(word, keyword.substr(0, word.size()))) {
      return true;
    }
  }
  return false;
}

// A line that matched no command, as the history keeps it: from the first word that may be a
// password keyword on, every word but such keywords is masked, since no match tells which of them
// is the password.
std::string mask_unmatched_line(std::string_view line) {
  LineText masked(line);
  CliVector* typed = CLI_SplitLineWithPos(masked);
  if (typed == nullptr) return std::string(kPasswordMask);
  bool after_keyword = false;
  std::vector<CliWordPos> hidden;
  for (uint32_t i = 0; i < typed->used; ++i) {
    const auto* word = CLI_VectorSlot<CliWordPos>(*typed, i);
    if (word == nullptr) continue;
    const std::string_view text(masked.data() + word->start, word->end - word->start);
    if (names_password_keyword(text)) {
      after_keyword = true;
    } else if (after_keyword) {
      hidden.push_back(*word);
    }
  }
  CLI_FreeWordPosVec(typed);
  for (auto word = hidden.rbegin(); word != hidden.rend(); ++word) {
    masked.replace(word->start, word->end - word->start, kPasswordMask);
  }
  return std::string(masked);
}

// The history keeps every command line, its passwords masked as the command log masks them.
void dispatch(const CmdMatch& match, CliTermState& state) {
  if (match.dispatch == 0) return;
  const std::string logged = CLI_MaskPasswordWords(state.input_line, match);
  EXEC_AddHistory(state.terminal, logged);
  CLI_DispatchCmd(match, state, logged);
}

// Matches the line in the terminal's view and dispatches the command found. A line that fails in
// a view below the system view is tried in the views that the terminal came from; when none takes
// it, the terminal goes back and the first failure is reported.
void run_command(const CliVector& words, CliTermState& state) {
  uint32_t error_index = 0;
  CmdMatch match;
  const uint32_t result = CLI_MatchCmdLine(words, state.view->view_type, error_index, state, match);
  if (result > kGradeAmbiguous) return dispatch(match, state);
  if (result != kGradeAmbiguous && view_kind(state) >= kViewInterface &&
      state.view->parent_retry == 1) {
    const StartingView saved = starting_view(state);
    if (retry_in_previous_views(words, state, match)) return dispatch(match, state);
    return_to(state, saved);
  }
  const std::string logged = mask_unmatched_line(state.input_line);
  EXEC_AddHistory(state.terminal, logged);
  // A saved line that no command takes would otherwise leave no trace, and the next save drops
  // it for good.
  cli_report_unrecovered(logged);
  CLI_ReportMatchError(result, error_index, state);
}

// Runs a help request for the words before the last, the one that asked for help, and reports
// the word at which they failed. Help for words that only begin commands ("incomplete") is no
// failure.
template <typename Help>
void show_help(const CliVector& words, CliTermState& state, Help&& help) {
  CliVector* before = CLI_VectorCopy(words);
  if (before == nullptr) return;
  CLI_VectorUnset(*before, words.used - 1);
  uint32_t error_index = 0;
  const uint32_t result = help(*before, error_index);
  CLI_VectorFree(before);
  if (result <= kGradeAmbiguous && result != kGradeIncomplete) {
    CLI_ReportMatchError(result, error_index, state);
  }
}

// A session may parse what is typed while the configuration-file task replays.
void count_parse(const CliTermState& state) {
  if (CFM_IsCfgBusy() == 0) return;
  const auto count = [](uint32_t& counter) {
    std::atomic_ref(counter).fetch_add(1, std::memory_order_relaxed);
  };
  count(g_stCliParseCounters.parsed);
  if (CFM_GetCfgState() == kCfgStateSecondPass) count(g_stCliParseCounters.commands);
  count(state.parser_cache_hit == 1 ? g_stCliParseCounters.cache_hits
                                    : g_stCliParseCounters.cache_misses);
}

}  // namespace

void CLI_ExecCmdLine(CliTermState& state, uint32_t& exec_type) {
  exec_type = kExecCommand;
  CLI_LeaveDeletedView(state);
  if (state.view == nullptr || CLI_GetCmdTemplet(state.view->view_type) == nullptr) return;
  state.language = EXEC_GetLanguage(state.terminal);
  char lowered[kCliLineMax + 1];
  const ScopeExit wipe([&lowered] { explicit_bzero(lowered, sizeof lowered); });
  CLI_StrLowerCopy(state.input_line, lowered);
  CliVector* words = CLI_SplitLine(lowered);
  if (words == nullptr) return;
  const std::string_view first = word_at(*words, 0);
  const std::string_view last = word_at(*words, words->used - 1);
  if (first == "!" || first == "#") {
    // a comment
  } else if (last == "?") {
    if (CFM_GetCfgState() == kCfgStateRecovered) {
      exec_type = words->used > 1 ? kExecWordsHelp : kExecBareHelp;
      show_help(*words, state, [&](const CliVector& before, uint32_t& error_index) {
        return CLI_ShowNextWordsHelp(before, state, error_index);
      });
    }
  } else if (is_help_word(last)) {
    if (CFM_GetCfgState() == kCfgStateRecovered) {
      exec_type = kExecPartialHelp;
      const std::string_view partial = last.substr(0, last.size() - 1);
      show_help(*words, state, [&](const CliVector& before, uint32_t& error_index) {
        return CLI_ShowPartialWordHelp(before, partial, state, error_index);
      });
    }
  } else {
    run_command(*words, state);
  }
  CLI_FreeWordVec(words);
  count_parse(state);
}

void CLI_ProcessInputLine(CliTermState& state) {
  const uint32_t terminal = state.terminal;
  CLI_LeaveDeletedView(state);
  const size_t length = std::strlen(state.input_line);
  if (length == 0) {
    CLI_ShowPrompt(terminal);
    CLI_ResetTermFlags(state);
    return;
  }
  const char last = state.input_line[length - 1];
  if ((last == kCtrlC || last == kCtrlZ) && state.view != nullptr &&
      state.view->parent_retry == 1) {
    if (CLI_IsNotBatchRun(terminal) == 1) {
      CLI_EnterCmdMode(terminal, "monitor");
      CLI_ShowPrompt(terminal);
      CLI_ResetTermFlags(state);
    }
    return;
  }
  if (last == kTab) {
    state.input_line[length - 1] = '\0';
    CLI_TabComplete(state);
    CLI_ShowPrompt(terminal);
    const std::string_view completed(state.input_line);
    if (!completed.empty()) EXEC_RunHotkeyCmd(terminal, completed);
  } else {
    uint32_t exec_type = kExecCommand;
    CLI_ExecCmdLine(state, exec_type);
    explicit_bzero(state.complete_prefix, sizeof state.complete_prefix);
    explicit_bzero(state.complete_candidate, sizeof state.complete_candidate);
    state.complete_word_count = 0;
    CLI_ShowPrompt(terminal);
    if (exec_type == kExecPartialHelp || exec_type == kExecWordsHelp) {
      // The user goes on typing where the help interrupted, without the "?". The line goes into
      // no history: unmatched, it may hold a password.
      const size_t typed = std::strlen(state.input_line);
      if (typed == 0) {
        CLI_ResetTermFlags(state);
        return;
      }
      const std::string_view again(state.input_line, typed - 1);
      if (!again.empty()) EXEC_RunHotkeyCmd(terminal, again);
    }
  }
  CLI_ResetTermFlags(state);
}

void CLI_ProcessInputLine(uint32_t terminal) {
  if (CliTermState* state = EXEC_GetCliState(terminal)) CLI_ProcessInputLine(*state);
}

void CLI_ExecCmdLine(uint32_t terminal, uint32_t& exec_type) {
  exec_type = kExecCommand;
  if (CliTermState* state = EXEC_GetCliState(terminal)) CLI_ExecCmdLine(*state, exec_type);
}

void CLI_ReportMatchError(uint32_t result, uint32_t error_index, CliTermState& state) {
  if (state.error_report_enable == 0) {
    state.error_report_enable = 1;
    return;
  }
  if (result > kGradeAmbiguous) return;
  char prompt[kCliPromptSize];
  size_t prompt_length = CLI_BuildPrompt(state, prompt);
  // The prompt opens with the line break that the column does not count.
  if (std::strncmp(prompt, "\r\n", 2) == 0) prompt_length -= 2;
  CliVector* typed = CLI_SplitLineWithPos(state.input_line);
  if (typed == nullptr) return;
  const auto* word = CLI_VectorSlot<CliWordPos>(*typed, error_index);
  size_t column = 0;
  if (word == nullptr || error_index >= typed->used) {
    // Past the last word: where the missing word would begin.
    const auto* last = CLI_VectorSlot<CliWordPos>(*typed, typed->used - 1);
    column = (last == nullptr ? 0 : last->end + 1) + prompt_length;
  } else {
    column = word->start + prompt_length;
    if (result == kGradeIncomplete) column += word->end - word->start + 1;
  }
  CLI_FreeWordPosVec(typed);
  std::string caret = "\r\n";
  caret.append(column, ' ');
  caret += '^';
  EXEC_OutStringToLog(state.terminal, caret);
  const CliMatchMessage& message = kCliMatchMessages[result];
  EXEC_OutStringToLog(state.terminal,
                      state.language == 1 ? to_gbk(message.chinese) : std::string(message.english));
}

}  // namespace yrn
