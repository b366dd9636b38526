// The settings of the watch log, which records what is done to files and reports it to the gateway.
// It is off until it is switched on. Any thread may make any call; those with a result give 0, or
// 1 for a bad argument.

#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace yrn {

// 1 is on. 0 is off, and also empties the exclude list and ends the current log file.
uint32_t YRN_API_SetWatchLogState(uint32_t state);

// The time between uploads: 1 to 21600 minutes; 60 at first.
uint32_t YRN_API_SetSendInterval(uint32_t minutes);

// The name that the records give for this process.
uint32_t YRN_API_SetProcessName(const char* name);

// Drops the records of this path, of all below it and of those that continue it with '-'. The log's
// own folder is always excluded.
uint32_t YRN_API_AddExcludePath(const char* path);
void WatchLog_ClearExcludePath();

// Where the log files go; it is made when the first one is. It must lie outside the work path, and
// hold nothing else: every file in it is uploaded and deleted.
void set_watch_log_folder(std::string folder);

// Chooses the default folder unless one is set. Nothing is created.
void WatchLog_Init();
// Back to how it was at load.
void WatchLog_UnInit();

bool is_watch_log_on();
std::chrono::minutes watch_log_interval();
std::string watch_log_process_name();
// Ends in '/', or is empty.
std::string watch_log_folder();

bool is_watch_log_path(std::string_view path);
bool is_excluded_from_watch_log(std::string_view path);

}  // namespace yrn
