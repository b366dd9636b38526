// The table of the modules that the configuration includes.

#pragma once

#include <cstdint>
#include <span>

namespace yrn {

// Writes it as terminated text, three modules a line. Gives 0; or 1, with a line on the console,
// for a null buffer or one too short, which then holds the lines that fit.
uint32_t VOS_ShowModuleInfo(std::span<char> buffer);

}  // namespace yrn
