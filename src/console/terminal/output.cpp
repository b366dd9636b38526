// Without session a line is written nothing, and its display output goes to the debug sink whole.

#include "console/terminal/output.h"

#include "console/terminal/session_access.h"
#include "os/debug_log.h"

namespace yrn {

uint32_t EXEC_OutString(uint32_t /*line*/, std::string_view /*text*/) { return kExecOk; }

uint32_t EXEC_OutStringToLog(uint32_t /*line*/, std::string_view text) {
  debug_log_sink()(text);
  return kExecOk;
}

uint32_t EXEC_OutText(uint32_t line, const ExecMsgRow* row) {
  const char* text = EXEC_GetText(line, row);
  return text ? EXEC_OutString(line, text) : kExecOk;
}

uint32_t EXEC_OutTextToLog(uint32_t line, const ExecMsgRow* row, uint32_t /*ignored*/) {
  const char* text = EXEC_GetText(line, row);
  return text ? EXEC_OutStringToLog(line, text) : kExecOk;
}

}  // namespace yrn
