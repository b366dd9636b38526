// The two buffers in which log text gathers, and the files that they are written to. Only the INFO
// task may call. Failures are printed on the console, since they cannot be logged.

#pragma once

#include <cstdint>
#include <string_view>

namespace yrn {

// Text of this level goes to the debug file, all other to the log file.
inline constexpr uint8_t kDebugFileLevel = 4;

bool allocate_file_buffers();
void free_file_buffers();

// A full log buffer is written out first. A full debug buffer, or a log buffer that cannot be
// written, loses the text.
void IC_AppendToFileBuffer(std::string_view text, uint8_t level);

// Appends the level's buffer to its file, rotating that first when it is full, and empties the
// buffer: 0, or 1 with the text kept for the next attempt.
uint32_t IC_WriteLogFile(uint8_t level);

// Writes each buffer that holds anything.
void write_file_buffers();

}  // namespace yrn
