#include "os/modules/registry.h"

#include <algorithm>
#include <utility>

#include "os/dispatcher.h"
#include "os/modules/records.h"

namespace yrn {
namespace {

struct Registry {
  std::array<PidRecord, kPidCount> modules;
  std::array<FidRecord, kFidCount> groups;
};
constinit Registry registry;

// Its modules would each have a task of their own, and nothing gives them one.
constexpr Fid kSdlFid = 1;

bool is_task_index(uint32_t index) { return index < kModulePriorities.size(); }
bool is_message_task_index(uint32_t index) { return index < kModulePriorities.size() - 1; }

uint32_t bad_argument(CallSite where = CallSite::here()) {
  return raise_error(kModuleBadArgument, Severity::kMisuse, where);
}

uint32_t fail(uint32_t error, CallSite where = CallSite::here()) {
  return raise_error(error, Severity::kFailure, where);
}

uint32_t change_priority(GroupTask& task, uint32_t index, CallSite where = CallSite::here()) {
  if (!task.exists()) return fail(kModuleNoTask, where);
  if (tskSetPrio(task.id, kModulePriorities[index]) != VOS_OK) {
    return fail(kModulePriorityNotSet, where);
  }
  task.priority_index = index;
  return VOS_OK;
}

// The last thing that a call does, since the task may be the caller.
uint32_t delete_task(TaskId task, CallSite where = CallSite::here()) {
  return VOS_T_Delete(task) == VOS_OK ? VOS_OK : fail(kModuleTaskNotDeleted, where);
}

uint32_t set_pid_enabled(Pid pid, bool enabled, CallSite where = CallSite::here()) {
  const GlobalSection section;
  PidRecord* module = pid_record(pid);
  if (!module) return bad_argument(where);
  if (!module->registered) return fail(kModuleWrongState, where);
  module->enabled = enabled;
  return VOS_OK;
}

uint32_t set_fid_enabled(Fid fid, bool enabled, CallSite where = CallSite::here()) {
  const GlobalSection section;
  FidRecord* group = fid_record(fid);
  if (!group) return bad_argument(where);
  group->enabled = enabled;

  // A caller that is among them suspends itself last.
  const auto change = enabled ? VOS_T_Resume : VOS_T_Suspend;
  bool includes_caller = false;
  for (const SelfTask& task : group->self_tasks) {
    if (!task.exists()) continue;
    if (task.id == VOS_GetCurrentTaskID()) {
      includes_caller = true;
    } else {
      change(task.id);
    }
  }
  if (includes_caller) change(kSelf);
  return VOS_OK;
}

bool has_registered_module(Fid fid) {
  for (Pid pid = 0; pid < kPidCount; ++pid) {
    if (kFidOfPid[pid] == fid && registry.modules[pid].registered) return true;
  }
  return false;
}

bool give_back(std::optional<SysQueueId>& queue) {
  if (queue && !free_sys_queue(*queue)) return false;
  queue.reset();
  return true;
}

uint32_t find_self_task_slot(Fid fid, TaskEntry function, uint32_t index,
                             CallSite where = CallSite::here()) {
  const FidRecord* group = fid_record(fid);
  if (!group || !function || !is_task_index(index)) {
    bad_argument(where);
    return kNoSelfTaskSlot;
  }
  for (uint32_t slot = 0; slot < kSelfTaskSlots; ++slot) {
    if (!group->self_tasks[slot].function) return slot;
  }
  fail(kModuleNoFreeSlot, where);
  return kNoSelfTaskSlot;
}

}  // namespace

PidRecord* pid_record(Pid pid) { return pid < kPidCount ? &registry.modules[pid] : nullptr; }

FidRecord* fid_record(Fid fid) { return fid < kFidCount ? &registry.groups[fid] : nullptr; }

uint32_t VOS_RegisterPIDInfo(Pid pid, InitFunction init, MessageFunction message_function) {
  const GlobalSection section;
  PidRecord* module = pid_record(pid);
  if (!module || (!init && !message_function)) return bad_argument();
  if (module->registered) return fail(kModuleWrongState);
  *module = {true, true, init, message_function, module->cpu_used};
  return VOS_OK;
}

uint32_t VOS_ModifyPIDInfo(Pid pid, MessageFunction message_function) {
  const GlobalSection section;
  PidRecord* module = pid_record(pid);
  if (!module || !message_function) return bad_argument();
  if (!module->registered) return fail(kModuleWrongState);
  module->message_function = message_function;
  return VOS_OK;
}

uint32_t VOS_DeletePIDInfo(Pid pid) {
  const GlobalSection section;
  PidRecord* module = pid_record(pid);
  if (!module) return bad_argument();
  if (!module->registered) return fail(kModuleNothingToDelete);
  *module = {.cpu_used = module->cpu_used};
  if (has_registered_module(kFidOfPid[pid])) return VOS_OK;

  FidRecord& group = registry.groups[kFidOfPid[pid]];
  if (!group.message_task.exists()) return fail(kModuleTaskNotDeleted);
  const bool queues_given_back = give_back(group.normal_queue) && give_back(group.first_queue);
  if (const uint32_t error = delete_task(std::exchange(group.message_task, {}).id)) return error;
  return queues_given_back ? VOS_OK : fail(kModuleQueueNotEmpty);
}

uint32_t VOS_EnablePID(Pid pid) { return set_pid_enabled(pid, true); }

uint32_t VOS_DisablePID(Pid pid) { return set_pid_enabled(pid, false); }

uint32_t VOS_RegisterMsgTaskPrio(Fid fid, uint32_t index) {
  const GlobalSection section;
  FidRecord* group = fid_record(fid);
  if (!group || !is_message_task_index(index)) return bad_argument();
  group->message_task.priority_index = index;
  return VOS_OK;
}

uint32_t VOS_ModifyMsgTaskPrio(Fid fid, uint32_t index) {
  const GlobalSection section;
  FidRecord* group = fid_record(fid);
  if (!group || !is_message_task_index(index)) return bad_argument();
  return change_priority(group->message_task, index);
}

uint32_t VOS_RegisterEventFunction(Fid fid, EventFunction function) {
  const GlobalSection section;
  FidRecord* group = fid_record(fid);
  if (!group || !function) return bad_argument();
  if (group->event_function) return fail(kModuleWrongState);
  group->event_function = function;
  return VOS_OK;
}

uint32_t VOS_RegisterEventTaskPrio(Fid fid, uint32_t index) {
  const GlobalSection section;
  FidRecord* group = fid_record(fid);
  if (!group || !is_task_index(index)) return bad_argument();
  if (!group->event_function) return fail(kModuleWrongState);
  group->event_task.priority_index = index;
  return VOS_OK;
}

uint32_t VOS_ModifyEventFunction(Fid fid, EventFunction function) {
  const GlobalSection section;
  FidRecord* group = fid_record(fid);
  if (!group || !function) return bad_argument();
  // The lowest priority does not count as known here.
  const uint32_t index = group->event_task.priority_index.value_or(0);
  if (!group->event_task.exists() && index > 0 && !create_event_task(fid, index)) {
    return fail(kModuleTaskNotCreated);
  }
  group->event_function = function;
  return VOS_OK;
}

uint32_t VOS_ModifyEventTaskPrio(Fid fid, uint32_t index) {
  const GlobalSection section;
  FidRecord* group = fid_record(fid);
  if (!group || !is_task_index(index)) return bad_argument();
  if (group->event_task.exists()) return change_priority(group->event_task, index);
  if (group->event_function && !create_event_task(fid, index)) return fail(kModuleTaskNotCreated);
  group->event_task.priority_index = index;
  return VOS_OK;
}

uint32_t VOS_DeleteEventFunction(Fid fid) {
  const GlobalSection section;
  FidRecord* group = fid_record(fid);
  if (!group) return bad_argument();
  if (!std::exchange(group->event_function, nullptr)) return fail(kModuleNothingToDelete);
  if (!group->event_task.exists()) return fail(kModuleNoTask);
  return delete_task(std::exchange(group->event_task, {}).id);
}

uint32_t VOS_RegisterSelfTask(Fid fid, TaskEntry function, uint32_t index) {
  const GlobalSection section;
  const uint32_t slot = find_self_task_slot(fid, function, index);
  if (slot != kNoSelfTaskSlot) registry.groups[fid].self_tasks[slot] = {{index}, function};
  return slot;
}

uint32_t VOS_RegisterAndCreateSelfTask(Fid fid, TaskEntry function, uint32_t index) {
  const GlobalSection section;
  const uint32_t slot = find_self_task_slot(fid, function, index);
  if (slot == kNoSelfTaskSlot || create_self_task(fid, slot, function, index)) return slot;
  fail(kModuleTaskNotCreated);
  return kNoSelfTaskSlot;
}

uint32_t VOS_ModifySelfTaskPrio(Fid fid, uint32_t slot, uint32_t index) {
  const GlobalSection section;
  FidRecord* group = fid_record(fid);
  if (!group || slot >= kSelfTaskSlots || !is_task_index(index)) return bad_argument();
  return change_priority(group->self_tasks[slot], index);
}

uint32_t VOS_DeleteSelfTask(Fid fid, uint32_t slot) {
  const GlobalSection section;
  FidRecord* group = fid_record(fid);
  if (!group || slot >= kSelfTaskSlots) return bad_argument();
  if (!group->self_tasks[slot].exists()) return fail(kModuleNoTask);
  return delete_task(std::exchange(group->self_tasks[slot], {}).id);
}

uint32_t VOS_EnableFID(Fid fid) { return set_fid_enabled(fid, true); }

uint32_t VOS_DisableFID(Fid fid) { return set_fid_enabled(fid, false); }

uint32_t Module_DeleteTaskFromFIDTable(TaskId task) {
  const GlobalSection section;
  if (!TSK_CheckTaskID(task)) return fail(kModuleNoTask);
  for (FidRecord& group : registry.groups) {
    if (group.message_task.id == task) group.message_task = {};
    if (group.event_task.id != task) continue;
    group.event_task = {};
    group.event_function = nullptr;
  }
  forget_module_task(task);
  return VOS_OK;
}

void forget_module_task(TaskId task) {
  const GlobalSection section;
  for (FidRecord& group : registry.groups) {
    if (group.message_task.id == task) group.message_task.id = kNoTask;
    if (group.event_task.id == task) group.event_task.id = kNoTask;
    for (SelfTask& self_task : group.self_tasks) {
      if (self_task.id == task) self_task = {};
    }
  }
}

Fid Module_GetFIDOfTask(TaskId task) {
  const GlobalSection section;
  for (Fid fid = 0; task != kNoTask && fid < kFidCount; ++fid) {
    const FidRecord& group = registry.groups[fid];
    if (group.message_task.id == task || group.event_task.id == task ||
        std::ranges::count(group.self_tasks, task, &SelfTask::id) > 0) {
      return fid;
    }
  }
  return kNoFid;
}

TaskId Module_GetMsgTaskOfPID(Pid pid) {
  if (pid >= kPidCount || kFidOfPid[pid] == kSdlFid) return kNoTask;
  return copy_of(registry.groups[kFidOfPid[pid]].message_task).id;
}

TaskId Module_GetEventTaskOfFID(Fid fid) {
  return fid < kFidCount ? copy_of(registry.groups[fid].event_task).id : kNoTask;
}

}  // namespace yrn
