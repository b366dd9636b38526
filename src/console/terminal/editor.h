// The executive's line editor, as other modules reach it. Runs in the calling task.

#pragma once

#include <cstdint>
#include <string_view>

namespace yrn {

// Types the text into the line's command buffer, from an empty one, as if the user had typed it,
// and sends the echo. 0, or 1 for a line without session.
uint32_t EXEC_RunHotkeyCmd(uint32_t line, std::string_view text);

}  // namespace yrn
