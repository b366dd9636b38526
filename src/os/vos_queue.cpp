// The VOS queue table. The global section guards it, and is given up for a wait; the wait lists
// need the wait-queue lock besides.

#include "os/vos_queue.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/gbk.h"
#include "base/scope_exit.h"
#include "os/config.h"
#include "os/global_section.h"
#include "os/name_registry.h"
#include "os/osal_queue.h"
#include "os/print.h"
#include "os/wait_queue.h"

namespace yrn {
namespace {

constexpr uint32_t kUrgentPriority = 0;

// The count follows each wait even while the list operations are not installed, so the display can
// show a number of writers whose names it cannot list.
struct Waiters {
  WaitQueueHead list;  // stays empty unless the wait-queue operations are installed
  uint32_t count = 0;
};

// A row is replaced as a whole: VOS_QueueCreate copies a finished one in and VOS_QueueDelete
// assigns an empty one, which brings serial back to 0 and so frees the row.
struct QCB {
  uint32_t serial = 0;  // which creation this is; 0 in a free row
  ObjectName name;
  QueueId logical = kVosInvalid;
  VosQueueMode mode = VosQueueMode::kFifo;
  uint32_t message_length = 0;
  uint32_t max_messages = 0;
  Waiters readers;
  Waiters writers;

  bool in_use() const { return serial != 0; }
};

// Row 0 is never filled, so an id is the index of its row. `created` only counts up and also
// supplies the serials.
struct VosQueues {
  std::array<QCB, kMaxQueues + 1> rows;
  uint32_t created = 0;
};
constinit VosQueues table;

// Needs the global section. Id 0 passes the range test but fails in_use(), so callers need no test
// of their own for it.
QCB* find_queue(VosQueueId id) {
  return id <= kMaxQueues && table.rows[id].in_use() ? &table.rows[id] : nullptr;
}

uint32_t message_count(const QCB& queue) {
  uint32_t count = 0;
  VOS_Log_Que_GetMsgNum(queue.logical, count);
  return count;
}

// A name that is free for as long as the caller holds the global section.
bool make_up_name(ObjectName& name) {
  // The generated name is unregistered at once, so that OSAL_QueCreate receives it like a name
  // from the caller.
  return VOS_NameGenerate(name) == VOS_OK && VOS_NameUnregister(name) == VOS_OK;
}

// Runs `transfer`, which waits on the logical queue, with the calling task listed as a waiter.
template <typename Transfer>
uint32_t wait_among(Waiters& waiters, const QCB& queue, Transfer transfer) {
  // Not null here: check_transfer has refused a waiting call from a thread that is no task.
  TCB& task = *current_task();
  const WaitQueueOperations& operations = wait_queue_operations();
  const bool by_priority = queue.mode == VosQueueMode::kPriority;
  // WaitQ_Resort moves only tasks that carry this flag, so a waiter on a FIFO queue keeps its
  // place when its priority changes.
  const WaitStatus status(by_priority ? kTaskWaitsByPriority : 0);
  {
    const std::lock_guard lock(wait_queue_lock());
    (by_priority ? operations.insert_by_priority : operations.append)(waiters.list, task);
  }
  ++waiters.count;
  // The serial is copied now because the row may be emptied or reused during the wait. If a queue
  // with serial 7 is deleted and its row now holds serial 8, the count and list belong to the new
  // queue and must be left alone.
  const ScopeExit leave([&, serial = queue.serial] {
    if (queue.serial != serial) return;
    --waiters.count;
    const std::lock_guard lock(wait_queue_lock());
    operations.remove(waiters.list, task);
  });
  // Read while the section is still held; during the pause the row may change.
  const QueueId logical = queue.logical;
  // Declared after `leave`, so it is destroyed first and the section is held again when `leave`
  // touches the row. Without the pause, no other thread could enter these calls to end the wait.
  const GlobalSectionPause pause;
  return transfer(logical);
}

// Id 0 gives kVosQueueNotInUse, while an id above kMaxQueues gives kVosQueueBadArgument. A call
// that does not wait is allowed from any thread.
uint32_t check_transfer(VosQueueId id, size_t length, uint32_t mode) {
  if (id > kMaxQueues || length == 0) return kVosQueueBadArgument;
  if (!find_queue(id)) return kVosQueueNotInUse;
  return mode == kLogQueWait && !current_task() ? kVosQueueCallerIsNoTask : VOS_OK;
}

// A read returns a length, so the error goes to VOS_SetErrorNo and the caller sees kVosInvalid.
// The default argument is evaluated at each call, so the place comes from the failing branch.
uint32_t fail_read(uint32_t error, CallSite where = CallSite::here()) {
  VOS_SetErrorNo(error, where);
  return kVosInvalid;
}

uint32_t commonQueueRead(VosQueueId id, MutableBytes buffer, uint32_t mode, uint32_t timeout_ms) {
  const GlobalSection section;
  if (const uint32_t error = check_transfer(id, buffer.size(), mode)) return fail_read(error);
  QCB& queue = table.rows[id];
  // The buffer must fit the longest message, not just the next one: with a message length of 64, a
  // buffer of 32 is refused even if 10 bytes are queued.
  if (buffer.size() < queue.message_length) return fail_read(kVosQueueBadArgument);

  uint32_t length = 0;
  const auto read = [&](QueueId from) {
    return OSAL_QueRead(from, buffer, mode, timeout_ms, length);
  };
  // After a wait, `queue` may be an empty row or another queue, so only local values are used from
  // here on. Without a wait, the section is kept throughout and no waiter is listed.
  const uint32_t result =
      mode == kLogQueWait ? wait_among(queue.readers, queue, read) : read(queue.logical);
  if (result == kOsalOk) return length;
  return fail_read(result == kOsalUnavailable ? kVosQueueNoMessage : kVosQueueNotRead);
}

void warn_if_overloaded(const QCB& queue) {
  const VosConfig& config = vos_config();
  // Widened to 64 bits before the product, and rounded down: 5 messages at 50 percent give a limit
  // of 2, so the warning starts with the third. in_use() is tested below because the queue may
  // have been deleted during the wait.
  const uint64_t limit = uint64_t{queue.max_messages} * config.message_overload_percent / 100;
  if (config.check_message_overload && queue.in_use() && message_count(queue) > limit) {
    vos_printf("\r\nWARNING ! The normal queue are overloading! \r\n");
  }
}

uint32_t commonQueueWrite(VosQueueId id, ByteView message, uint32_t mode, uint32_t timeout_ms,
                          uint32_t priority) {
  const GlobalSection section;
  if (const uint32_t error = check_transfer(id, message.size(), mode)) return record_error(error);
  QCB& queue = table.rows[id];
  // A shorter message is accepted; message_length is only the upper bound.
  if (message.size() > queue.message_length) return record_error(kVosQueueBadArgument);

  const auto write = [&](QueueId to) {
    return OSAL_QueWrite(to, message, mode, timeout_ms, priority);
  };
  const uint32_t result =
      mode == kLogQueWait ? wait_among(queue.writers, queue, write) : write(queue.logical);
  if (result != kOsalOk) return record_error(kVosQueueNotWritten);
  warn_if_overloaded(queue);
  return VOS_OK;
}

constexpr const char* kRule = "\r\n----------------------------------------------------------";
constexpr const char* kHeader = "\r\nQueName,  OSAL_QID,  QID,  Mode,  WriteWaitLen";

void print_row(VosQueueId id) {
  const QCB& queue = table.rows[id];
  vos_printf("\r\n%s, %8x, %3x ,%s, %3x", queue.name.c_str(), queue.logical, id,
             queue.mode == VosQueueMode::kFifo ? "MSG_Q_FIFO" : "MSG_Q_PRIORITY",
             queue.writers.count);
}

// Collects the tasks under the wait-queue lock but prints after releasing it, so that console
// output does not hold up the lock.
void print_waiters(const char* heading, const Waiters& waiters) {
  std::vector<const TCB*> tasks;
  {
    const std::lock_guard lock(wait_queue_lock());
    for (const TCB* task = waiters.list.first; task; task = task->next_waiter) {
      tasks.push_back(task);
    }
  }
  vos_printf("%s", to_gbk(heading).c_str());
  if (tasks.empty()) vos_printf("\r\n    NULL ");
  for (const TCB* task : tasks) {
    vos_printf("\r\n      TaskName : %s  TaskID : %d  ", task->name.c_str(), task->id);
  }
}

void print_all_queues() {
  vos_printf("\r\n Max Queue = %d ", kMaxQueues);
  vos_printf("\r\n %s = %d ", to_gbk("系统累积创建队列个数").c_str(), table.created);
  // Takes the global section again inside VOS_ShowQueueInfo, so the section must allow nesting.
  // VOS_QueueDeleteAll and VOS_QueueGetMsgNum rely on this too.
  vos_printf("\r\n Current Queue Count = %d ", VOS_QueueGetCurrentNum());
  vos_printf("\r\n Queue Size = 0x%x ", vos_config().queue_display_size);
  vos_printf("%s%s%s", kRule, kHeader, kRule);
  for (VosQueueId id = 1; id <= kMaxQueues; ++id) {
    if (find_queue(id)) print_row(id);
  }
}

}  // namespace

uint32_t VOS_QueueCreate(const char* name, uint32_t max_messages, VosQueueId& id, VosQueueMode mode,
                         uint32_t message_length) {
  if (max_messages == 0 || message_length == 0 || mode > VosQueueMode::kPriority) {
    return record_error(kVosQueueBadArgument);
  }
  const GlobalSection section;
  // Starts at row 1 and takes the lowest free one, so the id of a deleted queue is soon given out
  // again.
  const auto row = std::find_if_not(table.rows.begin() + 1, table.rows.end(),
                                    [](const QCB& queue) { return queue.in_use(); });
  if (row == table.rows.end()) return record_error(kVosQueueTableFull);

  // Built aside and copied into the table only once the logical queue exists, so a failure leaves
  // the row free.
  QCB queue{.name = ObjectName(name),
            .mode = mode,
            .message_length = message_length,
            .max_messages = max_messages};
  if ((!name && !make_up_name(queue.name)) ||
      OSAL_QueCreate(queue.name.c_str(), max_messages, message_length, queue.logical) != kOsalOk) {
    // Only this failure changes `id`; the earlier refusals leave it as it was.
    id = kVosInvalid;
    return record_error(kVosQueueNotCreated);
  }
  // Incremented first, so the first queue gets serial 1 and not the 0 of a free row.
  queue.serial = ++table.created;
  *row = queue;
  id = static_cast<VosQueueId>(row - table.rows.begin());
  return VOS_OK;
}

uint32_t VOS_QueueDelete(VosQueueId id) {
  const GlobalSection section;
  QCB* queue = find_queue(id);
  if (!queue) return record_error(kVosQueueBadArgument);
  // The logical queue goes first; if that fails, the row stays intact and the queue remains in
  // use.
  if (OSAL_QueDelete(queue->logical) != kOsalOk) return record_error(kVosQueueNotDeleted);
  const std::lock_guard lock(wait_queue_lock());
  // Waiting tasks point to these lists, so they are unlinked before the row is cleared. When they
  // wake, the changed serial keeps them from removing themselves again.
  for (Waiters* waiters : {&queue->readers, &queue->writers}) {
    while (wait_queue_operations().take_first(waiters->list)) {
    }
  }
  *queue = {};
  return VOS_OK;
}

void VOS_QueueDeleteAll() {
  const GlobalSection section;
  for (VosQueueId id = 1; id <= kMaxQueues; ++id) {
    // A queue that cannot be deleted keeps its row, and the loop goes on to the next.
    if (find_queue(id)) VOS_QueueDelete(id);
  }
}

uint32_t VOS_QueueRead(VosQueueId id, uint32_t timeout_ms, MutableBytes buffer) {
  return commonQueueRead(id, buffer, kLogQueWait, timeout_ms);
}

uint32_t VOS_QueueAsyRead(VosQueueId id, MutableBytes buffer) {
  return commonQueueRead(id, buffer, kLogQueNoWait, 0);
}

uint32_t VOS_QueueWrite(VosQueueId id, ByteView message, uint32_t timeout_ms) {
  return commonQueueWrite(id, message, kLogQueWait, timeout_ms, kOsalQueNormalPriority);
}

uint32_t VOS_QueueAsyWrite(VosQueueId id, ByteView message) {
  return commonQueueWrite(id, message, kLogQueNoWait, 0, kOsalQueNormalPriority);
}

uint32_t VOS_QueueUrgWrite(VosQueueId id, ByteView message, uint32_t timeout_ms) {
  return commonQueueWrite(id, message, kLogQueWait, timeout_ms, kUrgentPriority);
}

uint32_t VOS_QueueUrgAsyWrite(VosQueueId id, ByteView message) {
  return commonQueueWrite(id, message, kLogQueNoWait, 0, kUrgentPriority);
}

uint32_t VOS_QueueGetMsgNum(VosQueueId id) {
  const GlobalSection section;
  // The section spans both steps, so the queue cannot be deleted between the check and the count.
  return VOS_QueueCheckIDValid(id) ? message_count(table.rows[id]) : kVosInvalid;
}

uint32_t VOS_QueueGetMaxNum(VosQueueId id, uint32_t& max_messages) {
  if (id == 0 || id > kMaxQueues) return record_error(kVosQueueBadId);
  const GlobalSection section;
  if (!find_queue(id)) return record_error(kVosQueueNotInUse);
  max_messages = table.rows[id].max_messages;
  return VOS_OK;
}

// Unlike find_queue, it records an error when the answer is no.
bool VOS_QueueCheckIDValid(VosQueueId id) {
  const GlobalSection section;
  if (find_queue(id)) return true;
  VOS_SetErrorNo(kVosQueueBadArgument);
  return false;
}

VosQueueId VOS_GetQueueID(const char* name) {
  const GlobalSection section;
  // A null name ends the loop at once and gives kVosInvalid without recording an error.
  for (VosQueueId id = 1; name && id <= kMaxQueues; ++id) {
    if (find_queue(id) && table.rows[id].name.text() == name) return id;
  }
  return kVosInvalid;
}

const char* VOS_GetQueueName(VosQueueId id) {
  // A copy for each thread, so the text stays readable after the section is released and even
  // after the queue is deleted.
  static thread_local ObjectName copy;
  const GlobalSection section;
  if (!find_queue(id)) return nullptr;
  copy = table.rows[id].name;
  return copy.c_str();
}

uint32_t VOS_QueueGetTotalCreated() {
  const GlobalSection section;
  return table.created;
}

uint32_t VOS_QueueGetCurrentNum() {
  const GlobalSection section;
  return static_cast<uint32_t>(std::ranges::count_if(table.rows, &QCB::in_use));
}

void VOS_ShowQueueInfo(VosQueueId id) {
  const GlobalSection section;
  // Must come before the validity check, which would refuse id 0.
  if (id == 0) return print_all_queues();
  if (!VOS_QueueCheckIDValid(id)) {
    vos_printf("Invalid QueueID.");
    return;
  }
  vos_printf("%s%s", kHeader, kRule);
  print_row(id);
  print_waiters("\r\n读阻塞队列:从队列头开始显示", table.rows[id].readers);
  print_waiters("\r\n写阻塞队列:从队列头开始显示", table.rows[id].writers);
}

}  // namespace yrn
