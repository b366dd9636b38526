// The CPU time of modules and groups.

#include <algorithm>
#include <utility>

#include "os/cpu_ticks.h"
#include "os/modules/records.h"
#include "os/print.h"

namespace yrn {
namespace {

// What a display counts from.
struct Baseline {
  uint64_t since_start = 0;
  std::array<uint64_t, std::max(kPidCount, kFidCount)> ticks{};
};

struct Subject {
  uint32_t count;
  uint32_t (*total_ticks)(uint32_t number, uint64_t& ticks);
  const char* line;
};
constexpr Subject kModules{kPidCount, VOS_GetPIDTotalCpuTick, "PID:%d\t,%d%%\n"};
constexpr Subject kGroups{kFidCount, VOS_GetFIDTotalCpuTick, "FID:%d \t,%d%%\n"};

uint32_t high_word(uint64_t value) { return static_cast<uint32_t>(value >> 32); }

// Prints the growth since the baseline, and moves that up to now.
void print_shares(const Subject& subject, const char* total_label, Baseline& baseline) {
  const GlobalSection section;
  const uint64_t now = VOS_GetCpuTickSinceStart();
  const uint64_t elapsed = now - std::exchange(baseline.since_start, now);
  uint64_t sum = 0;
  for (uint32_t number = 0; number < subject.count; ++number) {
    uint64_t total = 0;
    subject.total_ticks(number, total);
    // A group's total falls when one of its tasks ends.
    const uint64_t growth = total - std::min(total, std::exchange(baseline.ticks[number], total));
    sum += growth;
    const uint32_t share = cpu_tick_share(growth, elapsed);
    if (share != 0) vos_printf(subject.line, number, share);
  }
  vos_printf("%s:%08lx%08lx\tSYStem:%08lx%08lx\n", total_label, high_word(sum),
             static_cast<uint32_t>(sum), high_word(elapsed), static_cast<uint32_t>(elapsed));
}

}  // namespace

uint32_t VOS_GetPIDTotalCpuTick(Pid pid, uint64_t& ticks) {
  const PidRecord* module = pid_record(pid);
  if (!module) return raise_error(kModuleBadArgument, Severity::kMisuse);
  ticks = copy_of(module->cpu_used);
  return VOS_OK;
}

uint32_t VOS_GetFIDTotalCpuTick(Fid fid, uint64_t& ticks) {
  const GlobalSection section;
  const FidRecord* group = fid_record(fid);
  if (!group) return raise_error(kModuleBadArgument, Severity::kMisuse);
  ticks = 0;
  const auto add = [&](const GroupTask& task) {
    uint64_t used = 0;
    if (task.exists()) VOS_GetTaskTotalCpuTick(task.id, used);
    ticks += used;
  };
  add(group->message_task);
  add(group->event_task);
  std::ranges::for_each(group->self_tasks, add);
  return VOS_OK;
}

void Module_ShowPIDCpuUsage() {
  Baseline start;
  print_shares(kModules, "PIDTotal", start);
}

void Module_ShowFIDCpuUsage() {
  Baseline start;
  print_shares(kGroups, "FIDTotal", start);
}

void Module_ShowPIDCpuRuntime() {
  static constinit Baseline previous_call;
  print_shares(kModules, "PIDRuntime", previous_call);
}

void Module_ShowFIDCpuRuntime() {
  static constinit Baseline previous_call;
  print_shares(kGroups, "FIDRuntime", previous_call);
}

}  // namespace yrn
