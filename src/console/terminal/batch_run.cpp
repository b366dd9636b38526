// The screen length of a line in a batch run. Any task; the mutex is taken inside any other lock.

#include "console/terminal/batch_run.h"

#include <atomic>
#include <mutex>

namespace yrn {
namespace {

constexpr uint16_t kInBatchRun = 1;

std::mutex& batch_run_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The run's own fields, read whole by the tasks that do not take the mutex.
std::atomic_ref<uint16_t> batch_mark(const Line& line) {
  return std::atomic_ref(const_cast<Line&>(line).usBatchRun);
}

}  // namespace

void begin_batch_run(Line& line) {
  const std::lock_guard lock(batch_run_mutex());
  if (batch_mark(line).load() == kInBatchRun) return;
  line.usSavedScreenLength = static_cast<uint16_t>(line_setting(line, &Line::ulScreenLength));
  batch_mark(line).store(kInBatchRun);
  set_line_setting(line, &Line::ulScreenLength, 0);
}

void end_batch_run(Line& line) {
  const std::lock_guard lock(batch_run_mutex());
  if (batch_mark(line).load() != kInBatchRun) return;
  set_line_setting(line, &Line::ulScreenLength, line.usSavedScreenLength);
  batch_mark(line).store(0);
}

bool in_batch_run(const Line& line) { return batch_mark(line).load() == kInBatchRun; }

uint32_t configured_screen_length(const Line& line) {
  const std::lock_guard lock(batch_run_mutex());
  return in_batch_run(line) ? line.usSavedScreenLength : line_setting(line, &Line::ulScreenLength);
}

void set_configured_screen_length(Line& line, uint32_t length) {
  const std::lock_guard lock(batch_run_mutex());
  if (in_batch_run(line)) {
    line.usSavedScreenLength = static_cast<uint16_t>(length);
  } else {
    set_line_setting(line, &Line::ulScreenLength, length);
  }
}

}  // namespace yrn
