// The editing keys and their workers. Every insertion is bounded by the input's limit, at most 255
// characters: the prompt's maximum length in a prompt, 254 and a "?" on a command line.

#include "console/terminal/editor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "console/cli/prompt.h"
#include "console/cli/term_state.h"
#include "console/terminal/hotkeys.h"
#include "console/terminal/output.h"
#include "console/terminal/session.h"
#include "os/kernel/assert.h"
#include "os/kernel/events.h"

namespace yrn {
namespace {

constexpr uint8_t kCtrlA = 1;
constexpr uint8_t kCtrlB = 2;
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kCtrlD = 4;
constexpr uint8_t kCtrlE = 5;
constexpr uint8_t kCtrlF = 6;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLf = 10;
constexpr uint8_t kCr = 13;
constexpr uint8_t kCtrlN = 14;
constexpr uint8_t kCtrlP = 16;
constexpr uint8_t kCtrlR = 18;
constexpr uint8_t kCtrlV = 22;
constexpr uint8_t kCtrlW = 23;
constexpr uint8_t kCtrlX = 24;
constexpr uint8_t kCtrlY = 25;
constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCtrlBracket = 29;
constexpr uint8_t kDel = 127;
constexpr uint32_t kLineLimit = kExecCmdBufSize - 1;  // 255 with the "?"

enum EscState : uint32_t { kEscNone = 0, kEscSeen = 1, kEscBracket = 2, kEscO = 3 };

bool in_prompt(const ExecSession& session) {
  const uint32_t state = session.ulInputState;
  return state == kInputPrompt || state == kInputFixedLength;
}

bool in_command(const ExecSession& session) { return session.ulInputState == kInputCommand; }

// Characters the input may hold.
uint32_t input_limit(const ExecSession& session) {
  return std::min(session.ulMaxInput, kExecCmdBufSize) - 1;
}

void echo(ExecSession& session, std::string_view text) { exec_buffer_output(session, text); }

void echo_move(ExecSession& session, uint32_t count, char direction) {
  if (count == 0) return;
  std::array<char, 16> move{};
  std::snprintf(move.data(), move.size(), "\x1b[%u%c", std::min(count, 9999U), direction);
  echo(session, move.data());
}

// Moves the screen cursor from where position `from` stands to where the cursor stands.
void EXEC_MoveCursor(ExecSession& session, uint32_t from) {
  const uint32_t old_at = from + session.ulPromptLen;
  const uint32_t new_at = session.ulCursor + session.ulPromptLen;
  const uint32_t old_row = old_at / kExecScreenWidth;
  const uint32_t new_row = new_at / kExecScreenWidth;
  const uint32_t old_column = old_at % kExecScreenWidth;
  const uint32_t new_column = new_at % kExecScreenWidth;
  if (old_row > new_row) echo_move(session, old_row - new_row, 'A');
  if (old_row < new_row) echo_move(session, new_row - old_row, 'B');
  if (old_column > new_column) echo_move(session, old_column - new_column, 'D');
  if (old_column < new_column) echo_move(session, new_column - old_column, 'C');
}

void EXEC_ClipReset(ExecSession& session) {
  session.ulClipBegin = session.ulClipEnd = kExecClipUnset;
}

std::string_view tail(const ExecSession& session, uint32_t from) {
  const uint32_t length = exec_input_length(session);
  return from < length ? std::string_view(session.szCmdBuf + from, length - from)
                       : std::string_view();
}

// Inserts text at the cursor, at most up to the limit, and redraws what follows.
void insert_text(ExecSession& session, std::string_view text, bool cut_after) {
  EXEC_ClipReset(session);
  const uint32_t length = exec_input_length(session);
  const uint32_t room = kExecCmdBufSize - 1 - length;
  text = text.substr(0, std::min<size_t>(text.size(), room));
  if (text.empty()) return;
  char* at = session.szCmdBuf + session.ulCursor;
  std::memmove(at + text.size(), at, length - session.ulCursor + 1);
  std::memcpy(at, text.data(), text.size());
  if (cut_after) at[text.size()] = '\0';
  session.ulCursor += static_cast<uint32_t>(text.size());
  echo(session, text);
  const std::string_view rest = tail(session, session.ulCursor);
  if (!rest.empty()) {
    echo(session, rest);
    EXEC_MoveCursor(session, exec_input_length(session));
  }
}

void EXEC_InsertChar(ExecSession& session, uint8_t byte) {
  const char character = static_cast<char>(byte);
  insert_text(session, std::string_view(&character, 1), byte == kTab);
}

// Removes [from, to) and redraws from `from`; the cursor ends at `from`.
void remove_range(ExecSession& session, uint32_t from, uint32_t to) {
  const uint32_t length = exec_input_length(session);
  to = std::min(to, length);
  if (from >= to) return;
  EXEC_ClipReset(session);
  const uint32_t old_cursor = session.ulCursor;
  session.ulCursor = from;
  EXEC_MoveCursor(session, old_cursor);
  std::memmove(session.szCmdBuf + from, session.szCmdBuf + to, length - to + 1);
  echo(session, tail(session, from));
  echo(session, std::string(to - from, ' '));
  EXEC_MoveCursor(session, length);
}

uint32_t EXEC_EraseLeft(ExecSession& session) {
  if (session.ulCursor == 0) return 1;
  remove_range(session, session.ulCursor - 1, session.ulCursor);
  return 0;
}

uint32_t EXEC_EraseAtCursor(ExecSession& session) {
  if (session.ulCursor >= exec_input_length(session)) return 1;
  remove_range(session, session.ulCursor, session.ulCursor + 1);
  return 0;
}

uint32_t move_to(ExecSession& session, uint32_t position) {
  const uint32_t old = session.ulCursor;
  session.ulCursor = position;
  EXEC_MoveCursor(session, old);
  return 0;
}

uint32_t EXEC_CursorLeft(ExecSession& session) {
  return session.ulCursor == 0 ? 1 : move_to(session, session.ulCursor - 1);
}

uint32_t EXEC_CursorRight(ExecSession& session) {
  return session.ulCursor >= exec_input_length(session) ? 1
                                                        : move_to(session, session.ulCursor + 1);
}

uint32_t row_start(const ExecSession& session) {
  const uint32_t at = session.ulCursor + session.ulPromptLen;
  const uint32_t start = at - at % kExecScreenWidth;
  return start > session.ulPromptLen ? start - session.ulPromptLen : 0;
}

uint32_t EXEC_LineStart(ExecSession& session) { return move_to(session, row_start(session)); }

uint32_t EXEC_LineEnd(ExecSession& session) {
  const uint32_t at = session.ulCursor + session.ulPromptLen;
  const uint32_t row_end = at - at % kExecScreenWidth + kExecScreenWidth - 1;
  const uint32_t end = row_end >= session.ulPromptLen ? row_end - session.ulPromptLen : 0;
  return move_to(session, std::min(end, exec_input_length(session)));
}

uint32_t EXEC_CursorUp(ExecSession& session) {
  if (session.ulCursor >= kExecScreenWidth) move_to(session, session.ulCursor - kExecScreenWidth);
  return 0;
}

uint32_t EXEC_CursorDown(ExecSession& session) {
  if (session.ulCursor + kExecScreenWidth <= exec_input_length(session)) {
    move_to(session, session.ulCursor + kExecScreenWidth);
  }
  return 0;
}

uint32_t EXEC_WordStartLeft(const ExecSession& session) {
  uint32_t at = session.ulCursor;
  while (at > 0 && session.szCmdBuf[at - 1] == ' ') --at;
  while (at > 0 && session.szCmdBuf[at - 1] != ' ') --at;
  return at;
}

uint32_t EXEC_WordEndRight(const ExecSession& session) {
  const uint32_t length = exec_input_length(session);
  uint32_t at = session.ulCursor;
  if (at >= length) return at;
  while (at < length && session.szCmdBuf[at] == ' ') ++at;
  while (at < length && session.szCmdBuf[at] != ' ') ++at;
  return at;
}

uint32_t EXEC_WordBack(ExecSession& session) {
  return move_to(session, EXEC_WordStartLeft(session));
}

uint32_t EXEC_WordForward(ExecSession& session) {
  return move_to(session, EXEC_WordEndRight(session));
}

uint32_t EXEC_DeleteWordLeft(ExecSession& session) {
  remove_range(session, EXEC_WordStartLeft(session), session.ulCursor);
  return 0;
}

uint32_t EXEC_DeleteWordRight(ExecSession& session) {
  remove_range(session, session.ulCursor, EXEC_WordEndRight(session));
  return 0;
}

uint32_t EXEC_DeleteToStart(ExecSession& session) {
  remove_range(session, 0, session.ulCursor);
  return 0;
}

uint32_t EXEC_DeleteToEnd(ExecSession& session) {
  remove_range(session, session.ulCursor, exec_input_length(session));
  return 0;
}

uint32_t EXEC_DeleteChar(ExecSession& session) {
  if (session.ulCursor >= exec_input_length(session)) return 0;
  exec_discard_output(session);
  remove_range(session, session.ulCursor, session.ulCursor + 1);
  return 0;
}

// Blanks the shown input and leaves the screen cursor at its start.
void blank_shown_input(ExecSession& session) {
  const uint32_t length = exec_input_length(session);
  move_to(session, 0);
  echo(session, std::string(length, ' '));
  EXEC_MoveCursor(session, length);
}

void show_history_entry(ExecSession& session, const char* entry) {
  const size_t length = strnlen(entry, kExecCmdBufSize - 1);
  std::memcpy(session.szCmdBuf, entry, length);
  session.szCmdBuf[length] = '\0';
  EXEC_FlushOutput(session);
  echo(session, std::string_view(session.szCmdBuf, length));
  session.ulCursor = static_cast<uint32_t>(length);
}

// The entry is copied out under the history's lock, which a resize in another task also takes,
// and shown outside it.
uint32_t EXEC_HistoryPrev(ExecSession& session) {
  if (!in_command(session)) return 1;
  std::string entry;
  {
    const std::lock_guard lock(session.history_mutex);
    if (session.ppszHistory == nullptr || session.ulHistoryPos == 0) return 1;
    --session.ulHistoryPos;
    entry = session.ppszHistory[session.ulHistoryPos];
  }
  EXEC_ClipReset(session);
  blank_shown_input(session);
  show_history_entry(session, entry.c_str());
  return 0;
}

uint32_t EXEC_HistoryNext(ExecSession& session) {
  if (!in_command(session)) return 1;
  std::string entry;
  {
    const std::lock_guard lock(session.history_mutex);
    if (session.ppszHistory == nullptr || session.ulHistoryPos >= session.ulHistorySize ||
        session.ppszHistory[session.ulHistoryPos][0] == '\0') {
      return 1;
    }
    ++session.ulHistoryPos;
    if (session.ulHistoryPos != session.ulHistorySize) {
      entry = session.ppszHistory[session.ulHistoryPos];
    }
  }
  EXEC_ClipReset(session);
  blank_shown_input(session);
  show_history_entry(session, entry.c_str());
  return 0;
}

// Shows the prompt and the input again; a prompt that shows nothing typed shows nothing.
uint32_t EXEC_Redisplay(ExecSession& session) {
  if (session.no_echo.load()) return 0;
  const uint32_t saved = session.ulCursor;
  session.ulCursor = exec_input_length(session);
  EXEC_MoveCursor(session, saved);
  EXEC_FlushOutput(session);
  CLI_ShowPrompt(session.ulLineIndex);
  EXEC_OutString(session.ulLineIndex, tail(session, 0));
  const uint32_t end = session.ulCursor;
  session.ulCursor = saved;
  EXEC_MoveCursor(session, end);
  return 0;
}

// A shorter clip leaves nothing of a longer one, which may have been a password.
void set_clipboard(ExecSession& session, const char* from, uint32_t count) {
  explicit_bzero(session.szClipboard, sizeof session.szClipboard);
  std::memcpy(session.szClipboard, from, count);
}

// Nothing typed at a prompt that shows nothing goes into the clipboard, which outlives the answer.
uint32_t EXEC_ClipBegin(ExecSession& session) {
  const uint32_t length = exec_input_length(session);
  if (length == 0 || session.ulCursor >= length || session.no_echo.load()) return 0;
  if (session.ulClipEnd == kExecClipUnset) {
    session.ulClipBegin = session.ulCursor;
  } else if (session.ulClipEnd >= session.ulCursor) {
    const uint32_t count = std::min(session.ulClipEnd, length - 1) - session.ulCursor + 1;
    set_clipboard(session, session.szCmdBuf + session.ulCursor, count);
    EXEC_ClipReset(session);
  }
  return 0;
}

uint32_t EXEC_ClipEnd(ExecSession& session) {
  const uint32_t length = exec_input_length(session);
  if (length == 0 || session.no_echo.load()) return 0;
  if (session.ulClipBegin == kExecClipUnset) {
    session.ulClipEnd = session.ulCursor;
  } else if (session.ulClipBegin <= session.ulCursor) {
    const uint32_t last = std::min(session.ulCursor, length - 1);
    const uint32_t count = last - session.ulClipBegin + 1;
    set_clipboard(session, session.szCmdBuf + session.ulClipBegin, count);
    EXEC_ClipReset(session);
  }
  return 0;
}

uint32_t EXEC_Paste(ExecSession& session) {
  const size_t clip = strnlen(session.szClipboard, kExecCmdBufSize - 1);
  const uint32_t length = exec_input_length(session);
  if (clip == 0 || length + clip >= std::min(input_limit(session), kLineLimit)) return 0;
  insert_text(session, std::string_view(session.szClipboard, clip), false);
  return 0;
}

void end_session_key(ExecSession& session) {
  VOS_Ev_Write(session.ulTaskId, kExecEvSessionEnd);
  EXEC_Control(session.ulLineIndex, kExecStopCode);
}

// The keys below 32 that edit; a non-zero answer rings the bell. Each key's wrapper and its worker
// are one function here, since a session reference needs no null check: EXEC_KeyCtrlA is
// EXEC_LineStart, EXEC_KeyCtrlD EXEC_DeleteChar, EXEC_KeyCtrlE EXEC_LineEnd, EXEC_KeyCtrlR
// EXEC_Redisplay, EXEC_KeyCtrlV EXEC_Paste, EXEC_KeyCtrlW EXEC_DeleteWordLeft, EXEC_KeyCtrlX
// EXEC_DeleteToStart and EXEC_KeyCtrlY EXEC_DeleteToEnd.
uint32_t EXEC_CtrlKeyDispatch(ExecSession& session, uint8_t byte) {
  switch (byte) {
    case kCtrlA:
      return EXEC_LineStart(session);
    case kCtrlB:
      return EXEC_CursorLeft(session);
    case kCtrlD:
      return EXEC_DeleteChar(session);
    case kCtrlE:
      return EXEC_LineEnd(session);
    case kCtrlF:
      return EXEC_CursorRight(session);
    case kCtrlN:
      return EXEC_HistoryNext(session);
    case kCtrlP:
      return EXEC_HistoryPrev(session);
    case kCtrlR:
      return EXEC_Redisplay(session);
    case kCtrlV:
      return EXEC_Paste(session);
    case kCtrlW:
      return EXEC_DeleteWordLeft(session);
    case kCtrlX:
      return EXEC_DeleteToStart(session);
    case kCtrlY:
      return EXEC_DeleteToEnd(session);
    case kCtrlBracket:
      end_session_key(session);
      return 0;
    case kCtrlC:  // the ring has flagged it already
    case 7:
    case 11:
    case 12:
    case 15:
    case 17:
    case 19:
    case 20:
    case 21:
      return 0;
    default:
      return 1;
  }
}

// Likewise EXEC_KeyEscB is EXEC_WordBack, EXEC_KeyEscD EXEC_DeleteWordRight, EXEC_KeyEscF
// EXEC_WordForward, EXEC_KeyEscN EXEC_CursorDown, EXEC_KeyEscP EXEC_CursorUp, EXEC_KeyEscLt
// EXEC_ClipBegin and EXEC_KeyEscGt EXEC_ClipEnd.
uint32_t EXEC_EscKeyDispatch(ExecSession& session, uint8_t byte) {
  switch (byte) {
    case 'b':
      return EXEC_WordBack(session);
    case 'd':
      return EXEC_DeleteWordRight(session);
    case 'f':
      return EXEC_WordForward(session);
    case 'n':
      return EXEC_CursorDown(session);
    case 'p':
      return EXEC_CursorUp(session);
    case '<':
      return EXEC_ClipBegin(session);
    case '>':
      return EXEC_ClipEnd(session);
    default:
      return 1;
  }
}

uint32_t arrow_key(ExecSession& session, uint8_t byte) {
  switch (byte) {
    case 'A':
      return EXEC_HistoryPrev(session);
    case 'B':
      return EXEC_HistoryNext(session);
    case 'C':
      return EXEC_CursorRight(session);
    case 'D':
      return EXEC_CursorLeft(session);
    default:
      return 1;
  }
}

void set_single(ExecSession& session, uint8_t byte) {
  session.szCmdBuf[0] = static_cast<char>(byte);
  session.szCmdBuf[1] = '\0';
  EXEC_ClipReset(session);
}

}  // namespace

uint32_t exec_input_length(const ExecSession& session) {
  return static_cast<uint32_t>(strnlen(session.szCmdBuf, kExecCmdBufSize - 1));
}

void exec_clear_input(ExecSession& session) {
  std::memset(session.szCmdBuf, 0, sizeof session.szCmdBuf);
  session.ulCursor = 0;
  EXEC_ClipReset(session);
}

void EXEC_Bell(ExecSession& session) { echo(session, "\a"); }

void EXEC_ControlKey(ExecSession& session, uint8_t byte) {
  uint32_t failed = 0;
  switch (session.ulEscState) {
    case kEscNone:
      if (byte == kEsc) {
        session.ulEscState = kEscSeen;
      } else if (byte == kBackspace) {
        failed = EXEC_EraseLeft(session);
      } else if (byte == kDel) {
        failed = EXEC_EraseAtCursor(session);
      } else if (byte <= ' ') {
        failed = EXEC_CtrlKeyDispatch(session, byte);
      } else {
        failed = 1;
      }
      break;
    case kEscSeen:
      if (byte == '[') {
        session.ulEscState = kEscBracket;
      } else if (byte == 'O') {
        session.ulEscState = kEscO;
      } else {
        session.ulEscState = kEscNone;
        failed = EXEC_EscKeyDispatch(session, byte);
      }
      break;
    case kEscBracket:
      session.ulEscState = kEscNone;
      failed = arrow_key(session, byte);
      break;
    default:
      session.ulEscState = kEscNone;
      failed = 1;
      break;
  }
  if (failed != 0) EXEC_Bell(session);
}

uint32_t EXEC_KeyInput(ExecSession& session, uint8_t byte) {
  if (in_prompt(session) && byte == kCtrlC) {
    set_single(session, kCtrlC);
    return 0;
  }
  if (byte == kCtrlZ) {
    if (in_prompt(session)) return 0;
    set_single(session, kCtrlZ);
    return 0;
  }
  if (byte == kLf || byte == kCr) {
    EXEC_ClipReset(session);
    session.ulEscState = kEscNone;
    if (session.ulInputState != kInputFixedLength) {
      session.ulCursor = 0;
      return 0;
    }
    if (exec_input_length(session) + 1 < session.ulMaxInput) EXEC_InsertChar(session, byte);
    session.ulCursor = 0;
    return exec_input_length(session) + 1 >= session.ulMaxInput ? 0 : 1;
  }
  if (byte == kTab && session.ulEscState == kEscNone) {
    if (exec_input_length(session) >= input_limit(session)) {
      EXEC_Bell(session);
      return 1;
    }
    EXEC_InsertChar(session, byte);
    return 0;
  }
  if (byte >= ' ' && byte < kDel && session.ulEscState == kEscNone) {
    const uint32_t length = exec_input_length(session);
    const bool help = in_command(session) && byte == '?';
    const uint32_t limit = in_command(session) ? (help ? kLineLimit + 1 : kLineLimit)
                                               : std::min(session.ulMaxInput, kLineLimit + 1);
    if (length + 1 >= limit) {
      EXEC_Bell(session);
      return 1;
    }
    EXEC_InsertChar(session, byte);
    if (session.ulInputState == kInputFixedLength &&
        exec_input_length(session) + 1 == session.ulMaxInput) {
      return 0;
    }
    return help ? 0 : 1;
  }
  EXEC_ControlKey(session, byte);
  return 1;
}

uint32_t EXEC_ProcessInput(ExecSession& session) {
  uint8_t byte = 0;
  while (exec_ring_take(session, byte)) {
    // A user hotkey types its command in place of the line, which then runs at once.
    if (const std::optional<std::string> command = HOTKEY_CommandOf(byte)) {
      EXEC_EraseInputLine(session);
      EXEC_RunHotkeyCmd(session.ulLineIndex, *command);
      session.ulCursor = 0;
      session.ulEscState = 0;
      return 0;
    }
    if (byte == kCtrlBracket) {
      end_session_key(session);
      return 1;
    }
    const uint32_t result = EXEC_KeyInput(session, byte);
    if (in_command(session) && session.ulOutLen != 0) EXEC_FlushOutput(session);
    if (result == 0) return 0;
  }
  return 1;
}

uint32_t EXEC_EditLine(ExecSession& session) {
  const uint32_t complete = EXEC_ProcessInput(session);
  if (session.ulOutLen != 0) EXEC_FlushOutput(session);
  if (complete != 0) return 1;
  std::string_view line(session.szCmdBuf, exec_input_length(session));
  if (const size_t help = line.find('?'); help != std::string_view::npos) {
    line = line.substr(0, help + 1);
  }
  CLI_SetInputLine(session.ulLineIndex, line);
  exec_clear_input(session);
  exec_discard_output(session);
  return 0;
}

uint32_t EXEC_GetCoordinate(const ExecSession& session, ExecCoordinates& coordinate) {
  const auto place = [&session](uint32_t position) {
    const uint32_t at = position + session.ulPromptLen;
    return ExecCoordinate{at / kExecScreenWidth, at % kExecScreenWidth};
  };
  const uint32_t length = exec_input_length(session);
  coordinate.stCurrentCoorDinate = place(session.ulCursor);
  coordinate.stMaxCoorDinate = place(length);
  return session.ulCursor <= length ? 0 : 1;
}

namespace {

// The moves from a place back to the first column of the input.
std::string back_to_input_start(const ExecSession& session, ExecCoordinate from) {
  std::array<char, 48> move{};
  if (from.row > 0) {
    std::snprintf(move.data(), move.size(), "\x1b[%uD\x1b[%uA\x1b[%uC", from.column, from.row,
                  session.ulPromptLen);
  } else {
    std::snprintf(move.data(), move.size(), "\x1b[%uD\x1b[%uC", from.column, session.ulPromptLen);
  }
  return move.data();
}

}  // namespace

uint32_t EXEC_EraseInputLine(ExecSession& session) {
  ExecCoordinates coordinate;
  EXEC_GetCoordinate(session, coordinate);
  std::string out = back_to_input_start(session, coordinate.stCurrentCoorDinate);
  out.append(exec_input_length(session), ' ');
  out += back_to_input_start(session, coordinate.stMaxCoorDinate);
  if (!session.no_echo.load()) EXEC_OutString(session.ulLineIndex, out);
  session.ulCursor = 0;
  return 0;
}

uint32_t EXEC_RunHotkeyCmd(uint32_t line, std::string_view text) {
  const std::shared_ptr<ExecSession> session = line_session(line);
  if (!session) return 1;
  exec_clear_input(*session);
  for (const char character : text) EXEC_KeyInput(*session, static_cast<uint8_t>(character));
  if (session->ulOutLen != 0) VOS_Assert_X(EXEC_FlushOutput(*session) == 0);
  return 0;
}

}  // namespace yrn
