// The semaphore table. The wait-queue lock guards it, and is never held across a wait or a wake-up.

#include "os/semaphore.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "base/scope_exit.h"
#include "host/immortal.h"
#include "os/config.h"
#include "os/object_name.h"
#include "os/osal_semaphore.h"
#include "os/print.h"
#include "os/wait_queue.h"

namespace yrn {
namespace {

// A waiting task is listed in `waiters` but blocks in `semaphore`, which does not look at that
// list.
struct SCB {
  WaitQueueHead waiters;
  // Signed, and negative while tasks wait. It serves the status texts and the display only: takes
  // by other threads do not lower it, so it may drift upwards and wrap.
  uint32_t count = 0;
  OsalSemaphore semaphore;  // null in a free row
  // Any value but kSemaphoreFifoOrder lists the waiters by priority.
  uint32_t order = kSemaphoreFifoOrder;
  ObjectName name;
};
Immortal<std::array<SCB, kSemaphoreRows>> table;

// Needs the wait-queue lock. Id 0 finds nothing, as occupy_free_row starts at row 1.
SCB* find_row(SemaphoreId id) {
  return id < kSemaphoreRows && (*table)[id].semaphore ? &(*table)[id] : nullptr;
}

// Gives the caller a share of the semaphore, so it can block without the lock while the row is
// deleted.
OsalSemaphore semaphore_of(SemaphoreId id) {
  const std::lock_guard lock(wait_queue_lock());
  const SCB* row = find_row(id);
  return row ? row->semaphore : nullptr;
}

// The row may have been freed, and even taken again, since `semaphore` was read from it.
void add_to_count(SemaphoreId id, const OsalSemaphore& semaphore, int32_t delta) {
  const std::lock_guard lock(wait_queue_lock());
  SCB& row = (*table)[id];
  // Comparing the handles keeps a late correction off a row that now holds another semaphore.
  if (row.semaphore == semaphore) row.count += static_cast<uint32_t>(delta);
}

// If the table is full, the row passed by value is destroyed, and its semaphore with it.
std::optional<SemaphoreId> occupy_free_row(SCB row) {
  const std::lock_guard lock(wait_queue_lock());
  for (SemaphoreId id = 1; id < kSemaphoreRows; ++id) {
    if (find_row(id)) continue;
    (*table)[id] = std::move(row);
    return id;
  }
  return std::nullopt;
}

// Books a task's take. If it will have to wait, queues the task and gives its status bits.
uint32_t book_take(SemaphoreId id, const OsalSemaphore& semaphore, TCB& task) {
  constexpr uint32_t kWaits = kTaskBlocked | kTaskTakesSemaphore;
  const std::lock_guard lock(wait_queue_lock());
  SCB& row = (*table)[id];
  // The count is lowered only if the row still holds this semaphore. From 1 it goes to 0 and the
  // task is not queued; from 0 it goes to -1 and the task is.
  if (row.semaphore != semaphore || static_cast<int32_t>(--row.count) >= 0) return 0;
  if (row.order == kSemaphoreFifoOrder) {
    wait_queue_operations().append(row.waiters, task);
    return kWaits;
  }
  wait_queue_operations().insert_by_priority(row.waiters, task);
  return kWaits | kTaskWaitsByPriority;
}

// Books the take, blocks, and settles the books on the way out. The booking is only a forecast;
// OSAL_SmP decides whether the task really waits.
uint32_t take_as_task(SemaphoreId id, const OsalSemaphore& semaphore, TCB& task,
                      uint32_t timeout_ms) {
  const uint32_t status_bits = book_take(id, semaphore, task);
  const WaitStatus status(status_bits, &TCB::blocked_on_semaphore, status_bits ? id : kVosInvalid);
  // Starts as a failure, so leaving the scope before a result is set also undoes the booking.
  uint32_t result = kOsalFailed;
  // Runs after a success too, since VOS_SmV does not take the task off the list. add_to_count
  // locks for itself, so it must come before the lock here.
  const ScopeExit settle([&] {
    if (result != kOsalOk) add_to_count(id, semaphore, 1);
    const std::lock_guard lock(wait_queue_lock());
    // A deletion may have emptied the list already, and the row may have a new owner, so the
    // task's own link is followed and not the row.
    if (task.wait_queue) wait_queue_operations().remove(*task.wait_queue, task);
  });
  result = OSAL_SmP(semaphore, timeout_ms);
  return result;
}

// A copy of a row, to print without the lock.
struct RowView {
  ObjectName name;
  uint32_t count = 0;
  const char* order = "";
  std::vector<std::pair<ObjectName, TaskId>> waiters;
};

std::optional<RowView> view_of(SemaphoreId id) {
  const std::lock_guard lock(wait_queue_lock());
  const SCB* row = find_row(id);
  if (!row) return std::nullopt;
  RowView view{row->name, row->count,
               row->order == kSemaphoreFifoOrder ? "SEMA4 FIFO " : "SEMA4_PRIOR"};
  for (const TCB* task = row->waiters.first; task; task = task->next_waiter) {
    // Copies names and ids instead of pointers, as the list may change once the lock is dropped.
    view.waiters.emplace_back(task->name, task->id);
  }
  return view;
}

constexpr const char* kRule = "\r\n----------------------------------------------------------";
constexpr const char* kHeader = "\r\n\r\nName    Index  Count  Flag";

void print_all_semaphores() {
  vos_printf("\r\nMax Semaphore = %d ", kSemaphoreRows);
  vos_printf("%s%s%s", kRule, kHeader, kRule);
  // Locks for one row at a time, so semaphores may come and go during the printing.
  for (SemaphoreId id = 1; id < kSemaphoreRows; ++id) {
    if (const auto row = view_of(id)) {
      vos_printf("\r\n%s,  %3x ,   %3x,    %s", row->name.c_str(), id, row->count, row->order);
    }
  }
}

void print_one_semaphore(SemaphoreId id, const RowView& row) {
  vos_printf("%s%s", kHeader, kRule);
  vos_printf("\r\n%s,   %3x ,   %3x,    %s", row.name.c_str(), id, row.count, row.order);
  vos_printf("\r\nTasks blocked in this Semaphore : (display From Head to Tail)");
  if (row.waiters.empty()) vos_printf("\r\n    NULL ");
  for (const auto& [name, task] : row.waiters) {
    vos_printf("\r\n      Tas kName : %s  TaskID : %d  ", name.c_str(), task);
  }
}

}  // namespace

uint32_t VOS_SmCreate(const char* name, uint32_t initial_count, uint32_t order, SemaphoreId& id) {
  SCB row{.count = initial_count,
          .order = vos_config().semaphore_priority_order ? order : kSemaphoreFifoOrder,
          .name = ObjectName(name)};
  if (OSAL_SmCreate(initial_count, row.semaphore) != kOsalOk) {
    return raise_error(kSemaphoreNotCreated, Severity::kRefusal);
  }
  const auto free_id = occupy_free_row(std::move(row));
  if (!free_id) {
    vos_printf("\r\nThere is no Free SCB!!");
    return raise_error(kSemaphoreNotCreated, Severity::kRefusal);
  }
  id = *free_id;
  return VOS_OK;
}

uint32_t VOS_SmDelete(SemaphoreId id) {
  OsalSemaphore semaphore;
  {
    // Waiting tasks point to the row's list, so it is emptied before the row is reset. The reset
    // frees the id, and a second deletion finds no row.
    const std::lock_guard lock(wait_queue_lock());
    if (SCB* row = find_row(id)) {
      while (row->waiters.first) wait_queue_operations().take_first(row->waiters);
      semaphore = std::exchange(*row, {}).semaphore;
    }
  }
  if (!semaphore) return raise_error(kSemaphoreBadId, Severity::kFailure);
  // Called without the lock, because the tasks it wakes take that lock to settle.
  OSAL_SmDelete(semaphore);
  return VOS_OK;
}

uint32_t VOS_SmP(SemaphoreId id, uint32_t timeout_ms) {
  const OsalSemaphore semaphore = semaphore_of(id);
  if (!semaphore) return raise_error(kSemaphoreBadId, Severity::kFailure);

  TCB* task = current_task();
  // A thread that is no task is noted as an error, and served all the same.
  if (!task) raise_error(kSemaphoreBadId, Severity::kFailure);
  // A thread without a TCB cannot be listed, so its take goes straight to the inner semaphore and
  // leaves the row's count alone.
  const uint32_t result =
      task ? take_as_task(id, semaphore, *task, timeout_ms) : OSAL_SmP(semaphore, timeout_ms);
  if (result == kOsalOk) return VOS_OK;
  if (result == kOsalTimeout) return record_error(kSemaphoreTimedOut);
  return raise_error(kSemaphoreNotTaken, Severity::kFailure);
}

uint32_t VOS_Sm_AsyP(SemaphoreId id) {
  const OsalSemaphore semaphore = semaphore_of(id);
  if (!semaphore) return raise_error(kSemaphoreBadId, Severity::kFailure);
  if (OSAL_Sm_AsyP(semaphore) != kOsalOk) return record_error(kSemaphoreNotTaken);
  // Lowered only after the take has succeeded, so there is nothing to undo on failure.
  add_to_count(id, semaphore, -1);
  return VOS_OK;
}

uint32_t VOS_SmV(SemaphoreId id) {
  const OsalSemaphore semaphore = semaphore_of(id);
  if (!semaphore) return raise_error(kSemaphoreBadId, Severity::kFailure);
  // Raised before the release, so a task that books right after the release does not find the
  // count too low and queue itself. With one waiter -1 becomes 0; a failed release takes it back.
  add_to_count(id, semaphore, 1);
  if (OSAL_SmV(semaphore) == kOsalOk) return VOS_OK;
  add_to_count(id, semaphore, -1);
  return raise_error(kSemaphoreNotReleased, Severity::kFailure);
}

// On failure, a null name included, `id` is left alone. If two rows share a name, the lowest id
// wins.
uint32_t VOS_GetSmID(const char* name, SemaphoreId& id) {
  const std::lock_guard lock(wait_queue_lock());
  for (SemaphoreId candidate = 1; name && candidate < kSemaphoreRows; ++candidate) {
    const SCB* row = find_row(candidate);
    if (!row || row->name != ObjectName(name)) continue;
    id = candidate;
    return VOS_OK;
  }
  return record_error(kSemaphoreBadId);
}

// Id 0 shows the whole table. A free row only prints a line, while an id beyond the table is
// raised as an error.
void VOS_ShowSema4Info(SemaphoreId id) {
  if (id >= kSemaphoreRows) {
    raise_error(kSemaphoreBadId, Severity::kFailure);
  } else if (id == 0) {
    print_all_semaphores();
  } else if (const auto row = view_of(id)) {
    print_one_semaphore(id, *row);
  } else {
    vos_printf("\r\nInvalid Semaphore ID");
  }
}

}  // namespace yrn
