// Paging and filtering, in the task that writes the display: the executive's own when a command
// pages, since the More prompt reads the session's input. Each session counts its own More state.

#include "console/terminal/paging.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/regex.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/prompts.h"
#include "console/terminal/session.h"
#include "os/kernel/assert.h"
#include "os/memory/pool_ptr.h"

namespace yrn {
namespace {

// Writes display text to a terminal a screen at a time and holds back the pieces its filters
// reject. The plain path counts each text handed in as one line; the filtered path cuts a text
// into pieces, tests each against the command's pattern and the one typed at the More prompt, and
// counts those written with a line break. The caller owns the display's state and passes the same
// variables for each text, starting with screen_length at kExecNewDisplay. Both paths set
// ulBreakCheck before each write of display text, because EXEC_OutString clears it on use.
constexpr uint32_t kMemFilterCopy = 0x1410001;
constexpr uint32_t kMaxScreenLength = 512;
constexpr size_t kPatternMax = 256;
constexpr size_t kPieceMax = 1024;
constexpr uint32_t kMoreSeconds = 600;
constexpr uint32_t kMoreKeyFlags = kExecPromptFixedLength | kExecPromptNoEcho;
constexpr uint32_t kMoreTextFlags = 10;

constexpr const char* kMoreLine = "  ---- More ----";
// Moves left, overwrites the prompt with blanks and moves left again, so the next text starts
// where the prompt stood.
constexpr const char* kMoreErase = "\x1b[42D                                          \x1b[42D";
constexpr const char* kBadPattern = "\r\n% Error: match string\r\n";
constexpr const char* kBadMorePattern = "\r\n% Error: input match string\r\n";
constexpr const char* kFiltering = "\r\n\r\nfiltering...\r\n";

// Answers of the More prompt besides Enter (1) and a page (the screen length).
constexpr int32_t kMoreOther = 0;
constexpr int32_t kMoreEnter = 1;
// The filter answers are negative so that they cannot meet a page answer, which is a positive
// screen length. Negated, they become the filter kind, so they must stay in step with the
// kExecFilter values.
constexpr int32_t kMoreBegin = -1;
constexpr int32_t kMoreInclude = -2;
constexpr int32_t kMoreExclude = -3;

// Results of EXEC_FilterLine.
constexpr uint32_t kPieceHidden = 0;
constexpr uint32_t kPieceShown = 1;
constexpr uint32_t kPieceStop = 2;

bool is_break(char character) { return character == '\r' || character == '\n'; }

std::string_view without_leading_blanks(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The next piece of a display text from `at` on.
std::string_view next_piece(std::string_view text, size_t at) {
  // Needs at < text.size(). A piece keeps its break on the side where the text has it:
  // "a\r\nb\r\n" gives "a\r\n" and "b\r\n", while "\r\na\r\nb" gives "\r\na" and "\r\nb". The step
  // of 2 takes a leading break as a pair.
  const size_t from = is_break(text[at]) ? at + 2 : at;
  const size_t cr = text.find('\r', from);
  const size_t lf = text.find('\n', from);
  // Without both a CR and an LF ahead, the rest of the text is the last piece. A piece is never
  // empty, so the caller's loop moves on.
  if (cr == std::string_view::npos || lf == std::string_view::npos || from >= text.size()) {
    return text.substr(at);
  }
  const size_t end = is_break(text[at]) ? std::min(cr, lf) : std::max(cr, lf) + 1;
  return text.substr(at, end - at);
}

// What the patterns see of a piece: its text without line breaks and trailing blanks.
std::string_view content_of(std::string_view piece) {
  const size_t start = piece.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return {};
  piece.remove_prefix(start);
  const size_t end = piece.find_last_not_of(" \t\r\n");
  // For a piece of blanks alone the search gives npos, and npos + 1 wraps to 0, which yields an
  // empty view.
  return piece.substr(0, end + 1);
}

// Answers 0 to let the piece through, 1 to hide it and -1 when the matching fails. The typed
// pattern stays in more_text between calls; an empty one lets everything through.
int32_t EXEC_MatchMoreFilter(std::span<char, kExecMoreTextSize> more_text, std::string_view piece,
                             uint32_t& more_kind) {
  const std::string_view pattern(more_text.data(), strnlen(more_text.data(), more_text.size()));
  if (pattern.empty()) return 0;
  const int32_t matched = VOS_RegexMatch(pattern, piece);
  if (matched < 0) return -1;
  switch (more_kind) {
    case kExecFilterBegin:
      if (matched != 0) return 1;
      // The first match ends a "begin" filter: kind and pattern are cleared, so that later pieces
      // pass untested.
      more_kind = kExecFilterNone;
      more_text[0] = '\0';
      return 0;
    case kExecFilterInclude:
      return matched == 0 ? 0 : 1;
    case kExecFilterExclude:
      return matched == 0 ? 1 : 0;
    default:
      return 0;
  }
}

// Applies the command's filter together with the More filter's answer, and writes the piece only
// when both allow it.
uint32_t EXEC_FilterLine(ExecSession& session, std::string_view piece, uint32_t& lines,
                         uint32_t& filter_kind, int32_t position, int32_t more_result) {
  bool shown = false;
  switch (filter_kind) {
    case kExecFilterNone:
      shown = more_result == 0;
      break;
    case kExecFilterBegin:
      shown = position >= 0;
      // The switch to no filter happens on the first match even if the More filter hides this very
      // piece.
      if (shown) filter_kind = kExecFilterNone;
      shown = shown && more_result == 0;
      break;
    case kExecFilterInclude:
      shown = position >= 0 && more_result == 0;
      break;
    case kExecFilterExclude:
      shown = position == kRegexNotFound && more_result == 0;
      break;
    default:
      break;
  }
  if (shown) {
    session.ulMoreShown = 0;
    if (EXEC_OutString(session.ulLineIndex, piece) != 0) return kPieceStop;
    // A piece without a break leaves the cursor on its line, so it is not counted.
    if (piece.find('\r') != std::string_view::npos) ++lines;
    return kPieceShown;
  }
  // A hidden piece never reaches EXEC_OutString, which otherwise looks for Ctrl-C. Without this
  // test a long run of hidden pieces could not be interrupted.
  if (session.ulCtrlC == 1 && session.ulBreakCheck == 1) {
    session.ulCtrlC = 0;
    session.ulBreakCheck = 0;
    return kPieceStop;
  }
  session.ulBreakCheck = 0;
  return kPieceHidden;
}

uint32_t usable_screen_length(uint32_t line) {
  const uint32_t length = EXEC_GetScreenLength(line);
  return length == kExecNoScreen ? kExecNoPaging : length;
}

// Turns the prompt's answer into the number of lines allowed before the next prompt, and stores a
// newly typed filter for the pieces that follow.
uint32_t EXEC_MoreFilterPrompt(uint32_t line, uint32_t& limit, uint32_t& screen_length,
                               std::span<char, kExecMoreTextSize> more_text, uint32_t& more_kind) {
  const int32_t answer = EXEC_MorePrompt(line);
  switch (answer) {
    case kMoreOther:
      limit = 0;
      screen_length = 0;
      return kExecStop;
    case kMoreBegin:
    case kMoreInclude:
    case kMoreExclude: {
      static constexpr std::array<const char*, 3> kKeys = {"/", "+", "-"};
      // The key was read without echo, so it is written here as the start of the pattern's input
      // line. The write sits in the assertion's argument, which must therefore be evaluated.
      VOS_Assert_X(EXEC_OutString(line, kKeys[-answer - 1]) == 0);
      // The old pattern goes first, as the result of the read is not looked at.
      more_text[0] = '\0';
      EXEC_GetInput(line, more_text, kPatternMax, kMoreTextFlags, kMoreSeconds);
      VOS_Assert_X(EXEC_OutString(line, kFiltering) == 0);
      limit = usable_screen_length(line);
      more_kind = static_cast<uint32_t>(-answer);
      return kExecGoOn;
    }
    case kMoreEnter:
      limit = 2;  // one more line, then the prompt again
      return kExecGoOn;
    default:
      limit = static_cast<uint32_t>(answer);
      return kExecGoOn;
  }
}

}  // namespace

uint32_t EXEC_GetScreenLength(uint32_t line) {
  const Line* record = LINE_GetLine(line);
  if (record == nullptr) return kExecNoScreen;
  // Read once: a command of another task may set it meanwhile.
  const uint32_t length = line_setting(*record, &Line::ulScreenLength);
  return length == 0 ? kExecNoPaging : length;
}

// Operation 0 sets the length, where 0 turns paging off. Any other operation hands out the current
// length and turns paging off, so a caller can restore it later: 24 comes back in value, the line
// holds 0, and operation 0 with 24 undoes it.
uint32_t EXEC_ScreenLengthOp(uint32_t line, uint32_t operation, uint32_t& value) {
  Line* record = LINE_GetLine(line);
  if (record == nullptr) return 1;
  if (operation == 0) {
    if (value > kMaxScreenLength) return 1;
    set_line_setting(*record, &Line::ulScreenLength, value);
    return 0;
  }
  const uint32_t length = EXEC_GetScreenLength(line);
  if (length > kExecNoPaging) return 1;  // 515, and anything past the largest length
  // Paging off is handed out as 0, the form that operation 0 accepts.
  value = length == kExecNoPaging ? 0 : length;
  set_line_setting(*record, &Line::ulScreenLength, 0);
  return 0;
}

// Shows the prompt, waits for one key and erases the prompt whatever the outcome. No answer counts
// like an unknown key, which callers take as a stop.
int32_t EXEC_MorePrompt(uint32_t line) {
  EXEC_OutString(line, kMoreLine);
  std::array<char, 2> key{};
  const uint32_t got = EXEC_GetInput(line, key, 1, kMoreKeyFlags, kMoreSeconds);
  EXEC_OutString(line, kMoreErase);
  if (got != kExecAnswered) return kMoreOther;
  switch (key[0]) {
    case '\r':
    case '\n':
      return kMoreEnter;
    case ' ': {
      const uint32_t length = EXEC_GetScreenLength(line);
      // Paging may have been turned off while the prompt waited; there is no page to grant then.
      if (!VOS_Assert_X(length != kExecNoScreen && length != kExecNoPaging)) return kMoreOther;
      return static_cast<int32_t>(length);
    }
    case '/':
      return kMoreBegin;
    case '+':
      return kMoreInclude;
    case '-':
      return kMoreExclude;
    default:
      return kMoreOther;
  }
}

uint32_t EXEC_OutStringMore(uint32_t line, std::string_view text, uint32_t& lines,
                            uint32_t& screen_length) {
  const std::shared_ptr<ExecSession> session = line_session(line);
  if (!session) return kExecStop;
  // Only a new display forgets an earlier Ctrl-C. An unpaged display under way keeps it, though it
  // reads the screen length again for each text.
  if (screen_length == kExecNewDisplay) session->ulCtrlC = 0;
  if (screen_length == kExecNewDisplay || screen_length == kExecUnpaged) {
    const uint32_t length = EXEC_GetScreenLength(line);
    if (length == kExecNoScreen) return kExecStop;
    if (length == kExecNoPaging) {
      session->ulBreakCheck = 1;
      if (EXEC_OutString(line, text) != 0) return kExecStop;
      screen_length = kExecUnpaged;
      return kExecGoOn;
    }
    screen_length = length;
    lines = 0;
  }
  session->ulBreakCheck = 1;
  if (EXEC_OutString(line, text) != 0) return kExecStop;
  // With a length of 24 the prompt comes after the 23rd text, when lines is 22 and 22 + 2 is no
  // longer below 24. The sum is 64 bits wide so that it cannot wrap.
  if (screen_length != 1 && uint64_t{lines} + 2 < screen_length) {
    ++lines;
    return kExecGoOn;
  }
  lines = 0;
  const int32_t answer = EXEC_MorePrompt(line);
  if (answer == kMoreEnter || answer > kMoreEnter) {
    // Enter leaves a length of 1, so the next text is followed by a prompt at once; a page brings
    // back the full length. The filter keys are negative and end the display here.
    screen_length = static_cast<uint32_t>(answer);
    return kExecGoOn;
  }
  screen_length = kExecNewDisplay;
  return kExecStop;
}

uint32_t EXEC_OutStringFilter(uint32_t line, std::string_view text, uint32_t& screen_length,
                              std::string_view pattern, uint32_t& filter_kind,
                              std::span<char, kExecMoreTextSize> more_text, uint32_t& more_kind,
                              std::string_view stop_text) {
  const std::string_view shown = without_leading_blanks(text);
  PoolBlock copy(kMemFilterCopy, shown.size() + 1);
  if (!copy) return kExecStop;
  std::memcpy(copy.data(), shown.data(), shown.size());
  copy.data()[shown.size()] = '\0';
  if (!stop_text.empty()) return kExecGoOn;
  const std::string_view copied(reinterpret_cast<const char*>(copy.data()), shown.size());
  return EXEC_FilterOutput(line, copied, screen_length, pattern, filter_kind, more_text,
                           more_kind) == kExecGoOn
             ? kExecGoOn
             : kExecStop;
}

uint32_t EXEC_FilterOutput(uint32_t line, std::string_view text, uint32_t& screen_length,
                           std::string_view pattern, uint32_t& filter_kind,
                           std::span<char, kExecMoreTextSize> more_text, uint32_t& more_kind) {
  const std::shared_ptr<ExecSession> held = line_session(line);
  if (!held) return kExecStop;
  ExecSession& session = *held;
  if (text.empty()) return kExecGoOn;
  if (!VOS_Assert_X(pattern.size() < kPatternMax + 1)) return kExecStop;
  VOS_REGEX_S regex;
  if (VOS_RegexCompile(pattern, regex) != 0) {
    EXEC_OutString(line, kBadPattern);
    return kExecStop;
  }
  if (screen_length == kExecNewDisplay) {
    session.ulMoreShown = 0;
    session.ulCtrlC = 0;
    screen_length = usable_screen_length(line);
    // From here on the limit is a plain number compared with the line count, so paging off needs a
    // value of its own.
    if (screen_length == kExecNoPaging) screen_length = kExecNoLimit;
  }
  uint32_t limit = screen_length;
  const bool break_started = is_break(text[0]);
  uint32_t lines = break_started && session.ulMoreShown == 1 ? 1 : 0;
  size_t at = 0;
  // The last prompt left the cursor at the start of a line, so the text's leading break is skipped
  // and counted as one line instead.
  if (break_started && session.ulMoreShown == 1 && text.size() >= 2) at = 2;
  bool first = true;
  while (at < text.size()) {
    const std::string_view piece = next_piece(text, at);
    at += piece.size();
    if (!VOS_Assert_X(piece.size() < kPieceMax)) return kExecStop;
    const std::string_view content = content_of(piece);
    const int32_t position = VOS_RegexExec(regex, content);
    // This runs even for pieces that the command's filter hides, so such a piece can use up a
    // typed "begin" pattern.
    const int32_t more = EXEC_MatchMoreFilter(more_text, content, more_kind);
    if (more < 0) {
      EXEC_OutString(line, kBadMorePattern);
      return kExecStop;
    }
    if (position == kRegexFailed) {
      EXEC_OutString(line, kBadPattern);
      return kExecStop;
    }
    session.ulBreakCheck = 1;
    const uint32_t result = EXEC_FilterLine(session, piece, lines, filter_kind, position, more);
    if (result == kPieceStop) return kExecStop;
    // The break counted ahead is taken back when the piece it belonged to is not shown.
    if (first && break_started && result == kPieceHidden && lines == 1) lines = 0;
    first = false;
    if (lines != 0 && uint64_t{lines} + 1 == limit) {
      lines = 0;
      if (break_started) {
        // Pieces that carry their break in front leave the cursor behind their text, so the prompt
        // needs a fresh line.
        EXEC_OutString(line, "\r\n");
        lines = 1;
      }
      // Stays set until a piece is shown, so the next text of the display knows that it follows a
      // prompt.
      session.ulMoreShown = 1;
      if (EXEC_MoreFilterPrompt(line, limit, screen_length, more_text, more_kind) != kExecGoOn) {
        return kExecStop;
      }
    }
  }
  // The lines left go to the next call: 24 less 5 written gives 19, and the prompt then comes
  // after 18 more, 23 in all. A limit of 1 is kept, since the subtraction could reach 0 or wrap.
  screen_length = limit == 1 ? 1 : limit - lines;
  return kExecGoOn;
}

}  // namespace yrn
