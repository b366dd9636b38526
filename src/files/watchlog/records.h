// The records of the watch log: one line of XML for each file that is created, opened, deleted or
// renamed. They are written in the thread of the file call.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yrn {

enum class WatchOperation : uint32_t { kCreated = 1, kOpened = 2, kDeleted = 3, kRenamed = 4 };

// With the newline.
inline constexpr size_t kMaxWatchRecord = 1023;

// Gives 1 for a null path and for a record that could not be stored; that one is lost. Gives 0
// without a record while the log is off, for an excluded path, and for the same operation on the
// same path within 3 seconds.
uint32_t WatchLog_Api_WriteLog(WatchOperation operation, const char* path, uint32_t size);

// Texts are escaped, and the longest are cut to make the record fit.
std::string WatchLog_GenerateLogContent(WatchOperation operation, std::string_view path,
                                        uint32_t size);

}  // namespace yrn
