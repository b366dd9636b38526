// The prompts borrow the session's editor for one answer, in the executive's own task, and give
// the session back in the command state on every way out. A prompt that shows nothing typed sets
// the session's no-echo flag for its length, which also keeps its bytes out of the VTY traces.

#include "console/terminal/prompts.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/config_file/arriving_ports.h"
#include "console/terminal/editor.h"
#include "console/terminal/output.h"
#include "console/terminal/session.h"
#include "os/kernel/assert.h"
#include "os/kernel/time.h"

namespace yrn {
namespace {

constexpr uint32_t kConfirmFlags = 10;
constexpr uint32_t kConfirmSeconds = 30;
constexpr uint32_t kMaxPromptSeconds = 86'400;
constexpr uint32_t kCtrlC = 3;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;

constexpr std::array<char, kExecQuitCharacters> kNoQuit{};

enum class Reader { kLine, kYesNo, kUntil };

// Puts the session into the prompt state for one answer and back into the command state at the
// end, whichever way the prompt ends.
class PromptState {
 public:
  PromptState(ExecSession& session, uint32_t flags, uint32_t max_input) : session_(session) {
    session.ulInputState = (flags & kExecPromptFixedLength) != 0 ? kInputFixedLength : kInputPrompt;
    session.ulMaxInput = max_input;
    session.ulIdleMs = 0;
    session.no_echo = (flags & kExecPromptNoEcho) != 0;
    exec_clear_input(session);
  }
  PromptState(const PromptState&) = delete;
  PromptState& operator=(const PromptState&) = delete;
  ~PromptState() {
    session_.ulInputState = kInputCommand;
    session_.ulMaxInput = kExecCmdBufSize;
    session_.ulIdleMs = 0;
    session_.ulEscState = 0;
    exec_clear_input(session_);
    if (session_.no_echo.exchange(false)) exec_discard_output(session_);
  }

 private:
  ExecSession& session_;
};

void flush_echo(ExecSession& session) {
  if (session.no_echo.load()) {
    exec_discard_output(session);
  } else if (session.ulOutLen != 0) {
    EXEC_FlushOutput(session);
  }
}

uint32_t EXEC_KeyInputUntil(ExecSession& session, uint8_t byte,
                            std::span<const char, kExecQuitCharacters> quit) {
  if (byte == kCtrlC) {
    session.szCmdBuf[0] = static_cast<char>(kCtrlC);
    session.szCmdBuf[1] = '\0';
    return 0;
  }
  const uint32_t length = exec_input_length(session);
  if (session.ulQuitSeen == 1 && (byte == kCr || byte == kLf)) {
    if (length > 0) session.szCmdBuf[length - 1] = '\0';
    session.ulCursor = 0;
    return 0;
  }
  // Unused quit slots hold 0: a typed NUL must not match them.
  session.ulQuitSeen =
      byte != 0 && std::find(quit.begin(), quit.end(), static_cast<char>(byte)) != quit.end();
  if ((byte < ' ' || byte > '~') && byte != kCr && byte != kLf) {
    EXEC_ControlKey(session, byte);
    return 1;
  }
  if (session.ulEscState != 0) {
    EXEC_ControlKey(session, byte);
    return 1;
  }
  const uint32_t limit = std::min(session.ulMaxInput, kExecCmdBufSize);
  const bool cr = byte == kCr;
  if (length + (cr ? 2 : 1) >= limit) {
    EXEC_Bell(session);
    return 1;
  }
  session.szCmdBuf[length] = static_cast<char>(byte);
  if (cr) session.szCmdBuf[length + 1] = static_cast<char>(kLf);
  session.szCmdBuf[length + (cr ? 2 : 1)] = '\0';
  session.ulCursor = exec_input_length(session);
  exec_buffer_output(
      session, cr ? std::string_view("\r\n") : std::string_view(session.szCmdBuf + length, 1));
  if (session.ulInputState == kInputFixedLength) {
    const uint32_t now = exec_input_length(session);
    if (now + 1 == session.ulMaxInput) {
      session.szCmdBuf[now - 1] = '\0';
      return 0;
    }
    if (now == session.ulMaxInput) {
      session.szCmdBuf[now - 2] = '\0';
      return 0;
    }
  }
  return 1;
}

uint32_t EXEC_ProcessInputUntil(ExecSession& session,
                                std::span<const char, kExecQuitCharacters> quit) {
  uint8_t byte = 0;
  while (exec_ring_take(session, byte)) {
    if (EXEC_KeyInputUntil(session, byte, quit) == 0) {
      while (exec_ring_take(session, byte)) {
      }
      return 0;
    }
  }
  return 1;
}

uint32_t EXEC_ProcessYesNo(ExecSession& session) {
  uint8_t byte = 0;
  while (exec_ring_take(session, byte)) {
    const bool letter = byte == 'Y' || byte == 'y' || byte == 'N' || byte == 'n';
    if (!letter && byte != kCr && byte != kLf && byte != kBackspace) continue;
    if (letter) session.ulYesNoChosen = 1;
    if (byte == kBackspace) session.ulYesNoChosen = 0;
    if ((byte == kCr || byte == kLf) && session.ulYesNoChosen != 1) {
      EXEC_OutText(session.ulLineIndex, &g_astExecSessionMsg[kRowChooseYesNo]);
      continue;
    }
    if (EXEC_KeyInput(session, byte) == 0) return 0;
  }
  return 1;
}

// The wait and read loop of the three prompts: kExecAnswered when the answer is complete.
uint32_t read_answer(ExecSession& session, Reader reader, uint32_t timeout_seconds,
                     std::span<const char, kExecQuitCharacters> quit) {
  // A prompt waits for its reader: never while something that others wait for is held, whose
  // writes, the question among them, would go out only after the answer.
  VOS_Assert_X(!exec_terminal_writes_held());
  for (;;) {
    const uint64_t deadline = session.answer_deadline_ms;
    if (deadline != 0 && VOS_Tm_MsecSinceStart() >= deadline) return kExecPromptTimedOut;
    uint32_t waited = 0;
    {
      // A line typed in a port's view holds no arrival of the port while its reader thinks.
      const CfmTerminalWait away;
      waited = reader == Reader::kYesNo ? EXEC_WaitInputYN(session) : EXEC_WaitInput(session);
    }
    if (exec_typed_line_cut(session.ulLineIndex)) return kExecPromptBroken;
    if (waited == 2) return kExecPromptBroken;
    if (waited == 1) {
      if (EXEC_PromptIdleCheck(session, timeout_seconds) != 0) {
        if (reader != Reader::kUntil) session.ulIdleCredit = timeout_seconds * 1000;
        return kExecPromptTimedOut;
      }
      continue;
    }
    session.ulIdleMs = 0;
    session.ulIdleCredit = 0;
    const uint32_t done = reader == Reader::kLine    ? EXEC_ProcessInput(session)
                          : reader == Reader::kYesNo ? EXEC_ProcessYesNo(session)
                                                     : EXEC_ProcessInputUntil(session, quit);
    if (done == 0) return kExecAnswered;
    flush_echo(session);
  }
}

// The answer, copied and bounded: 1 when it ends with Ctrl-C.
uint32_t give_answer(const ExecSession& session, std::span<char> answer, uint32_t max_length) {
  if (answer.empty()) return kExecAnswered;
  const size_t length =
      std::min({size_t{exec_input_length(session)}, size_t{max_length}, answer.size() - 1});
  std::memcpy(answer.data(), session.szCmdBuf, length);
  answer[length] = '\0';
  return length > 0 && answer[length - 1] == static_cast<char>(kCtrlC) ? kExecPromptBroken
                                                                       : kExecAnswered;
}

uint32_t prompt_seconds(const Line& line, uint32_t timeout_seconds) {
  const uint32_t idle = LINE_IdleSeconds(line);
  if (idle != 0 && idle < timeout_seconds) timeout_seconds = idle;
  return std::min(timeout_seconds, kMaxPromptSeconds);
}

uint32_t ask(uint32_t line, std::span<char> answer, uint32_t max_length, uint32_t flags,
             uint32_t timeout_seconds, Reader reader) {
  const std::shared_ptr<ExecSession> session = line_session(line);
  if (!VOS_Assert_X(session != nullptr)) return kExecPromptTimedOut;
  max_length = std::min(max_length, kExecCmdBufSize - 1);
  const PromptState state(*session, flags, max_length + 1);
  const Line* record = LINE_GetLine(line);
  if (!VOS_Assert_X(record != nullptr && line_setting(*record, &Line::ulPresent) != 0)) {
    return kExecPromptTimedOut;
  }
  if (reader == Reader::kYesNo) session->ulYesNoChosen = 0;
  const uint32_t seconds = prompt_seconds(*record, timeout_seconds);
  const uint32_t result = read_answer(*session, reader, seconds, kNoQuit);
  if (result != kExecAnswered) return result;
  flush_echo(*session);
  return give_answer(*session, answer, max_length);
}

}  // namespace

void exec_hide_input(uint32_t line) {
  if (const std::shared_ptr<ExecSession> session = line_session(line)) session->no_echo = true;
}

uint32_t EXEC_GetInput(uint32_t line, std::span<char> answer, uint32_t max_length, uint32_t flags,
                       uint32_t timeout_seconds) {
  return ask(line, answer, max_length, flags, timeout_seconds, Reader::kLine);
}

uint32_t EXEC_GetInputUntil(uint32_t line, std::span<char> answer, uint32_t max_length,
                            uint32_t flags, uint32_t timeout_seconds,
                            std::span<const char, kExecQuitCharacters> quit_characters) {
  const std::shared_ptr<ExecSession> session = line_session(line);
  if (!session) return kExecPromptTimedOut;
  const uint32_t limit = std::min(max_length, kExecCmdBufSize);
  const PromptState state(*session, flags, limit);
  session->ulQuitSeen = 0;
  const uint32_t result = read_answer(
      *session, Reader::kUntil, std::min(timeout_seconds, kMaxPromptSeconds), quit_characters);
  exec_discard_output(*session);
  if (result != kExecAnswered) return result;
  return give_answer(*session, answer, limit);
}

uint32_t EXEC_GetYesNo(uint32_t line, std::span<char> answer, uint32_t max_length, uint32_t flags,
                       uint32_t timeout_seconds) {
  return ask(line, answer, max_length, flags, timeout_seconds, Reader::kYesNo);
}

uint32_t EXEC_Confirm(uint32_t line) {
  std::array<char, 2> answer{};
  const uint32_t result = EXEC_GetYesNo(line, answer, 1, kConfirmFlags, kConfirmSeconds);
  if (result != kExecAnswered) return result;
  return answer[0] == 'Y' || answer[0] == 'y' ? kExecAnswered : kExecPromptBroken;
}

}  // namespace yrn
