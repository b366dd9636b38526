// Questions to a terminal user: a text, a Y/N confirmation. A prompt borrows the session's editor
// for one answer and waits in the executive's own task. The caller writes the question first.

#pragma once

#include <cstdint>
#include <span>

namespace yrn {

inline constexpr uint32_t kExecAnswered = 0;
inline constexpr uint32_t kExecPromptBroken = 1;    // the session is ending, or Ctrl-C
inline constexpr uint32_t kExecPromptTimedOut = 2;  // also: no session, no usable line

// Prompt flags; other bits are accepted and do nothing.
inline constexpr uint32_t kExecPromptNoEcho = 4;
inline constexpr uint32_t kExecPromptFixedLength = 16;  // the answer ends at its full length

inline constexpr size_t kExecQuitCharacters = 5;

// Hides what is typed on the line from now on, before the text of a password prompt goes
// out: a client may answer at once, and the VTY server keeps out of its traces only the bytes that
// come while the input is hidden. The prompt that reads the answer shows the input again at its
// end.
void exec_hide_input(uint32_t line);
// Reads an answer of at most `max_length` characters into `answer`, terminated.
uint32_t EXEC_GetInput(uint32_t line, std::span<char> answer, uint32_t max_length, uint32_t flags,
                       uint32_t timeout_seconds);
// The same for free text of several lines, which ends with one of the quit characters followed
// by Enter.
uint32_t EXEC_GetInputUntil(uint32_t line, std::span<char> answer, uint32_t max_length,
                            uint32_t flags, uint32_t timeout_seconds,
                            std::span<const char, kExecQuitCharacters> quit_characters);
// The same, taking only Y, N, Enter and Backspace.
uint32_t EXEC_GetYesNo(uint32_t line, std::span<char> answer, uint32_t max_length, uint32_t flags,
                       uint32_t timeout_seconds);

// 0 for Y or y; 1 for another answer, Ctrl-C or an ending session; 2 for a time-out or a line
// without session.
uint32_t EXEC_Confirm(uint32_t line);

}  // namespace yrn
