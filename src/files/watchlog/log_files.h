// The files of the watch log, which are stored through the encrypted-file layer.
//
// Records go to the current file until it is full or ended. A file that has been ended is never
// written again, so the upload reads and deletes it without a lock. No writer waits for another:
// one that finds the current file in use starts a second.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yrn {

// Files, and the batches made of them, stay below this size.
inline constexpr uint32_t kWatchLogLimit = 512000;

// Appends a record to the current file, or to a new one.
bool WatchLog_WritLog(std::string_view record);

// The next record starts a new file.
void end_current_log_file();

// Ends the current file and gives the full names of all files, oldest first. One that is being
// written just now is left for the next time.
std::vector<std::string> finished_log_files();

// Stores records in a finished file of their own: all of them, or none.
bool store_log_file(std::string_view records);

}  // namespace yrn
