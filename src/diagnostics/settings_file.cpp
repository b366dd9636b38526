/*
 * Reads the start of a settings file, at most 1023 bytes, and applies it to the log, the
 * statistics and the packet capture. Keys are found by plain search, without regard to lines or
 * sections, so the first occurrence counts wherever it stands. The three groups are handled
 * independently: a bad value stops its own group, and the others are still applied.
 */
#include "diagnostics/settings_file.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "base/numbers.h"
#include "log/log.h"
#include "os/error.h"
#include "os/files.h"
#include "os/host_services.h"
#include "traffic/capture.h"
#include "traffic/statistics.h"

namespace yrn {
namespace {

constexpr const char* kFileName = "YRN_Client_Cfg.ini";
constexpr size_t kMaxBytesRead = 1023;

// The text from the key's value on; empty when there is none.
std::string_view FindPositonOfCfgValue(std::string_view text, std::string_view key) {
  const size_t found = text.find(key);
  if (found == std::string_view::npos) {
    DIAG_ERR("%s", text.empty() ? " Parameter was error. " : " can't find certain string.");
    return {};
  }
  // When only spaces or nothing follow the key, the search gives npos; the minimum turns that into
  // the text's size, so substr returns an empty value instead of throwing.
  return text.substr(std::min(text.find_first_not_of(' ', found + key.size()), text.size()));
}

std::optional<int32_t> number_in(std::string_view value, int32_t minimum, int32_t maximum) {
  int32_t number = 0;
  // The value still runs on to the end of the whole text and has no closing zero of its own, so a
  // copy supplies one.
  if (VOS_StrToIntInRange(std::string(value).c_str(), number, minimum, maximum) != 0) return {};
  return number;
}

struct SettingDirectory {
  std::string path;
  bool existed;
};

// The directory that a value names, once it exists. The opening quote is taken on trust.
std::optional<SettingDirectory> Diagnose_GetQuotedCfgValue(std::string_view value) {
  // The search starts at 1 to pass over the opening quote. For "logs" the closing quote is at 5,
  // which leaves 5 - 1 = 4 characters of path. An empty value finds no quote and is refused.
  const size_t closing = value.find('"', 1);
  if (closing == std::string_view::npos || closing - 1 > kMaxDiagnosePath) return std::nullopt;
  std::string path(value.substr(1, closing - 1));
  const DirectoryState state = ensure_directory(path.c_str());
  if (state == DirectoryState::kUnusable) return std::nullopt;
  return SettingDirectory{std::move(path), state == DirectoryState::kExisted};
}

void GetCfgValueOfLog(std::string_view text) {
  const auto level =
      number_in(FindPositonOfCfgValue(text, "LogLevel="), YRN_LOG_ERR, YRN_LOG_DEBUG);
  if (!level) return;
  // Set before the path is looked at, so a bad path leaves the new level in force and the log
  // directory as it was.
  g_ulSdkLogLevel = *level;

  const auto directory = Diagnose_GetQuotedCfgValue(FindPositonOfCfgValue(text, "LogPath="));
  if (!directory) return;
  DIAG_NOTICE(" Log path is effective.");
  if (directory->existed) DIAG_NOTICE("The path is already existed.");
  set_log_directory(directory->path.c_str());
}

bool GetCfgValueOfStatistic(std::string_view text) {
  const std::string_view value = FindPositonOfCfgValue(text, "StatisticSwitch=");
  if (value.empty()) DIAG_WARN("Can't find statistic switch information. ");
  const auto on = number_in(value, 0, 1);
  // Without a valid 0 or 1 the switch keeps the value it had.
  if (on) g_ulStatisticSwitch = *on == 1;
  return on.has_value();
}

bool GetCfgValueOfCap(std::string_view text) {
  const auto on = number_in(FindPositonOfCfgValue(text, "CapSwitch="), 0, 1);
  if (!on) return false;
  const auto directory = Diagnose_GetQuotedCfgValue(FindPositonOfCfgValue(text, "CapFilePath="));
  if (!directory) return false;
  if (directory->existed) DIAG_NOTICE("Cap file path has already existed.");
  // With the switch at 0 the path must still be valid and its directory is still created; only the
  // capture does not start.
  if (*on == 1) start_capture(directory->path);
  return true;
}

}  // namespace

void apply_settings(std::string_view text) {
  // Ends the text at its first zero byte. Without one, find gives npos and substr keeps
  // everything.
  text = text.substr(0, text.find('\0'));
  GetCfgValueOfLog(text);
  if (!GetCfgValueOfStatistic(text)) {
    DIAG_WARN("Failed to get configure value of Statistic funtion!");
  }
  if (!GetCfgValueOfCap(text)) DIAG_WARN("Failed to get configure value of Cap funtion!");
}

void Diagnose_ReadCfgFile() {
  const std::optional<std::string> directory = VOS_GetModuleDir();
  if (!directory || directory->size() > kMaxDiagnosePath) return;
  // The two are joined without a separator, so the directory has to end in one.
  read_settings_file(*directory + kFileName);
}

void read_settings_file(const std::string& path) {
  FileHandle file;
  std::array<uint8_t, kMaxBytesRead> bytes;
  uint32_t count = 0;
  if (open_file_for_reading(path.c_str(), file) == VOS_OK &&
      VOS_ReadFile(file, bytes, count) == VOS_OK) {
    apply_settings(text_of(bytes_at(bytes.data(), count)));
  }
}

}  // namespace yrn
