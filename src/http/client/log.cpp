#include "http/client/log.h"

#include <yrn/http.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#include "base/format.h"
#include "host/file.h"
#include "host/immortal.h"
#include "host/process.h"
#include "host/thread.h"
#include "host/wall_clock.h"
#include "http/client/paths.h"
#include "os/mutex.h"

namespace yrn {
namespace {

constexpr const char* kLogName = "httpsdk.log";
constexpr const char* kOlderLogName = "1_httpsdk.log";
constexpr size_t kMaxDirectoryLength = 248;
constexpr uint32_t kMaxSizeMb = 50;
constexpr uint32_t kMegabyte = 1 << 20;

struct LogState {
  std::atomic<HttpLogLevel> level{HttpLogLevel::kOff};
  OsalMutex mutex;  // guards the rest
  host::Stream file;
  uint32_t size_limit = 0;
  std::string directory;  // empty, or with its separator
};

LogState& log_state() {
  static Immortal<LogState> state;
  return *state;
}

// Each run begins behind an empty line.
host::Stream open_log(const std::string& path) {
  host::Stream file = host::open_for_update(path);
  if (!file) return host::create_file(path, FileReaders::kOwnerOnly);
  std::fseek(file.get(), 0, SEEK_END);
  std::fputs("\r\n", file.get());
  return file;
}

// After a failure the log stays closed, and only the console is left to say why.
uint32_t start_new_file(LogState& log) {
  const std::string path = log.directory + kLogName;
  const std::string older_path = log.directory + kOlderLogName;
  if (std::fclose(log.file.release()) != 0) {
    VOS_ConsolePrintf("fclose failed ! \n");
    return kHttpLogNotWritten;
  }
  host::remove_file(older_path);
  if (!host::rename_file(path, older_path)) {
    VOS_ConsolePrintf("CopyFile failed !\n");
    return kHttpLogNotWritten;
  }
  log.file = host::create_file(path, FileReaders::kOwnerOnly);
  if (!log.file) {
    VOS_ConsolePrintf("rename failed !\n");
    return kHttpLogNotOpened;
  }
  return YRN_HTTP_OK;
}

// Empty if the host does not know the time.
std::string http_GetCurTime() {
  constexpr int kFirstYear = 1900;
  const std::optional<WallTime> now = host_local_time();
  if (!now) return {};
  const std::tm& time = now->fields;
  return format_text("%d-%02d-%02d %02d:%02d:%02d.%03u", kFirstYear + time.tm_year, time.tm_mon + 1,
                     time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec, now->millisecond);
}

[[gnu::format(printf, 3, 0)]] uint32_t write_line(HttpLogLevel level, CallSite where,
                                                  const char* format, va_list arguments) try {
  LogState& log = log_state();
  const MutexLock lock(log.mutex);
  if (!log.file) return kHttpLogNotWritten;
  if (std::ftell(log.file.get()) >= log.size_limit) {
    if (const uint32_t result = start_new_file(log)) return result;
  }
  const std::string time = http_GetCurTime();
  if (time.empty()) {
    VOS_ConsolePrintf("http_GetCurTime failed !\n");
    return kHttpLogNotWritten;
  }
  std::FILE* file = log.file.get();
  const std::string source(HTTP_SplitFilePath(where.file).name);
  std::fprintf(file, "%s [P:0x%04x/T:0x%04x] [%s] [%s:%u  %s()] ---", time.c_str(),
               host_process_id(), host_thread_id(), HTTP_LogLevelName(level), source.c_str(),
               where.line, where.function);
  std::vfprintf(file, format, arguments);
  std::fputs("\r\n", file);
  return std::fflush(file) == 0 ? uint32_t{YRN_HTTP_OK} : kHttpLogNotWritten;
} catch (const std::bad_alloc&) {
  return kHttpLogNotWritten;
}

}  // namespace

uint32_t HTTP_LogInit(HttpLogLevel level, uint32_t size_limit_mb, const char* directory) {
  LogState& log = log_state();
  const MutexLock lock(log.mutex);
  HTTP_LogUnInit();
  if (level == HttpLogLevel::kOff) return YRN_HTTP_OK;
  if (!directory || std::strlen(directory) > kMaxDirectoryLength) return YRN_HTTP_BAD_PARAMETER;

  log.directory = directory;
  if (!log.directory.empty() && log.directory.back() != '/') log.directory += '/';
  log.file = open_log(log.directory + kLogName);
  if (!log.file) return kHttpLogNotOpened;
  log.size_limit = std::min(size_limit_mb, kMaxSizeMb) * kMegabyte;
  const bool known = level >= HttpLogLevel::kError && level <= HttpLogLevel::kDebug;
  log.level = known ? level : HttpLogLevel::kError;
  return YRN_HTTP_OK;
}

void HTTP_LogUnInit() {
  LogState& log = log_state();
  const MutexLock lock(log.mutex);
  log.file.reset();
  log.level = HttpLogLevel::kOff;
}

bool http_log_enabled(HttpLogLevel level) {
  return level <= log_state().level.load(std::memory_order_relaxed);
}

const char* HTTP_LogLevelName(HttpLogLevel level) {
  constexpr std::array kNames{"DEFAULT", "ERROR", "WARNING", "INFO", "DEBUG"};
  const auto index = static_cast<size_t>(level);
  return kNames[index < kNames.size() ? index : 0];
}

uint32_t HTTP_Log(HttpLogLevel level, CallSite where, const char* format, ...) {
  if (!http_log_enabled(level)) return YRN_HTTP_OK;
  va_list arguments;
  va_start(arguments, format);
  const uint32_t result = write_line(level, where, format, arguments);
  va_end(arguments);
  return result;
}

}  // namespace yrn
