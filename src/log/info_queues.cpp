// The road of an item from its sender to the INFO task. Senders take no lock of this module, since
// the pool may raise an item of its own while another is being built.

#include "log/info_queues.h"

#include <atomic>

#include "host/thread.h"
#include "log/info_center.h"
#include "os/error.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/kernel/service_tasks.h"
#include "os/kernel/tasks.h"

namespace yrn {
namespace {

// Senders are refused once 1014 messages wait. The count is read before the write and without a
// lock, so several senders can pass the test together; the ten spare places take them in, and a
// write that still fails ends as a drop.
constexpr uint32_t kQueueCapacity = 1024;
constexpr uint32_t kQueueLimit = kQueueCapacity - 10;

struct InfoQueue {
  const char* name;
  uint32_t event;
  // 0 while the queue does not exist; messages_in then gives 0, so nothing is read.
  std::atomic<uint32_t> id{0};
  std::atomic<uint32_t> overflows{0};
};

struct InfoQueues {
  // In the order of InfoKind, as a kind's place is its value less 1: kTrap is 2 and stands at
  // index 1.
  std::array<InfoQueue, kInfoKinds> by_kind = {
      {{"Log", kInfoEventLog}, {"Trap", kInfoEventTrap}, {"Dbx", kInfoEventDebug}}};
  std::atomic<bool> open{false};
  std::atomic<uint32_t> senders{0};
  std::atomic<bool> flush_requested{false};
  std::atomic<uint32_t> sent{0};
  std::atomic<uint32_t> received{0};
  std::atomic<uint32_t> dropped{0};
};
constinit InfoQueues g_queues;

InfoQueue& queue_of(InfoKind kind) { return g_queues.by_kind[static_cast<size_t>(kind) - 1]; }

// While an admitted sender exists, the queues and the pool under its item stay.
class Sender {
 public:
  Sender() {
    if (!g_queues.open) return;
    counted_ = true;
    // The count goes up before the flag is read again. If stop_info_senders clears the flag in
    // between, either this sender sees that or the stopper sees the count and waits; with the
    // first test alone, a sender could slip in after the wait.
    ++g_queues.senders;
    admitted_ = g_queues.open;
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() {
    // A sender that was counted but then refused must lower the count too, or stop_info_senders
    // would never return.
    if (counted_) --g_queues.senders;
  }

  bool admitted() const { return admitted_; }

 private:
  bool counted_ = false;
  bool admitted_ = false;
};

uint32_t drop(uint32_t result) {
  count_dropped_info();
  return result;
}

bool in_info_task() {
  TaskId self = kNoTask;
  return VOS_T_GetSelfID(self) == VOS_OK && self == service_task_id(Service::kInfo);
}

uint32_t messages_in(const InfoQueue& queue) {
  uint32_t count = 0;
  return queue.id != 0 && VOS_Que_GetMsgNum(queue.id, count) == VOS_OK ? count : 0;
}

InfoItem take_from(const InfoQueue& queue) {
  QueueMessage message{};
  if (messages_in(queue) == 0 || VOS_Que_Read(queue.id, message, kVosNoWait) != VOS_OK) return {};
  return InfoItem(reinterpret_cast<uint8_t*>(message[0]));
}

}  // namespace

uint32_t IC_SendInfo(uint32_t info_id, InfoItem item) {
  if (!item) return VOS_ERR;
  // The INFO task is the reader of these queues, so an item raised by its own work would come back
  // to it. Such an item is dropped, yet reported as sent.
  if (in_info_task()) return drop(VOS_OK);
  const Sender sender;
  const std::optional<size_t> kind = info_kind_index(info_id);
  if (!sender.admitted() || !kind) return drop(VOS_ERR);

  InfoQueue& queue = g_queues.by_kind[*kind];
  if (messages_in(queue) >= kQueueLimit) {
    ++queue.overflows;
    return drop(VOS_ERR);
  }
  item.set_id(info_id);
  const QueueMessage message = {reinterpret_cast<uintptr_t>(item.bytes().data())};
  if (VOS_Que_Write(queue.id, message, kVosNoWait) != VOS_OK) return drop(VOS_ERR);
  // The queue carries just the address, so the reader owns the item once the write has succeeded.
  // After a failed write the item still belongs to this function.
  item.release();
  ++g_queues.sent;
  VOS_Ev_Write(service_task_id(Service::kInfo), queue.event);
  return VOS_OK;
}

uint32_t send_info(uint32_t info_id, std::initializer_list<InfoParam> parameters) {
  // Declared before the item and so destroyed after it, which keeps the pool in place until the
  // item is freed or handed over.
  const Sender sender;
  if (!sender.admitted()) return drop(VOS_ERR);
  InfoItem item = IC_CreateInfo();
  for (const InfoParam& parameter : parameters) {
    if (parameter.type == InfoType::kString) {
      add_info_text(item, parameter.text);
    } else {
      const uint64_t number = parameter.number;  // wide enough for whatever the type reads
      IC_AddInfoParam(item, parameter.type, sizeof parameter.number, &number);
    }
  }
  return IC_SendInfo(info_id, std::move(item));
}

void IC_RequestLogFlush(uint32_t value) {
  if (value != 0) return;
  g_queues.flush_requested = true;
  if (g_queues.open) VOS_Ev_Write(service_task_id(Service::kInfo), kInfoEventFlush);
}

InfoCounts info_counts() {
  return {g_queues.sent, g_queues.received, g_queues.dropped, queue_of(InfoKind::kLog).overflows,
          queue_of(InfoKind::kTrap).overflows};
}

bool open_info_queues() {
  g_queues.dropped = 0;
  for (const InfoKind kind : {InfoKind::kTrap, InfoKind::kLog, InfoKind::kDebug}) {
    InfoQueue& queue = queue_of(kind);
    uint32_t id = 0;
    if (VOS_Que_Create(queue.name, kQueueCapacity, kQueNonBlocking, id) != VOS_OK) return false;
    queue.id = id;
  }
  // Comes last, since an admitted sender expects all three queues to exist.
  g_queues.open = true;
  return true;
}

void stop_info_senders() {
  // Cleared before the wait, or new senders could keep the count above 0 without end.
  g_queues.open = false;
  while (g_queues.senders != 0) yield_thread();
}

void delete_info_queues() {
  for (InfoQueue& queue : g_queues.by_kind) {
    while (take_from(queue)) {
    }
    // The id becomes 0 in the same step, so a second call finds no queue to delete.
    if (const uint32_t id = queue.id.exchange(0)) VOS_Que_Delete(id);
  }
}

uint32_t info_items_waiting(InfoKind kind) { return messages_in(queue_of(kind)); }

InfoItem take_info_item(InfoKind kind) { return take_from(queue_of(kind)); }

void count_received_info() { ++g_queues.received; }

void count_dropped_info() { ++g_queues.dropped; }

// Reads and clears in one step, so a request made meanwhile stays for the next pass.
bool take_flush_request() { return g_queues.flush_requested.exchange(false); }

}  // namespace yrn
