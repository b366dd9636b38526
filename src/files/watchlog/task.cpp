#include "files/watchlog/task.h"

#include <chrono>

#include "files/watchlog/settings.h"
#include "files/watchlog/upload.h"
#include "host/monotonic_clock.h"
#include "os/environment.h"
#include "os/kernel/service_tasks.h"

namespace yrn {
namespace {

constexpr std::chrono::minutes kFirstUpload{5};
constexpr std::chrono::minutes kCheckPeriod{1};

// False at exit. The interval may be changed meanwhile.
bool wait_for_interval(MonotonicClock::time_point start) {
  while (MonotonicClock::now() - start < watch_log_interval()) {
    if (!sleep_unless_exiting(kCheckPeriod)) return false;
  }
  return !VOS_IsExiting();
}

}  // namespace

void WatchLog_TaskEntry() {
  join_start_chain([] {
    WatchLog_Init();
    return true;
  });
  for (bool due = sleep_unless_exiting(kFirstUpload); due;) {
    const auto start = MonotonicClock::now();
    if (is_watch_log_on()) WatchLog_Upload();
    due = wait_for_interval(start);
  }
}

}  // namespace yrn
