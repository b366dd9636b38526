// The executive's line editor: it edits the session's command buffer with a cursor, echoes and
// redraws through the session's output buffer with ANSI cursor moves on 80 columns, browses the
// history, keeps a clipboard and hands a completed line to the command line. Runs in the session's
// own task.

#pragma once

#include <cstdint>
#include <string_view>

namespace yrn {

struct ExecSession;

inline constexpr uint32_t kExecScreenWidth = 80;
inline constexpr uint32_t kExecNoPosition = 255;

// A place on the screen, counted from the start of the prompt's row.
struct ExecCoordinate {
  uint32_t row = 0;
  uint32_t column = 0;
};
// Where the cursor and the end of the input stand.
struct ExecCoordinates {
  ExecCoordinate stCurrentCoorDinate;
  ExecCoordinate stMaxCoorDinate;
};

// 0 when a line was completed and handed to the command line, 1 otherwise.
uint32_t EXEC_EditLine(ExecSession& session);
// 0 a line is complete, 1 every waiting byte was used.
uint32_t EXEC_ProcessInput(ExecSession& session);
// 0 the input is complete, 1 go on.
uint32_t EXEC_KeyInput(ExecSession& session, uint8_t byte);
// The editing keys below 32, DEL and the escape sequences; a worker that fails rings the bell.
void EXEC_ControlKey(ExecSession& session, uint8_t byte);
uint32_t EXEC_EraseInputLine(ExecSession& session);
// 0, or 1 when the cursor stands past the end of the input (the coordinates are then those of the
// positions as they are).
uint32_t EXEC_GetCoordinate(const ExecSession& session, ExecCoordinates& coordinate);
void EXEC_Bell(ExecSession& session);
// The length of the input being edited.
uint32_t exec_input_length(const ExecSession& session);
// Clears the input, the cursor and the clipboard marks. The whole buffer is wiped: it may have
// held the answer of a prompt that showed nothing typed.
void exec_clear_input(ExecSession& session);

// Types the text into the line's command buffer, from an empty one, as if the user had typed it,
// and sends the echo. 0, or 1 for a line without session.
uint32_t EXEC_RunHotkeyCmd(uint32_t line, std::string_view text);

}  // namespace yrn
