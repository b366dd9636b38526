// What other modules may ask of, or set in, a terminal's session, by line index. A line that does
// not exist counts as a line without session, and until the executive runs every line is one: the
// calls below give the answers of that case, and the configuration file's pseudo-terminal 999,
// which never has a session, gets its fixed answers. Any task may call.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/terminal/lines.h"

namespace yrn {

inline constexpr uint32_t kExecOk = 0;
inline constexpr uint32_t kExecNoSession = 1;  // also: a missing line, a refused value

// Command levels: the pseudo-terminal runs everything, a line without session nothing.
inline constexpr uint32_t kCfgFileUserLevel = 15;
inline constexpr uint32_t kNoSessionUserLevel = 16;

// The line's session, or null.
ExecSession* EXEC_GetSession(uint32_t line);

uint32_t EXEC_GetUserLevel(uint32_t line);
// 0 stored; 1 without session or for a level of 16 or more.
uint32_t EXEC_SetUserLevel(uint32_t line, uint32_t level);
uint32_t EXEC_SetPromptLen(uint32_t line, uint32_t length);
// 1 for a session on the console.
uint32_t EXEC_IsConsole(uint32_t line);

// 0 English, 1 Chinese; a stored language of 2 or more reads as English.
uint32_t EXEC_GetLanguage(uint32_t line);
// The stored language as it is.
uint32_t EXEC_GetLangId(uint32_t line);
// Stores the language and picks its text set: 0, or 1 without session or for a language above 2.
uint32_t EXEC_SetLanguage(uint32_t line, uint32_t language);

// The line whose session the calling task runs, or 999.
uint32_t EXEC_GetSelfLine();
uint32_t EXEC_GetSelfLanguage();

// Ends the line's session once its current command is done.
void EXEC_StopLine(uint32_t line);

// Marks the session while the current configuration is built for it: 0, or 1 without session.
uint32_t EXEC_SetBuildCfgFlag(uint32_t line, uint32_t on);
// For the calling task's line: its view name and the mark of EXEC_SetBuildCfgFlag. Without session
// the flag is 0 and the name is left alone. 0.
uint32_t EXEC_GetBuildCfgInfo(std::string& view_name, uint32_t& flag);

uint32_t EXEC_GetTaskId(uint32_t line);  // 0 without session
// 0 while the session is ending.
uint32_t EXEC_IsNotStopping(uint32_t line);

// A flag that the session keeps for an application. The setters give 0, or 1 without session.
uint32_t EXEC_SetAppFlag(uint32_t line, uint32_t value);
uint32_t EXEC_GetAppFlag(uint32_t line);
uint32_t EXEC_ClearAppFlag(uint32_t line);

// With 1, Ctrl-C does not cut the session's output.
void EXEC_SetNoBreak(uint32_t line, uint32_t on);
// With 1, the session's commands are neither logged nor kept in its history. 0, or 1 without
// session.
uint32_t EXEC_SetNoLog(uint32_t line, uint32_t on);

// Keeps a command in the session's history: 0, or 1 for 999, without session, with logging off
// or without a history. Callers hand over no line that holds a password.
uint32_t EXEC_AddHistory(uint32_t line, std::string_view command);

}  // namespace yrn
