// The logical-queue table. Creating and deleting take the global section and then the row's lock;
// reading and writing take only the latter.

#include "os/queue.h"

#include <mutex>
#include <optional>
#include <utility>

#include "host/immortal.h"
#include "os/global_section.h"
#include "os/message_ring.h"
#include "os/name_registry.h"
#include "os/print.h"
#include "os/task_table.h"
#include "os/wait.h"

namespace yrn {
namespace {

// The rows and rings lie outside the pool: an application thread may still write to a queue while
// the environment exits and frees the pool.
struct LOGQUE_CB_S {
  // Guarded by the global section.
  ObjectName name;
  TaskId creator = kNoTask;

  // Guards the members below, the ring included.
  std::mutex mutex;
  bool in_use = false;  // written under both locks
  bool blocking = false;
  uint32_t generation = 0;  // tells a waiter that its queue has been deleted
  MessageRing ring;
  Condition message_added;
  Condition slot_freed;
};
// Row 0 is never handed out, so an id indexes its row directly and 0 can mean no queue.
Immortal<std::array<LOGQUE_CB_S, kMaxQueues + 1>> table;

// Needs the global section, so that `in_use` cannot change during the search.
QueueId lowest_free_id() {
  for (QueueId id = 1; id <= kMaxQueues; ++id) {
    if (!(*table)[id].in_use) return id;
  }
  return 0;
}

// Also stores the name in the row, as release needs it there to unregister it.
uint32_t register_name(const char* given, ObjectName& name) {
  if (!given) return VOS_NameGenerate(name) == VOS_OK ? VOS_OK : kLogQueNoNameMade;
  name = ObjectName(given);
  return VOS_NameRegister(name) == VOS_OK ? VOS_OK : kLogQueNameTaken;
}

// The caller holds the global section and has seen the row in use. The new generation and the two
// wake-ups let each waiter see that its queue is gone.
void release(LOGQUE_CB_S& queue) {
  VOS_NameUnregister(queue.name);
  const std::lock_guard lock(queue.mutex);
  queue.in_use = false;
  ++queue.generation;
  queue.ring = {};
  queue.message_added.notify_all();
  queue.slot_freed.notify_all();
}

// Waits while the ring is `stuck`. False if it still is at the time-out, or the queue is gone.
bool wait_while(std::unique_lock<std::mutex>& lock, QueueId id, bool (MessageRing::*stuck)() const,
                Condition& condition, uint32_t status_bit, uint32_t timeout_ms) {
  const LOGQUE_CB_S& queue = (*table)[id];
  // Read under the lock before the wait. If it is 4 here and a deletion makes it 5, the waiter
  // gives up, even if a new queue has the same id by then.
  const uint32_t generation = queue.generation;
  const WaitStatus status(kTaskBlocked | status_bit, &TCB::blocked_on_queue, id);
  // The generation is tested first, so the ring of a later queue is not looked at. A deletion ends
  // the wait as well, and the second comparison tells it from success.
  return wait_until(lock, condition, deadline_for(timeout_ms),
                    [&] { return queue.generation != generation || !(queue.ring.*stuck)(); }) &&
         queue.generation == generation;
}

// The member pointer picks the number to read under the row's lock. On failure `value` is left
// alone.
uint32_t read_ring(QueueId id, uint32_t (MessageRing::*getter)() const, uint32_t& value,
                   CallSite where = CallSite::here()) {
  if (id > kMaxQueues) return record_error(kLogQueBadId, where);
  LOGQUE_CB_S& queue = (*table)[id];
  const std::lock_guard lock(queue.mutex);
  // Id 0 passes the range check and is refused here, since row 0 is never in use.
  if (!queue.in_use) return record_error(kLogQueNotInUse, where);
  value = (queue.ring.*getter)();
  return VOS_OK;
}

}  // namespace

uint32_t VOS_Log_Que_Create(const char* name, uint32_t max_messages, uint32_t max_length,
                            uint32_t flags, QueueId& id) {
  const GlobalSection section;
  const QueueId free_id = lowest_free_id();
  if (free_id == 0) return record_error(kLogQueTableFull);

  LOGQUE_CB_S& queue = (*table)[free_id];
  if (const uint32_t error = register_name(name, queue.name)) return record_error(error);
  // Allocates before the row's lock is taken. A capacity of 0 becomes 100.
  auto ring = MessageRing::create(max_messages ? max_messages : kDefaultQueueCapacity, max_length);
  if (!ring) {
    // Without this the name would stay taken with no queue behind it.
    VOS_NameUnregister(queue.name);
    return record_error(kLogQueNoMemory);
  }
  queue.creator = VOS_GetCurrentTaskID();

  // Readers and writers look at the row under this lock alone, so the flag, the mode and the ring
  // must change together under it.
  const std::lock_guard lock(queue.mutex);
  queue.in_use = true;
  queue.blocking = (flags & kLogQueBlocking) != 0;
  queue.ring = std::move(*ring);
  id = free_id;
  return VOS_OK;
}

uint32_t VOS_Log_Que_Delete(QueueId id) {
  if (id > kMaxQueues) return record_error(kLogQueBadId);
  const GlobalSection section;
  // Needs no row lock, as `in_use` is written only with the global section held too.
  if (!(*table)[id].in_use) return record_error(kLogQueNotInUse);
  release((*table)[id]);
  return VOS_OK;
}

void VOS_Log_Que_DeleteByTask(TaskId creator) {
  const GlobalSection section;
  for (LOGQUE_CB_S& queue : *table) {
    // release takes the row's lock itself, so it must not be held here.
    if (queue.in_use && queue.creator == creator) release(queue);
  }
}

uint32_t VOS_Log_Que_Read(QueueId id, MutableBytes buffer, uint32_t flags, uint32_t timeout_ms,
                          uint32_t& length) {
  if (id > kMaxQueues) return record_error(kLogQueBadId);
  if (buffer.empty()) return record_error(kLogQueBadArgument);
  LOGQUE_CB_S& queue = (*table)[id];
  std::unique_lock lock(queue.mutex);
  if (!queue.in_use) return record_error(kLogQueNotInUse);

  if (!(flags & kLogQueWait)) {
    if (queue.ring.empty()) return record_error(kLogQueEmpty);
  } else if (!queue.blocking) {
    // Refused even when a message is ready.
    return record_error(kLogQueCannotWait);
  } else if (!wait_while(lock, id, &MessageRing::empty, queue.message_added, kTaskReadsQueue,
                         timeout_ms)) {
    return record_error(kLogQueReadTimedOut);
  }

  length = queue.ring.pop_front(buffer);
  // Every waiting writer wakes and tests the ring again; one that finds it full goes on waiting.
  queue.slot_freed.unlock_and_notify_all(lock);
  return VOS_OK;
}

uint32_t VOS_Log_Que_Write(QueueId id, ByteView message, uint32_t flags, uint32_t timeout_ms) {
  if (id > kMaxQueues) return record_error(kLogQueBadId);
  LOGQUE_CB_S& queue = (*table)[id];
  std::unique_lock lock(queue.mutex);
  if (!queue.in_use) return record_error(kLogQueNotInUse);
  // Checked before the wait, so a message that is too long fails at once and not when a slot comes
  // free.
  if (message.size() > queue.ring.max_length()) return record_error(kLogQueBadArgument);

  if (!(flags & kLogQueWait)) {
    if (queue.ring.full()) return record_error(kLogQueFull);
  } else if (!queue.blocking) {
    return record_error(kLogQueCannotWait);
  } else if (!wait_while(lock, id, &MessageRing::full, queue.slot_freed, kTaskWritesQueue,
                         timeout_ms)) {
    return record_error(kLogQueWriteTimedOut);
  }

  if (flags & kLogQueUrgent) {
    // Of two urgent messages, A and then B, B is read first.
    queue.ring.push_front(message);
  } else {
    queue.ring.push_back(message);
  }
  queue.message_added.unlock_and_notify_all(lock);
  return VOS_OK;
}

uint32_t VOS_Log_Que_GetMsgNum(QueueId id, uint32_t& count) {
  return read_ring(id, &MessageRing::count, count);
}

uint32_t VOS_Log_GetMaxNum(QueueId id, uint32_t& max_messages) {
  // read_ring alone would report id 0 as kLogQueNotInUse.
  if (id == 0) return record_error(kLogQueBadId);
  return read_ring(id, &MessageRing::capacity, max_messages);
}

bool VOS_Log_Que_CheckIDValid(QueueId id) {
  uint32_t count = 0;
  if (read_ring(id, &MessageRing::count, count) == VOS_OK) return true;
  // Recorded after read_ring's own number, so a failure ends as kLogQueBadId whichever check
  // refused the id.
  VOS_SetErrorNo(kLogQueBadId);
  return false;
}

uint32_t VOS_Log_Que_GetID(const char* name, QueueId& id) {
  id = 0;
  if (!name) return kVosInvalid;
  const GlobalSection section;
  for (QueueId candidate = 1; candidate <= kMaxQueues; ++candidate) {
    const LOGQUE_CB_S& queue = (*table)[candidate];
    // The wanted name is cut as at the creation, so "VSOCK" finds the queue "VSOC".
    if (!queue.in_use || queue.name != ObjectName(name)) continue;
    id = candidate;
    return VOS_OK;
  }
  return record_error(kLogQueNameUnknown);
}

QueueId VOS_Log_Que_FindFree() {
  const GlobalSection section;
  // Reserves nothing: once the section is left, another thread may create a queue with this id.
  const QueueId id = lowest_free_id();
  if (id == 0) vos_printf("\r\nSearch Que:fail ! Please Increase Que_Num.");
  return id;
}

}  // namespace yrn
