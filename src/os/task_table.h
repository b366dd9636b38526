// The task control blocks, for the modules of the OS layer. The global section guards a row, apart
// from its atomic fields and its event object. The table is static, so a row can always be read.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "host/parker.h"
#include "host/thread.h"
#include "os/event_word.h"
#include "os/object_name.h"
#include "os/task.h"

namespace yrn {

struct TCB;
struct WaitQueueHead;

// What another thread has asked of a task.
enum class TaskRequest : uint8_t { kNone, kRestart, kDelete };

// The part of a row that starts afresh with each task.
struct TaskRecord {
  static constexpr size_t kMaxLongName = 50;
  static constexpr uint32_t kBasePriority = 97;

  ObjectName name;
  std::array<char, kMaxLongName + 1> long_name{};
  uint32_t current_pid = kVosInvalid;  // whose message function the task is running
  bool in_dispatcher = false;
  TaskEntry entry = nullptr;
  TaskExitFunction exit_function = nullptr;
  TaskArguments arguments{};
  uint32_t base_priority = kBasePriority;
  uint32_t run_priority = 0;  // orders the dispatcher list
  uint32_t current_priority = 0;
  uint32_t mode = kTaskModePreemptive;
  uint32_t stack_size = 0;
  uintptr_t stack_base = 0;
  std::array<uintptr_t, kTaskRegisterCount> registers{};
  uint32_t deferred_events = 0;  // for the idle loop to deliver

  // In CPU ticks. Only the switch accounting advances the last three.
  uint64_t cpu_stamp = 0;
  uint64_t cpu_used = 0;
  uint64_t cpu_last_run = 0;
  uint64_t cpu_longest_run = 0;
};

struct TCB : TaskRecord {
  TaskId id = 0;
  std::atomic<bool> in_use{false};
  std::atomic<uint32_t> status{0};
  std::atomic<uint32_t> blocked_on_semaphore{kVosInvalid};
  std::atomic<uint32_t> blocked_on_queue{kVosInvalid};
  std::atomic<TaskRequest> request{TaskRequest::kNone};
  OSAL_EVENT_S event;

  // Guarded by whatever guards the wait queue.
  TCB* next_waiter = nullptr;
  WaitQueueHead* wait_queue = nullptr;

  // These outlast `in_use` until the thread has left; only then is the row free.
  uintptr_t handle = kNoThreadHandle;
  ThreadHandle thread{};
  Parker* parker = nullptr;
};

// Rows 1 to kMaxTasks, in use or not.
std::span<TCB> task_rows();

// The calling thread's row, or null if it is no task. Needs no lock.
TCB* current_task();

// The row of a task in use, or null. kSelf names the caller. The task stays in use only while the
// global section is held.
TCB* find_task(TaskId id);

// find_task, raising kTaskBadArgument or kTaskCallerIsNoTask under the caller's name.
struct TaskLookup {
  TCB* task = nullptr;
  uint32_t error = VOS_OK;
};
TaskLookup look_up_task(TaskId id, CallSite where = CallSite::here());

// Shows for a scope, in the calling task's row, what it is waiting for. Does nothing in a thread
// that is no task.
class WaitStatus {
 public:
  using ObjectField = std::atomic<uint32_t> TCB::*;

  [[nodiscard]] explicit WaitStatus(uint32_t bits, ObjectField field = nullptr,
                                    uint32_t object = kVosInvalid);
  WaitStatus(const WaitStatus&) = delete;
  WaitStatus& operator=(const WaitStatus&) = delete;
  ~WaitStatus();

 private:
  TCB* task_;
  uint32_t bits_;
  ObjectField field_;
};

// Makes `task` the calling thread's row; null when the thread leaves it.
void set_current_task(TCB* task);

}  // namespace yrn
