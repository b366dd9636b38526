// The HTTP client's own log, "httpsdk.log", which has nothing to do with the library's other log.
// yrn_http_init starts it switched off. Its lock is the innermost: log under any other.

#pragma once

#include <cstdint>

#include "base/call_site.h"

namespace yrn {

enum class HttpLogLevel : int32_t { kOff = 0, kError = 1, kWarning = 2, kInfo = 3, kDebug = 4 };

inline constexpr uint32_t kHttpLogNotOpened = 12;
inline constexpr uint32_t kHttpLogNotWritten = 13;

// Appends to the log in `directory` ("" is the current one). An unknown level counts as kError, and
// the limit is at most 50 MB. Gives 0, YRN_HTTP_BAD_PARAMETER for a directory that is null or
// longer than 248 characters, or kHttpLogNotOpened.
uint32_t HTTP_LogInit(HttpLogLevel level, uint32_t size_limit_mb, const char* directory);
void HTTP_LogUnInit();

bool http_log_enabled(HttpLogLevel level);
const char* HTTP_LogLevelName(HttpLogLevel level);

// Writes and flushes one line; a full log first becomes "1_httpsdk.log". Gives 0 or one of the two
// codes above. Called through the macros.
[[gnu::format(printf, 3, 4)]] uint32_t HTTP_Log(HttpLogLevel level, CallSite where,
                                                const char* format, ...);

// Logs "Enter..." and "Leave..." for the function that holds it.
class HttpTrace {
 public:
  explicit HttpTrace(CallSite where = CallSite::here()) : where_(where) {
    HTTP_Log(HttpLogLevel::kDebug, where_, "Enter...");
  }
  HttpTrace(const HttpTrace&) = delete;
  HttpTrace& operator=(const HttpTrace&) = delete;
  ~HttpTrace() { HTTP_Log(HttpLogLevel::kDebug, where_, "Leave..."); }

 private:
  CallSite where_;
};

}  // namespace yrn

#define HTTP_LOG_AT(level, ...)                              \
  static_cast<void>(                                         \
      ::yrn::http_log_enabled(::yrn::HttpLogLevel::level) && \
      ::yrn::HTTP_Log(::yrn::HttpLogLevel::level, ::yrn::CallSite::here(), __VA_ARGS__))

#define HTTP_ERROR(...) HTTP_LOG_AT(kError, __VA_ARGS__)
#define HTTP_WARNING(...) HTTP_LOG_AT(kWarning, __VA_ARGS__)
#define HTTP_INFO(...) HTTP_LOG_AT(kInfo, __VA_ARGS__)
