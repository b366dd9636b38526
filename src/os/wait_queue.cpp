/*
 * Keeps lists of waiting tasks, chained through the tasks' own next_waiter fields, so linking
 * allocates nothing and a task can be on only one list at a time. Insertions end in link_after and
 * removals in WaitQ_Remove, which keep the ends of the list and the task's wait_queue pointer in
 * step. Other code reaches these functions through a table of slots; VOS_WaitQueueInit switches
 * from the empty table to the filled one. The list functions take no lock themselves, so callers
 * hold wait_queue_lock().
 */
#include "os/wait_queue.h"

#include "host/immortal.h"
#include "os/print.h"

namespace yrn {
namespace {

void WaitQ_Init(WaitQueueHead& queue) { queue = {}; }

// A null predecessor means the front.
void link_after(WaitQueueHead& queue, TCB* predecessor, TCB& task) {
  // Refers to the pointer to be changed, either in the predecessor or in the head, so both cases
  // share the lines below.
  TCB*& link = predecessor ? predecessor->next_waiter : queue.first;
  task.next_waiter = link;
  task.wait_queue = &queue;
  link = &task;
  if (!task.next_waiter) queue.last = &task;
}

void WaitQ_Append(WaitQueueHead& queue, TCB& task) { link_after(queue, queue.last, task); }

void WaitQ_InsertHead(WaitQueueHead& queue, TCB& task) { link_after(queue, nullptr, task); }

// Among equals, a task goes last at the end of the queue but first inside it.
void WaitQ_InsertByPriority(WaitQueueHead& queue, TCB& task) {
  // With 9, 5, 5, 2 waiting, a new 5 goes right after the 9, while a new 2 goes behind the old 2.
  const uint32_t priority = task.current_priority;
  if (!queue.first || priority > queue.first->current_priority) {
    return WaitQ_InsertHead(queue, task);
  }
  if (priority <= queue.last->current_priority) return WaitQ_Append(queue, task);
  TCB* predecessor = queue.first;
  // Needs no null test: the last task's priority is lower than the new one's, so the loop stops
  // there at the latest.
  while (predecessor->next_waiter->current_priority > priority) {
    predecessor = predecessor->next_waiter;
  }
  link_after(queue, predecessor, task);
}

void WaitQ_Remove(WaitQueueHead& queue, TCB& task) {
  // Also ensures that the search below meets the task before the end of the list.
  if (task.wait_queue != &queue) return;
  TCB* predecessor = nullptr;
  for (TCB* other = queue.first; other != &task; other = other->next_waiter) predecessor = other;
  (predecessor ? predecessor->next_waiter : queue.first) = task.next_waiter;
  if (queue.last == &task) queue.last = predecessor;
  task.next_waiter = nullptr;
  task.wait_queue = nullptr;
}

TCB* WaitQ_TakeFirst(WaitQueueHead& queue) {
  TCB* task = queue.first;
  if (task) WaitQ_Remove(queue, *task);
  return task;
}

void WaitQ_Resort(TCB& task) {
  // Kept in a local because WaitQ_Remove clears the task's pointer.
  WaitQueueHead* queue = task.wait_queue;
  if (!queue || !(task.status & kTaskWaitsByPriority)) return;
  WaitQ_Remove(*queue, task);
  WaitQ_InsertByPriority(*queue, task);
}

void WaitQ_ShowTcbList(const WaitQueueHead& queue) {
  vos_printf("\r\nTCBWaitQueueList__BEGIN__\r\n");
  for (const TCB* task = queue.first; task; task = task->next_waiter) {
    vos_printf("%s,ID:%x,Pri:%d\t ", task->name.c_str(), static_cast<uint32_t>(task->handle),
               task->current_priority);
  }
  vos_printf("__END__\r\n");
}

void WaitQ_ShowList(const WaitQueueHead& queue) {
  vos_printf("\r\n__BEGIN__\t");
  for (const TCB* task = queue.first; task; task = task->next_waiter) {
    vos_printf("%s\t ", task->name.c_str());
  }
  vos_printf("__END__\r\n");
}

constinit const WaitQueueOperations kNoOperations;
constinit const WaitQueueOperations kListOperations{
    .init = Slot<void(WaitQueueHead&)>(WaitQ_Init),
    .resort = Slot<void(TCB&)>(WaitQ_Resort),
    .show_tcb_list = Slot<void(const WaitQueueHead&)>(WaitQ_ShowTcbList),
    .show_list = Slot<void(const WaitQueueHead&)>(WaitQ_ShowList),
    .append = Slot<void(WaitQueueHead&, TCB&)>(WaitQ_Append),
    .insert_by_priority = Slot<void(WaitQueueHead&, TCB&)>(WaitQ_InsertByPriority),
    .insert_head = Slot<void(WaitQueueHead&, TCB&)>(WaitQ_InsertHead),
    .remove = Slot<void(WaitQueueHead&, TCB&)>(WaitQ_Remove),
    .take_first = Slot<TCB*(WaitQueueHead&)>(WaitQ_TakeFirst),
};

struct WaitQueues {
  std::mutex lock;
  std::atomic<const WaitQueueOperations*> operations{&kNoOperations};
};
Immortal<WaitQueues> state;

}  // namespace

std::mutex& wait_queue_lock() { return state->lock; }

// Refers to one of two constant tables, so it stays valid after a switch. wait_among keeps it
// through its wait and thus removes with the table it inserted with.
const WaitQueueOperations& wait_queue_operations() { return *state->operations; }

void VOS_WaitQueueInit() { state->operations = &kListOperations; }

void reset_wait_queue_operations() { state->operations = &kNoOperations; }

}  // namespace yrn
