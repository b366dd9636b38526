// The ports whose saved settings are on their way back, and the lines typed in their views. Runs in
// the task that registers a port, in the configuration-file task that ends a take-over, and in
// every session's task for each line it runs; the state is under its own mutex, taken last.

#include "console/config_file/arriving_ports.h"

#include <functional>
#include <map>
#include <mutex>

#include "console/config_file/task.h"
#include "host/condition.h"
#include "os/global_section.h"
#include "os/wait.h"

namespace yrn {
namespace {

struct ArrivingPorts {
  std::mutex mutex;
  Condition lines_ended;
  std::map<std::string, uint32_t, std::less<>> marks;    // by section name
  std::map<std::string, uint32_t, std::less<>> running;  // lines typed, by view name
};

ArrivingPorts& ports() {
  static ArrivingPorts state;
  return state;
}

thread_local constinit const CfmTypedLine* t_typed_line = nullptr;

bool typing_in_view(std::string_view view) {
  for (const CfmTypedLine* line = t_typed_line; line != nullptr; line = line->outer()) {
    if (!line->refused() && line->view() == view) return true;
  }
  return false;
}

void drop_one(std::map<std::string, uint32_t, std::less<>>& counts, std::string_view name) {
  const auto found = counts.find(name);
  if (found == counts.end()) return;
  if (--found->second == 0) counts.erase(found);
}

}  // namespace

void cfm_port_arriving(std::string_view section) {
  ArrivingPorts& state = ports();
  std::unique_lock lock(state.mutex);
  ++state.marks[std::string(section)];
  // The task that runs the replay, and a holder of the global section that typed lines may need,
  // cannot wait for them; nor can a line that waits for its own end.
  if (cfm_in_task() || global_section_depth() != 0 || typing_in_view(section)) return;
  wait_until(lock, state.lines_ended, deadline_for(kTypedLineFinishMs),
             [&] { return !state.running.contains(section); });
}

void cfm_port_arrived(std::string_view section) {
  ArrivingPorts& state = ports();
  const std::lock_guard lock(state.mutex);
  drop_one(state.marks, section);
}

void cfm_mark_port_arriving(std::string_view section, bool arriving) {
  arriving ? cfm_port_arriving(section) : cfm_port_arrived(section);
}

CfmTypedLine::CfmTypedLine(std::string_view view) : view_(view), outer_(t_typed_line) {
  ArrivingPorts& state = ports();
  const std::lock_guard lock(state.mutex);
  refused_ = state.marks.contains(view_);
  if (!refused_) ++state.running[view_];
  t_typed_line = this;
}

CfmTypedLine::~CfmTypedLine() {
  t_typed_line = outer_;
  if (refused_) return;
  ArrivingPorts& state = ports();
  std::unique_lock lock(state.mutex);
  drop_one(state.running, view_);
  state.lines_ended.unlock_and_notify_all(lock);
}

}  // namespace yrn
