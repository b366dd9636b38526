// The executive keeps no session yet: each call gives what the terminal service answers for a line
// without one, and the session branches join them here.

#include "console/terminal/session_access.h"

#include "os/kernel/assert.h"

namespace yrn {

ExecSession* EXEC_GetSession(uint32_t line) {
  const Line* record = LINE_GetLine(line);
  return record ? record->pstSession : nullptr;
}

uint32_t EXEC_GetUserLevel(uint32_t line) {
  return line == kCfgFileTerminal ? kCfgFileUserLevel : kNoSessionUserLevel;
}

uint32_t EXEC_SetUserLevel(uint32_t /*line*/, uint32_t /*level*/) { return kExecNoSession; }

uint32_t EXEC_SetPromptLen(uint32_t /*line*/, uint32_t /*length*/) { return kExecNoSession; }

uint32_t EXEC_IsConsole(uint32_t /*line*/) { return 0; }

uint32_t EXEC_GetLanguage(uint32_t /*line*/) { return 0; }

uint32_t EXEC_GetLangId(uint32_t /*line*/) { return 0; }

uint32_t EXEC_SetLanguage(uint32_t /*line*/, uint32_t /*language*/) { return kExecNoSession; }

uint32_t EXEC_GetSelfLine() { return kCfgFileTerminal; }

uint32_t EXEC_GetSelfLanguage() { return 0; }

// A line without session has no executive to stop.
void EXEC_StopLine(uint32_t /*line*/) {}

uint32_t EXEC_SetBuildCfgFlag(uint32_t /*line*/, uint32_t /*on*/) { return kExecNoSession; }

uint32_t EXEC_GetBuildCfgInfo(std::string& /*view_name*/, uint32_t& flag) {
  flag = 0;
  return kExecOk;
}

uint32_t EXEC_GetTaskId(uint32_t /*line*/) { return 0; }

uint32_t EXEC_IsNotStopping(uint32_t /*line*/) { return 1; }

uint32_t EXEC_SetAppFlag(uint32_t /*line*/, uint32_t /*value*/) { return kExecNoSession; }

uint32_t EXEC_GetAppFlag(uint32_t /*line*/) { return 0; }

uint32_t EXEC_ClearAppFlag(uint32_t /*line*/) { return kExecNoSession; }

void EXEC_SetNoBreak(uint32_t /*line*/, uint32_t /*on*/) {}

uint32_t EXEC_SetNoLog(uint32_t /*line*/, uint32_t on) {
  VOS_Assert_X(on <= 1);
  return kExecNoSession;
}

uint32_t EXEC_AddHistory(uint32_t /*line*/, std::string_view /*command*/) { return kExecNoSession; }

}  // namespace yrn
