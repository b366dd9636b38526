// What the registry keeps about each module and group. The global section guards the records.

#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "os/global_section.h"
#include "os/modules/registry.h"
#include "os/modules/system_queues.h"

namespace yrn {

struct PidRecord {
  bool registered = false;
  bool enabled = false;
  InitFunction init = nullptr;
  MessageFunction message_function = nullptr;
  uint64_t cpu_used = 0;
};

struct GroupTask {
  std::optional<uint32_t> priority_index;
  TaskId id = kNoTask;

  bool exists() const { return id != kNoTask; }
};

struct SelfTask : GroupTask {
  TaskEntry function = nullptr;
};

struct FidRecord {
  bool enabled = true;
  GroupTask message_task;
  std::optional<SysQueueId> normal_queue;
  std::optional<SysQueueId> first_queue;
  EventFunction event_function = nullptr;
  GroupTask event_task;
  std::array<SelfTask, kSelfTaskSlots> self_tasks;
};

// Null for a number out of range.
PidRecord* pid_record(Pid pid);
FidRecord* fid_record(Fid fid);

template <typename Record>
Record copy_of(const Record& record) {
  const GlobalSection section;
  return record;
}

// Each creates a task at the priority of `index`, and stores id and index. False if it could not.
bool create_event_task(Fid fid, uint32_t index);
bool create_self_task(Fid fid, uint32_t slot, TaskEntry function, uint32_t index);

}  // namespace yrn
