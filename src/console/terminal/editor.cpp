// The editor works in a session's buffers; a line without session has none to type into.

#include "console/terminal/editor.h"

#include "console/terminal/session_access.h"

namespace yrn {

uint32_t EXEC_RunHotkeyCmd(uint32_t /*line*/, std::string_view /*text*/) { return kExecNoSession; }

}  // namespace yrn
