#include "files/watchlog/settings.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "files/log.h"
#include "files/watchlog/log_files.h"
#include "host/immortal.h"
#include "os/error.h"

namespace yrn {
namespace {

constexpr const char* kDefaultFolder = "D:/test/watchlog/";
constexpr uint32_t kMaxIntervalMinutes = 21600;

struct Settings {
  bool on = false;
  std::chrono::minutes interval{60};
  std::string process_name = "(null)";
  std::string folder;
  std::vector<std::string> excluded;
};

// Holds the settings' lock while it lives. Nothing is taken inside that lock.
class LockedSettings {
 public:
  Settings& operator*() const { return shared().settings; }
  Settings* operator->() const { return &shared().settings; }

 private:
  struct Shared {
    std::mutex mutex;
    Settings settings;
  };
  static Shared& shared() {
    static Immortal<Shared> instance;
    return *instance;
  }

  std::scoped_lock<std::mutex> lock_{shared().mutex};
};

bool covers(std::string_view entry, std::string_view path) {
  if (!path.starts_with(entry)) return false;
  path.remove_prefix(entry.size());
  return path.empty() || path.front() == '/' || path.front() == '-';
}

}  // namespace

uint32_t YRN_API_SetWatchLogState(uint32_t state) {
  if (state > 1) {
    FSM_WARN("YRN_API_SetWatchLogState==>Invalid param.");
    return VOS_ERR;
  }
  LockedSettings()->on = state == 1;
  if (state == 0) {
    WatchLog_ClearExcludePath();
    end_current_log_file();
  }
  return VOS_OK;
}

uint32_t YRN_API_SetSendInterval(uint32_t minutes) {
  if (minutes == 0 || minutes > kMaxIntervalMinutes) {
    FSM_WARN("YRN_API_SetSendInterval==>Invalid param.");
    return VOS_ERR;
  }
  LockedSettings()->interval = std::chrono::minutes(minutes);
  return VOS_OK;
}

uint32_t YRN_API_SetProcessName(const char* name) {
  if (name == nullptr) {
    FSM_WARN("YRN_API_SetProcessName==>Invalid param.");
    return VOS_ERR;
  }
  LockedSettings()->process_name = name;
  return VOS_OK;
}

uint32_t YRN_API_AddExcludePath(const char* path) {
  if (path == nullptr) {
    FSM_WARN("YRN_API_AddExcludePath==>Invalid param.");
    return VOS_ERR;
  }
  LockedSettings()->excluded.emplace_back(path);
  return VOS_OK;
}

void WatchLog_ClearExcludePath() { LockedSettings()->excluded.clear(); }

void set_watch_log_folder(std::string folder) {
  if (!folder.empty() && !folder.ends_with('/')) folder += '/';
  LockedSettings()->folder = std::move(folder);
  end_current_log_file();
}

void WatchLog_Init() {
  const LockedSettings settings;
  if (settings->folder.empty()) settings->folder = kDefaultFolder;
}

void WatchLog_UnInit() {
  *LockedSettings() = {};
  end_current_log_file();
}

bool is_watch_log_on() { return LockedSettings()->on; }
std::chrono::minutes watch_log_interval() { return LockedSettings()->interval; }
std::string watch_log_process_name() { return LockedSettings()->process_name; }
std::string watch_log_folder() { return LockedSettings()->folder; }

bool is_watch_log_path(std::string_view path) {
  const LockedSettings settings;
  return !settings->folder.empty() && path.starts_with(settings->folder);
}

bool is_excluded_from_watch_log(std::string_view path) {
  const LockedSettings settings;
  const auto covers_path = [path](const std::string& entry) { return covers(entry, path); };
  return (!settings->folder.empty() && covers_path(settings->folder)) ||
         std::ranges::any_of(settings->excluded, covers_path);
}

}  // namespace yrn
