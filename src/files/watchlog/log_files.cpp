#include "files/watchlog/log_files.h"

#include <algorithm>

#include "base/calendar.h"
#include "base/format.h"
#include "files/calls.h"
#include "files/log.h"
#include "files/replacement.h"
#include "files/watchlog/settings.h"
#include "host/file.h"
#include "host/immortal.h"
#include "os/files.h"
#include "os/mutex.h"
#include "os/system_time.h"

namespace yrn {
namespace {

// The lock is held across the file calls that write a log file, and from choosing a name until the
// file exists.
struct CurrentFile {
  OsalMutex mutex;
  std::string name;  // empty when there is none
};

CurrentFile& current() {
  static Immortal<CurrentFile> instance;
  return *instance;
}

// The folder's exclude entry matches only because of the second slash.
std::string full_name(const std::string& folder, const std::string& name) {
  return folder + '/' + name;
}

// The local time, or the first later second that no file is named after. Empty without a folder.
std::string WatchLog_MakeLogName() {
  const std::string folder = watch_log_folder();
  if (folder.empty()) return {};
  VOS_CreateDirPath(folder.c_str());  // a failure shows when the file is opened

  uint64_t seconds = 0;
  VOS_TmSince1970(seconds);
  for (;; ++seconds) {
    VOS_DATE_S date;
    VOS_TIME_S time;
    VOS_Sec64ToDateTime(seconds, date, time);
    std::string name =
        full_name(folder, format_text("%04d%02d%02d_%02d%02d%02d.log", date.year, date.month,
                                      date.day, time.hour, time.minute, time.second));
    if (name != current().name && !host::path_exists(name)) return name;
  }
}

// A file that cannot be opened counts as empty: the next record tries it again.
bool has_room(const std::string& name, size_t length) {
  if (name.empty()) return false;
  const auto size = static_cast<size_t>(std::max(yrn_getfilesize(name.c_str()), 0));
  return size + length < kWatchLogLimit;
}

bool write_and_close(FsmFileHandle* file, std::string_view text) {
  const bool written = yrn_fwrite(text.data(), static_cast<uint32_t>(text.size()), 1, file) == 1;
  return yrn_fclose(file) == 0 && written;
}

}  // namespace

bool WatchLog_WritLog(std::string_view record) {
  const MutexLock lock(current().mutex);
  std::string& name = current().name;
  if (!has_room(name, record.size())) name = WatchLog_MakeLogName();
  FsmFileHandle* file = yrn_fopen(name.c_str(), "abn");
  if (file == nullptr) {
    FSM_WARN("WatchLog_WritLog==>open current log file error:[%d].", yrn_errno());
    return false;
  }
  return write_and_close(file, record);
}

void end_current_log_file() {
  const MutexLock lock(current().mutex);
  current().name.clear();
}

std::vector<std::string> finished_log_files() {
  const MutexLock lock(current().mutex);
  current().name.clear();
  const std::string folder = watch_log_folder();
  FsmDirHandle* listing = yrn_opendir(folder.c_str());
  if (listing == nullptr) return {};

  std::vector<std::string> names;
  while (const FsmDirEntry* entry = yrn_readdir(listing)) {
    const std::string name = entry->name.data();
    if (entry->type == FsmEntryType::kFile && !name.starts_with(kFsmTemporaryPrefix)) {
      names.push_back(full_name(folder, name));
    }
  }
  yrn_closedir(listing);
  std::ranges::sort(names);
  return names;
}

bool store_log_file(std::string_view records) {
  const MutexLock lock(current().mutex);
  const std::string name = WatchLog_MakeLogName();
  FsmFileHandle* file = yrn_fopen(name.c_str(), "wbn");
  if (file == nullptr) {
    FSM_WARN("WatchLog_UploadContent==>open file error.");
    return false;
  }
  if (write_and_close(file, records)) return true;
  FSM_WARN("WatchLog_UploadContent==>write new log error.");
  yrn_remove(name.c_str());
  return false;
}

}  // namespace yrn
