#include "files/watchlog/log_files.h"

#include <algorithm>
#include <utility>

#include "base/format.h"
#include "files/calls.h"
#include "files/log.h"
#include "files/replacement.h"
#include "files/watchlog/settings.h"
#include "host/immortal.h"
#include "os/dated_name.h"
#include "os/files.h"
#include "os/mutex.h"

namespace yrn {
namespace {

// The lock is never held while a log file is opened or closed. Either may ask the gateway for a
// key, and so wait for the HTTP client, whose notify functions write records of their own.
struct LogFiles {
  OsalMutex mutex;
  std::vector<std::string> current;  // to be continued; several only once threads have met
  std::vector<std::string> claimed;  // being written
  uint32_t endings = 0;
};

LogFiles& log_files() {
  static Immortal<LogFiles> instance;
  return *instance;
}

// The folder's exclude entry matches only because of the second slash.
std::string full_name(const std::string& folder, const std::string& name) {
  return folder + '/' + name;
}

// Empty without a folder. The caller holds the lock.
std::string WatchLog_MakeLogName() {
  const std::string folder = watch_log_folder();
  if (folder.empty()) return {};
  VOS_CreateDirPath(folder.c_str());  // a failure shows when the file is opened

  std::vector<std::string> reserved = log_files().current;
  reserved.insert(reserved.end(), log_files().claimed.begin(), log_files().claimed.end());
  const auto name_at = [&folder](VOS_DATE_S date, VOS_TIME_S time) {
    return full_name(folder, format_text("%04d%02d%02d_%02d%02d%02d.log", date.year, date.month,
                                         date.day, time.hour, time.minute, time.second));
  };
  return unused_dated_name(name_at, reserved);
}

enum class Wanted { kCurrentFile, kNewFile };

// One thread's right to write a log file. The file is finished when the claim ends, unless it has
// been made current.
class Claim {
 public:
  explicit Claim(Wanted wanted) {
    LogFiles& files = log_files();
    const MutexLock lock(files.mutex);
    is_new_ = wanted == Wanted::kNewFile || files.current.empty();
    name_ = is_new_ ? WatchLog_MakeLogName() : files.current.back();
    files.claimed.push_back(name_);
    if (!is_new_) files.current.pop_back();
    endings_ = files.endings;
  }
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;
  ~Claim() {
    LogFiles& files = log_files();
    const MutexLock lock(files.mutex);
    files.claimed.erase(std::ranges::find(files.claimed, name_));
  }

  const char* name() const { return name_.c_str(); }

  // A file that cannot be opened counts as empty: the next record tries it again.
  bool has_room(size_t length) const {
    if (is_new_) return true;
    return static_cast<size_t>(std::max(yrn_getfilesize(name()), 0)) + length < kWatchLogLimit;
  }

  // Call it once the file is closed. Does nothing if the current file was ended meanwhile.
  void make_current() const {
    LogFiles& files = log_files();
    const MutexLock lock(files.mutex);
    if (files.endings == endings_ && !name_.empty()) files.current.push_back(name_);
  }

 private:
  std::string name_;
  bool is_new_ = false;
  uint32_t endings_ = 0;
};

bool write_and_close(FsmFileHandle* file, std::string_view text) {
  const bool written = yrn_fwrite(text.data(), static_cast<uint32_t>(text.size()), 1, file) == 1;
  return yrn_fclose(file) == 0 && written;
}

bool append(const char* name, std::string_view record) {
  if (FsmFileHandle* file = yrn_fopen(name, "abn")) return write_and_close(file, record);
  FSM_WARN("WatchLog_WritLog==>open current log file error:[%d].", yrn_errno());
  return false;
}

bool is_finished(const std::string& name) {
  return std::ranges::count(log_files().claimed, name) == 0;
}

}  // namespace

bool WatchLog_WritLog(std::string_view record) {
  for (;;) {
    const Claim file(Wanted::kCurrentFile);
    if (!file.has_room(record.size())) continue;
    const bool stored = append(file.name(), record);
    file.make_current();
    return stored;
  }
}

void end_current_log_file() {
  const MutexLock lock(log_files().mutex);
  log_files().current.clear();
  ++log_files().endings;
}

std::vector<std::string> finished_log_files() {
  const MutexLock lock(log_files().mutex);
  end_current_log_file();
  const std::string folder = watch_log_folder();
  FsmDirHandle* listing = yrn_opendir(folder.c_str());
  if (listing == nullptr) return {};

  std::vector<std::string> names;
  while (const FsmDirEntry* entry = yrn_readdir(listing)) {
    const std::string name = entry->name.data();
    if (entry->type != FsmEntryType::kFile || name.starts_with(kFsmTemporaryPrefix)) continue;
    std::string path = full_name(folder, name);
    if (is_finished(path)) names.push_back(std::move(path));
  }
  yrn_closedir(listing);
  std::ranges::sort(names);
  return names;
}

bool store_log_file(std::string_view records) {
  const Claim claim(Wanted::kNewFile);
  FsmFileHandle* file = yrn_fopen(claim.name(), "wbn");
  if (file == nullptr) {
    FSM_WARN("WatchLog_UploadContent==>open file error.");
    return false;
  }
  if (write_and_close(file, records)) return true;
  FSM_WARN("WatchLog_UploadContent==>write new log error.");
  yrn_remove(claim.name());
  return false;
}

}  // namespace yrn
