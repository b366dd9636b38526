#include "os/kernel/tick_task.h"

#include <chrono>

#include "base/scope_exit.h"
#include "os/config.h"
#include "os/dispatcher.h"
#include "os/event.h"
#include "os/global_section.h"
#include "os/kernel/service_tasks.h"
#include "os/modules/proceed_lock.h"
#include "os/tick_counters.h"
#include "os/ticks.h"

namespace yrn {
namespace {

constexpr uint32_t kTickModule = 0x20000900;
constexpr uint16_t kReportWaitFailed = 0x8101;
constexpr uint16_t kReportNoTask = 0x8102;

void set_tick_task(TaskId task) {
  const GlobalSection section;
  tick_counters.task = task;
}

void handle_ticks(TaskId task) {
  {
    const ProceedLock lock;
    TIMER_TickHandler();
  }
  tick_hooks.handled(task);
}

}  // namespace

void TIMER_TickSourceTask() {
  ZEP_AdjustRunningThreads(+1);
  const ScopeExit leave([] { ZEP_AdjustRunningThreads(-1); });
  const auto tick = std::chrono::microseconds(1'000'000 / vos_config().ticks_per_second);
  while (sleep_unless_exiting(tick)) TIMER_TickStep();

  const GlobalSection section;
  if (tick_counters.task != kNoTask) VOS_EventWrite(tick_counters.task, kEventExit);
}

void TIMER_TickTask() {
  const TaskId self = VOS_GetCurrentTaskID();
  if (self == kNoTask) return VOS_ReportError(kTickModule, kReportNoTask);
  TSK_JoinDispatcher(self, true);
  ZEP_AdjustRunningThreads(+1);
  set_tick_task(self);
  const ScopeExit leave([] {
    set_tick_task(kNoTask);
    ZEP_AdjustRunningThreads(-1);
  });

  while (!VOS_IsExiting()) {
    uint32_t events = 0;
    if (VOS_EventRead(kEveryEvent, kEventAny, kWaitForever, events) != VOS_OK) {
      VOS_ReportError(kTickModule, kReportWaitFailed);
    } else if (events == kEventTimer) {
      handle_ticks(self);
    }
  }
}

}  // namespace yrn
