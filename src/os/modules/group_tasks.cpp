// The start of the function groups, which runs in ROOT, and the bodies of their tasks.

#include <string>

#include "base/bytes.h"
#include "base/format.h"
#include "base/scope_exit.h"
#include "os/cpu_ticks.h"
#include "os/dispatcher.h"
#include "os/environment.h"
#include "os/event.h"
#include "os/modules/proceed_lock.h"
#include "os/modules/records.h"
#include "os/root_task.h"
#include "os/task_table.h"

namespace yrn {
namespace {

struct GroupDefinition {
  const char* name;
  InitFunction init = nullptr;
  uint32_t start_phase = 0;
};
constexpr std::array<GroupDefinition, kFidCount> kGroups{{
    {"VOS_SYS"},
    {"VOS_SDL"},
    {"VOS_IPC"},
    {"VOS_MON"},
    {"VOS_CLI"},
    {"VOS_PATCH"},
    {"VOS_INSPECT"},
    {"VOS_TESTFID"},
    {"VOS_RESERVE1"},
    {"VOS_RESERVE2"},
    {"VOS_RESERVE3"},
}};

constexpr uint32_t kInitSteps = 12;

// The tasks and the start have no caller to give an error to, so they only report.
enum class Report : uint16_t {
  kStrayWakeUp = 13,
  kNoMessageFunction = 15,
  kNoEventFunction = 20,
  kGroupInitFailed = 25,
  kModuleInitFailed = 26,
  kWrongReceiver = 0x400E,
  kMessageNotFreed = 0x4010,
  kEventsNotRead = 0x4013,
};

void report(Report code) {
  constexpr uint32_t kRegistryModule = 0x20001400;
  VOS_ReportError(kRegistryModule, static_cast<uint16_t>(code));
}

void set_current_pid(Pid pid) {
  const GlobalSection section;
  current_task()->current_pid = pid;
}

// A message of the timer module whose first word is 0 is dropped, unless a hook wants it.
bool is_wanted(VOS_MSG_HEAD_S& message) {
  if (message.sender_pid != kTimerPid || load<uint32_t>(message.data()) != 0) return true;
  return message_hooks.deliver_empty_timer_message(message);
}

void deliver(Pid pid, const PidRecord& module, VOS_MSG_HEAD_S& message) {
  set_current_pid(pid);
  const ScopeExit leave_module([] { set_current_pid(kVosInvalid); });
  if (!is_wanted(message)) return;

  message_hooks.before_delivery(message);
  const uint64_t start = OSAL_GetCpuTick();
  if (module.enabled) module.message_function(message);
  {
    const GlobalSection section;
    pid_record(pid)->cpu_used += OSAL_GetCpuTick() - start;
  }
  message_hooks.after_delivery();
}

void Module_DispatchMsg(Fid fid, VOS_MSG_HEAD_S& message) {
  // Also when the task is deleted meanwhile.
  const ScopeExit finish([&] {
    if (release_received_message(message) != VOS_OK) report(Report::kMessageNotFreed);
    message_hooks.message_end(VOS_GetCurrentTaskID());
  });
  const ProceedLock lock;
  const Pid pid = message.receiver_pid;
  if (pid >= kPidCount || kFidOfPid[pid] != fid) return report(Report::kWrongReceiver);
  const PidRecord module = copy_of(*pid_record(pid));
  if (!module.message_function) return report(Report::kNoMessageFunction);
  if (copy_of(fid_record(fid)->enabled)) deliver(pid, module, message);
}

void Module_MsgTaskEntry(uintptr_t group, uintptr_t, uintptr_t, uintptr_t) {
  const auto fid = static_cast<Fid>(group);
  TSK_JoinDispatcher(kSelf, true);
  for (;;) {
    uint32_t events = 0;
    VOS_EventRead(kEveryEvent, kEventAny, kWaitForever, events);
    if (!(events & kEventMessageSent)) {
      report(Report::kStrayWakeUp);
      continue;
    }
    while (VOS_MSG_HEAD_S* message = VOS_GetMsg(fid)) {
      message_hooks.before_dispatch(*message);
      Module_DispatchMsg(fid, *message);
    }
  }
}

void Module_EventTaskEntry(uintptr_t fid, uintptr_t, uintptr_t, uintptr_t) {
  TSK_JoinDispatcher(kSelf, true);
  for (;;) {
    uint32_t events = 0;
    if (VOS_EventRead(kEveryEvent, kEventAny, kWaitForever, events) != VOS_OK) {
      report(Report::kEventsNotRead);
      continue;
    }
    const FidRecord group = copy_of(*fid_record(static_cast<Fid>(fid)));
    if (!group.enabled) return;
    if (!group.event_function) {
      report(Report::kNoEventFunction);
      continue;
    }
    const ProceedLock lock;
    group.event_function(events);
    message_hooks.after_delivery();
  }
}

// The caller holds the global section, so the task finds its record complete.
bool create_group_task(Fid fid, const std::string& name, TaskEntry entry, uint32_t index,
                       GroupTask& task) {
  TaskId id = kNoTask;
  if (VOS_CreateTaskEx(name.c_str(), kGroups[fid].name, id, entry, kModulePriorities[index], 0,
                       {fid}, kTaskModePreemptive, nullptr) != VOS_OK) {
    return false;
  }
  task = {index, id};
  return true;
}

bool receives_messages(Fid fid) {
  for (Pid pid = 0; pid < kPidCount; ++pid) {
    if (kFidOfPid[pid] == fid && pid_record(pid)->message_function) return true;
  }
  return false;
}

uint32_t create_message_task(Fid fid, uint32_t index) {
  const auto normal_queue = alloc_sys_queue();
  const auto first_queue = alloc_sys_queue();
  ScopeExit give_queues_back([&] {
    if (normal_queue) free_sys_queue(*normal_queue);
    if (first_queue) free_sys_queue(*first_queue);
  });
  if (!normal_queue || !first_queue) return kModuleNoQueue;

  FidRecord& group = *fid_record(fid);
  if (!create_group_task(fid, format_text("T%02XM", fid), Module_MsgTaskEntry, index,
                         group.message_task)) {
    return kModuleTaskNotCreated;
  }
  give_queues_back.dismiss();
  group.normal_queue = normal_queue;
  group.first_queue = first_queue;
  return VOS_OK;
}

uint32_t create_registered_tasks(Fid fid) {
  const FidRecord& group = *fid_record(fid);
  const auto awaits_creation = [](const GroupTask& task) {
    return task.exists() ? std::nullopt : task.priority_index;
  };
  if (const auto index = awaits_creation(group.message_task); index && receives_messages(fid)) {
    if (const uint32_t error = create_message_task(fid, *index)) return error;
  }
  if (const auto index = awaits_creation(group.event_task); index && group.event_function) {
    if (!create_event_task(fid, *index)) return kModuleTaskNotCreated;
  }
  for (uint32_t slot = 0; slot < kSelfTaskSlots; ++slot) {
    const SelfTask& task = group.self_tasks[slot];
    const auto index = awaits_creation(task);
    if (index && !create_self_task(fid, slot, task.function, *index)) return kModuleTaskNotCreated;
  }
  return VOS_OK;
}

void run_init_step(InitFunction init, uint32_t step, Report failure) {
  if (!init || init(step) == VOS_OK) return;
  report(failure);
  VOS_FatalExit();
}

void Module_InitFID(Fid fid, uint32_t step) {
  run_init_step(kGroups[fid].init, step, Report::kGroupInitFailed);
}

void Module_InitPIDs(Fid fid, uint32_t step) {
  for (Pid pid = 0; pid < kPidCount; ++pid) {
    if (kFidOfPid[pid] != fid) continue;
    run_init_step(copy_of(*pid_record(pid)).init, step, Report::kModuleInitFailed);
  }
}

void start_groups_of(uint32_t phase) {
  const auto for_each_group = [&](const auto& action) {
    for (Fid fid = 0; fid < kFidCount; ++fid) {
      if (kGroups[fid].start_phase == phase) action(fid);
    }
  };
  set_started(false);
  for (const auto init : {Module_InitFID, Module_InitPIDs}) {
    for (uint32_t step = 0; step < kInitSteps; ++step) {
      for_each_group([&](Fid fid) { init(fid, step); });
    }
  }
  for_each_group(Module_CreateFIDTasks);
  set_started(true);
}

}  // namespace

bool create_event_task(Fid fid, uint32_t index) {
  return create_group_task(fid, format_text("T%02XE", fid), Module_EventTaskEntry, index,
                           fid_record(fid)->event_task);
}

bool create_self_task(Fid fid, uint32_t slot, TaskEntry function, uint32_t index) {
  SelfTask& task = fid_record(fid)->self_tasks[slot];
  if (!create_group_task(fid, format_text("S%02X%X", fid, slot), function, index, task)) {
    return false;
  }
  task.function = function;
  return true;
}

uint32_t Module_CreateFIDTasks(Fid fid) {
  if (fid >= kFidCount) return raise_error(kModuleBadArgument, Severity::kMisuse);
  const GlobalSection section;
  const uint32_t error = create_registered_tasks(fid);
  return error == VOS_OK ? VOS_OK : raise_error(error, Severity::kFailure);
}

void Module_RootTaskEntry() { run_start_phases(start_groups_of); }

}  // namespace yrn
