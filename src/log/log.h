// The SDK log: one line of text to the application's callback or to the information center.
//
//   CMTM_ERR("Failed to send, err:%d", error);
//   DIAG_NOTICE("Timer was created!");
//
// Any thread may log at any time, also before start-up and after exit. A line that the level
// filters out costs one comparison: its arguments are not even evaluated.

#pragma once

#include <yrn/log.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/slot.h"

namespace yrn {

enum class LogLevel : uint32_t { kErr = 1, kWarn = 2, kNotice = 3, kDebug = 4 };

// The same words serve these modules as their memory module codes.
enum class LogModule : uint32_t {
  kCswm = 0xDDC70000,
  kCmtm = 0xDDC80000,
  kVsock = 0xDDC90000,
  kDiagnose = 0xDDCA0000,
  kZanto = 0xDDCB0000,
};

// An information id that names one of a module's four description rows. A line's level decides
// whether it is logged and whether the callback gets it; its id decides which file receives it.
using SdkLogId = uint32_t;

constexpr SdkLogId sdk_log_id(LogModule module, LogLevel row) {
  constexpr uint32_t kFirstRow = 0x9000;
  return static_cast<uint32_t>(module) | (kFirstRow + static_cast<uint32_t>(row) - 1);
}

// The longest directory that can be set for the log or for captures.
inline constexpr size_t kMaxDiagnosePath = 127;

// The highest level that is logged; 0, so nothing, until Diagnose_InitLog has run.
inline std::atomic<uint32_t> g_ulSdkLogLevel{0};

inline bool log_enabled(LogLevel level) {
  return static_cast<uint32_t>(level) <= g_ulSdkLogLevel.load(std::memory_order_relaxed);
}

// Formats and routes one line, cut to 894 characters and a newline. Called through the macros.
[[gnu::format(printf, 5, 6)]] void WriteLog(SdkLogId id, LogLevel level, const char* function,
                                            uint32_t line, const char* format, ...);

// Log a finished text as an error and as a notice. A null text does nothing.
void WriteErrLog(const char* text);
void WriteLogEx(const char* text);

// Hands a finished line to the information center: 0, or 1 when it is empty or was dropped.
uint32_t WriteLogToIC(SdkLogId id, std::string_view line);

// Write the name, cut to the buffer: 0, or 1 for an unknown value or an empty buffer.
uint32_t GetLogLevelName(uint32_t level, std::span<char> buffer);
uint32_t GetLogModuleName(uint32_t module_code, std::span<char> buffer);

// Told whenever the log is given a directory or a callback: what had no place to go before, since
// nothing is logged until then, can be said now. Any thread.
inline constinit Slot<void()> log_destination_named;

// The log has a directory or a callback.
bool log_has_destination();

// Null removes the callback.
void Diagnose_SetLogCallback(SdkLogCallback callback);

// Sends the log files to an existing directory, and so switches logging on without a callback.
void set_log_directory(const char* path);

// Sets the default level and registers the modules' descriptions: 0, or 1 when one was refused.
uint32_t Diagnose_InitLog();
uint32_t Diagnose_RegisterLogModules();

}  // namespace yrn

// For a line whose id and level disagree; `level` is a LogLevel.
#define LOG_WITH_ID(id, level, ...)                                                        \
  (::yrn::log_enabled(level) ? ::yrn::WriteLog(id, level, __func__, __LINE__, __VA_ARGS__) \
                             : static_cast<void>(0))

#define LOG_AS(module, level, ...)                                                 \
  LOG_WITH_ID(::yrn::sdk_log_id(::yrn::LogModule::module, ::yrn::LogLevel::level), \
              ::yrn::LogLevel::level, __VA_ARGS__)

#define CSWM_ERR(...) LOG_AS(kCswm, kErr, __VA_ARGS__)
#define CSWM_WARN(...) LOG_AS(kCswm, kWarn, __VA_ARGS__)
#define CSWM_NOTICE(...) LOG_AS(kCswm, kNotice, __VA_ARGS__)
#define CSWM_DEBUG(...) LOG_AS(kCswm, kDebug, __VA_ARGS__)

#define CMTM_ERR(...) LOG_AS(kCmtm, kErr, __VA_ARGS__)
#define CMTM_WARN(...) LOG_AS(kCmtm, kWarn, __VA_ARGS__)
#define CMTM_NOTICE(...) LOG_AS(kCmtm, kNotice, __VA_ARGS__)
#define CMTM_DEBUG(...) LOG_AS(kCmtm, kDebug, __VA_ARGS__)

#define VSOCK_ERR(...) LOG_AS(kVsock, kErr, __VA_ARGS__)
#define VSOCK_WARN(...) LOG_AS(kVsock, kWarn, __VA_ARGS__)
#define VSOCK_NOTICE(...) LOG_AS(kVsock, kNotice, __VA_ARGS__)
#define VSOCK_DEBUG(...) LOG_AS(kVsock, kDebug, __VA_ARGS__)

#define DIAG_ERR(...) LOG_AS(kDiagnose, kErr, __VA_ARGS__)
#define DIAG_WARN(...) LOG_AS(kDiagnose, kWarn, __VA_ARGS__)
#define DIAG_NOTICE(...) LOG_AS(kDiagnose, kNotice, __VA_ARGS__)
#define DIAG_DEBUG(...) LOG_AS(kDiagnose, kDebug, __VA_ARGS__)

#define ZANTO_ERR(...) LOG_AS(kZanto, kErr, __VA_ARGS__)
#define ZANTO_WARN(...) LOG_AS(kZanto, kWarn, __VA_ARGS__)
#define ZANTO_NOTICE(...) LOG_AS(kZanto, kNotice, __VA_ARGS__)
#define ZANTO_DEBUG(...) LOG_AS(kZanto, kDebug, __VA_ARGS__)
