// A line is built on the caller's stack, and no lock is held round the application's callback.

#include "log/log.h"

#include <cstdarg>

#include "base/format.h"
#include "base/minilib.h"
#include "log/info_center.h"
#include "os/error.h"
#include "os/files.h"
#include "os/kernel/sdk_state.h"
#include "os/kernel/time.h"
#include "os/platform.h"

namespace yrn {
namespace {

constexpr size_t kMaxLineText = 894;  // before the newline
constexpr std::array kLevelNames = {"ERR", "WARN", "NOTICE", "DEBUG"};

struct LogSettings {
  std::atomic<SdkLogCallback> callback{nullptr};
  std::atomic<bool> has_directory{false};
};
constinit LogSettings g_settings;

struct ModuleDescriptions {
  const char* name;
  std::array<InfoDesc, 4> rows;
};

// Each row's template gives back the line as it is.
constexpr ModuleDescriptions describe(LogModule module, const char* name,
                                      const std::array<const char*, 4>& mnemonics) {
  ModuleDescriptions descriptions{name, {}};
  for (uint32_t level = 1; level <= mnemonics.size(); ++level) {
    descriptions.rows[level - 1] = {sdk_log_id(module, static_cast<LogLevel>(level)), level,
                                    mnemonics[level - 1], "[string]", "[string]"};
  }
  return descriptions;
}

constexpr std::array kModules = {
    describe(LogModule::kCmtm, "CMTM", {"CMTM_ERR", "CMTM_WARN", "CMTM_NOTICE", "CMTM_DEBUG"}),
    describe(LogModule::kCswm, "CSWM", {"CSWM_ERR", "CSWM_WARN", "CSWM_NOTICE", "CSWM_DEBUG"}),
    describe(LogModule::kVsock, "VSOCK",
             {"VSOCK_ERR", "VSOCK_WARN", "VSOCK_NOTICE", "VSOCK_DEBUG"}),
    describe(LogModule::kDiagnose, "Diagnose",
             {"Diagnose_ERR", "Diagnose_WARN", "Diagnose_NOTICE", "Diagnose_DEBUG"}),
    describe(LogModule::kZanto, "ZANTO",
             {"ZANTO_ERR", "ZANTO_WARN", "ZANTO_NOTICE", "ZANTO_DEBUG"}),
};

bool is_level(uint32_t level) { return level >= 1 && level <= kLevelNames.size(); }

uint32_t copy_name(const char* name, std::span<char> buffer) {
  VOS_nsprintf(buffer.data(), buffer.size(), "%s", name);
  return buffer.empty() ? VOS_ERR : VOS_OK;
}

size_t write_header(std::span<char> text, uint32_t level, uint32_t line) {
  VOS_TM_DATE_S date{};
  VOS_TM_TIME_S time{};
  uint32_t milliseconds = 0;
  VOS_Tm_Get(date, time, milliseconds);
  VOS_nsprintf(text.data(), text.size(), "UE-SeC %d-%d-%d %d:%d:%d Level[%s] magic[%u]:", date.year,
               date.month, date.day, time.hour, time.minute, time.second, kLevelNames[level - 1],
               line);
  return VOS_MiniStrLen(text.data());
}

}  // namespace

void WriteLog(SdkLogId id, LogLevel level, const char* /*function*/, uint32_t line,
              const char* format, ...) {
  const auto level_number = static_cast<uint32_t>(level);
  if (!format || !is_level(level_number) || !log_enabled(level)) return;
  const SdkLogCallback callback = g_settings.callback;
  if (!callback && !g_settings.has_directory) return;

  std::array<char, kMaxLineText + 2> text;
  const size_t header = write_header(text, level_number, line);
  va_list arguments;
  va_start(arguments, format);
  VOS_vnsprintf(&text[header], kMaxLineText + 1 - header, format, arguments);
  va_end(arguments);
  size_t length = VOS_MiniStrNLen(text.data(), kMaxLineText);
  text[length++] = '\n';
  text[length] = '\0';

  if (callback && level != LogLevel::kDebug) {
    callback(text.data(), length, level_number);
  } else {
    WriteLogToIC(id, {text.data(), length});
  }
}

void WriteErrLog(const char* text) {
  if (text) DIAG_ERR("%s", text);
}

void WriteLogEx(const char* text) {
  if (text) DIAG_NOTICE("%s", text);
}

uint32_t WriteLogToIC(SdkLogId id, std::string_view line) {
  return line.empty() ? VOS_ERR : send_info(id, {line});
}

uint32_t GetLogLevelName(uint32_t level, std::span<char> buffer) {
  if (is_level(level)) return copy_name(kLevelNames[level - 1], buffer);
  copy_name("UNRECOGNIZED_LEVEL", buffer);
  return VOS_ERR;
}

uint32_t GetLogModuleName(uint32_t module_code, std::span<char> buffer) {
  for (const ModuleDescriptions& module : kModules) {
    if (info_module_id(module.rows[0].info_id) == module_code) {
      return copy_name(module.name, buffer);
    }
  }
  return VOS_ERR;
}

bool log_has_destination() { return g_settings.callback || g_settings.has_directory; }

void Diagnose_SetLogCallback(SdkLogCallback callback) {
  g_settings.callback = callback;
  if (callback) log_destination_named();
}

void set_log_directory(const char* path) {
  IC_SetOutputLogPath(path);
  g_settings.has_directory = true;
  log_destination_named();
}

uint32_t Diagnose_InitLog() {
  g_ulSdkLogLevel = YRN_LOG_NOTICE;
  platform_error_log.set(WriteErrLog);
  platform_notice_log.set(WriteLogEx);
  return Diagnose_RegisterLogModules();
}

uint32_t Diagnose_RegisterLogModules() {
  uint32_t result = VOS_OK;
  for (const ModuleDescriptions& module : kModules) {
    if (IC_RegInfoDesc(module.name, module.rows) != VOS_OK) result = VOS_ERR;
  }
  return result;
}

extern "C" uint32_t YRN_API_SetLogParam(const char* path, uint32_t level) try {
  if (!environment_ready()) return VOS_ERR;
  if (!is_level(level)) {
    DIAG_ERR("Log level is illegal!");
    return VOS_ERR;
  }
  if (!path || VOS_MiniStrLen(path) > kMaxDiagnosePath) {
    DIAG_ERR("Log path is illegal!");
    return VOS_ERR;
  }
  const DirectoryState directory = ensure_directory(path);
  if (directory == DirectoryState::kUnusable) {
    DIAG_ERR("Fail to create log directory.");
    return VOS_ERR;
  }
  if (directory == DirectoryState::kExisted) DIAG_NOTICE("The path is already existed.");
  set_log_directory(path);
  g_ulSdkLogLevel = level;
  return VOS_OK;
} catch (const std::bad_alloc&) {
  DIAG_ERR("Fail to malloc memory for log path string.");
  return VOS_ERR;
}

}  // namespace yrn
