// Wait queues: the tasks that are blocked on one semaphore or one side of a queue, linked through
// their control blocks. They serve the displays only; the blocking is done elsewhere.
//
// Their users go through a table of operations that is empty until VOS_WaitQueueInit fills it.
// Start-up does not, so the queues stay empty.

#pragma once

#include <mutex>

#include "base/slot.h"
#include "os/task_table.h"

namespace yrn {

struct WaitQueueHead {
  TCB* first = nullptr;
  TCB* last = nullptr;
};

// Guards every wait queue, and the semaphore table. It may be taken inside the global section.
std::mutex& wait_queue_lock();

struct WaitQueueOperations {
  Slot<void(WaitQueueHead&)> init;
  // Moves a task of a priority-ordered queue to the place that its priority now gives it.
  Slot<void(TCB&)> resort;
  Slot<void(const WaitQueueHead&)> show_tcb_list;
  Slot<void(const WaitQueueHead&)> show_list;
  Slot<void(WaitQueueHead&, TCB&)> append;
  // Highest current priority first.
  Slot<void(WaitQueueHead&, TCB&)> insert_by_priority;
  Slot<void(WaitQueueHead&, TCB&)> insert_head;
  // Leaves the queue unchanged if the task is not on it.
  Slot<void(WaitQueueHead&, TCB&)> remove;
  // Null for an empty queue.
  Slot<TCB*(WaitQueueHead&)> take_first;
};
const WaitQueueOperations& wait_queue_operations();

void VOS_WaitQueueInit();
void reset_wait_queue_operations();

}  // namespace yrn
