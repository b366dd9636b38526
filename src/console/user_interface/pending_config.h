// The configuration that a physical line keeps while its hardware is away: the settings it had at
// removal and the commands that the configuration file gave it since, replayed when the hardware
// comes back. Written by the configuring handlers (under g_ulLineCfgSem) and by removal, in the
// interface layer's task.

#pragma once

#include <cstdint>
#include <string_view>

namespace yrn {

struct Line;

inline constexpr uint32_t kLinePendingChunk = 2048;

// Appends the text to the line's pending configuration: 0, or 1 for a VTY line, a text of 2048
// characters or more, or when memory fails (the text held so far stays).
uint32_t LINE_AppendPending(Line* line, std::string_view text);
// Keeps the line's present settings as pending configuration: 0, or 1 for a VTY line or a failed
// append.
uint32_t LINE_SaveLineConfig(Line* line);

}  // namespace yrn
