/*
 * Holds the task rows in one static table and, for each thread, a pointer to the row it runs as.
 * Lookups go through find_task; WaitStatus marks the calling thread's row while it waits.
 */
#include "os/task_table.h"

#include "host/immortal.h"

namespace yrn {
namespace {

struct TaskTable {
  TaskTable() {
    for (TaskId id = 1; id <= kMaxTasks; ++id) rows[id - 1].id = id;
  }

  std::array<TCB, kMaxTasks> rows;
};
Immortal<TaskTable> table;

thread_local constinit TCB* own_row = nullptr;

}  // namespace

std::span<TCB> task_rows() { return table->rows; }

TCB* current_task() { return own_row; }

void set_current_task(TCB* task) { own_row = task; }

TCB* find_task(TaskId id) {
  if (id > kMaxTasks) return nullptr;
  // kSelf is answered from the thread's own pointer and so never reaches the index, where it would
  // not name a row.
  TCB* task = id == kSelf ? own_row : &table->rows[id - 1];
  return task && task->in_use ? task : nullptr;
}

TaskLookup look_up_task(TaskId id, CallSite where) {
  constexpr uint16_t kReportNoTask = 0x8010;
  if (TCB* task = find_task(id)) return {task, VOS_OK};
  if (id == kSelf) return {nullptr, raise_error(kTaskCallerIsNoTask, kReportNoTask, where)};
  return {nullptr, raise_error(kTaskBadArgument, Severity::kMisuse, where)};
}

WaitStatus::WaitStatus(uint32_t bits, ObjectField field, uint32_t object)
    : task_(own_row), bits_(bits), field_(field) {
  if (!task_) return;
  if (field_) task_->*field_ = object;
  task_->status |= bits_;
}

WaitStatus::~WaitStatus() {
  if (!task_) return;
  // The reverse of the constructor's order: while the bits are set, the field already names the
  // object.
  task_->status &= ~bits_;
  if (field_) task_->*field_ = kVosInvalid;
}

}  // namespace yrn
