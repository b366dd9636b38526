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
  Condition arrivals_ended;
  std::map<std::string, uint32_t, std::less<>> marks;    // by section name
  std::map<std::string, uint32_t, std::less<>> running;  // lines typed, by view name
};

ArrivingPorts& ports() {
  static ArrivingPorts state;
  return state;
}

thread_local constinit CfmTypedLine* t_typed_line = nullptr;
thread_local constinit uint32_t t_terminal_waits = 0;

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
  std::unique_lock lock(state.mutex);
  drop_one(state.marks, section);
  state.arrivals_ended.unlock_and_notify_all(lock);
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
  if (refused_ || away_) return;
  ArrivingPorts& state = ports();
  std::unique_lock lock(state.mutex);
  drop_one(state.running, view_);
  state.lines_ended.unlock_and_notify_all(lock);
}

CfmTerminalWait::CfmTerminalWait() {
  if (t_terminal_waits++ != 0 || t_typed_line == nullptr) return;
  ArrivingPorts& state = ports();
  std::unique_lock lock(state.mutex);
  for (CfmTypedLine* line = t_typed_line; line != nullptr; line = line->outer_) {
    if (line->refused_) continue;
    drop_one(state.running, line->view_);
    line->away_ = true;
  }
  state.lines_ended.unlock_and_notify_all(lock);
}

CfmTerminalWait::~CfmTerminalWait() {
  if (--t_terminal_waits != 0 || t_typed_line == nullptr) return;
  ArrivingPorts& state = ports();
  const std::lock_guard lock(state.mutex);
  for (CfmTypedLine* line = t_typed_line; line != nullptr; line = line->outer_) {
    if (!line->away_) continue;
    line->away_ = false;
    if (state.marks.contains(line->view_)) {
      line->refused_ = true;
      line->cut_ = true;
    } else {
      ++state.running[line->view_];
    }
  }
}

CfmLineCut cfm_typed_line_cut() {
  CfmLineCut answer = CfmLineCut::kRuns;
  for (CfmTypedLine* line = t_typed_line; line != nullptr; line = line->outer_) {
    if (!line->cut_) continue;
    if (!line->cut_told_) {
      line->cut_told_ = true;
      return CfmLineCut::kJustCut;
    }
    answer = CfmLineCut::kCut;
  }
  return answer;
}

void cfm_wait_for_cutting_arrivals() {
  ArrivingPorts& state = ports();
  std::unique_lock lock(state.mutex);
  wait_until(lock, state.arrivals_ended, deadline_for(kTypedLineFinishMs), [&] {
    for (const CfmTypedLine* line = t_typed_line; line != nullptr; line = line->outer_) {
      if (line->cut_ && state.marks.contains(line->view_)) return false;
    }
    return true;
  });
}

}  // namespace yrn
