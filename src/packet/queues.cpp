// Producers append to a queue's pending list, which alone has a limit. A pass moves that list to
// the work list in one step, and serves the work list.
//
// The pending lists have a lock of their own, so that the next packets can arrive while the SOCK
// task, inside the global section, is busy with the last.

#include "packet/queues.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <span>
#include <utility>

#include "host/brief_mutex.h"
#include "host/immortal.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/kernel/events.h"
#include "os/kernel/service_tasks.h"
#include "os/memory/allocate.h"
#include "packet/packet_list.h"

namespace yrn {
namespace {

constexpr uint32_t kQueueCount = 5;
constexpr uint32_t kDefaultLimit = 1024;
constexpr uint32_t kMaxLimit = 10000;
constexpr int32_t kMaxBudget = 1024;
constexpr size_t kTestPacketLength = 100;

// A third of a full TCP window: the tasks then work side by side on the parts of one.
constexpr uint32_t kPacketsPerWake = 16;

enum class State { kFree, kRegistered, kActive };

struct QUE_CTRL_S {
  State state = State::kFree;
  PacketList pending;
  PacketList work;
  uint32_t limit = kDefaultLimit;
  uint32_t budget = 0;
  PacketHandler handler = nullptr;
  PacketFilter filter = nullptr;
};

struct Queues {
  std::array<QUE_CTRL_S, kQueueCount> by_id;  // from id 1
  BriefMutex<> pending_mutex;                 // over `pending`, and to change `limit`
  std::atomic<bool> schedule_requested{false};
};

Immortal<Queues> queues;

using PendingLock = std::lock_guard<BriefMutex<>>;

thread_local constinit PacketBurst* t_burst = nullptr;

QUE_CTRL_S* find_queue(PacketQueue id) {
  const uint32_t index = static_cast<uint32_t>(id) - 1;
  return VOS_Assert_X(index < kQueueCount) ? &queues->by_id[index] : nullptr;
}

QUE_CTRL_S* find_registered(PacketQueue id) {
  QUE_CTRL_S* queue = find_queue(id);
  return queue && VOS_Assert_X(queue->state != State::kFree) ? queue : nullptr;
}

void request_schedule() {
  if (queues->schedule_requested.exchange(true)) return;
  VOS_Ev_Write(service_task_id(Service::kSock), kEventPacketQueued);
}

// A queue that is behind takes nothing on, so that its limit holds the producers back.
void take_on_pending_packets() {
  const GlobalSection section;
  const PendingLock lock(queues->pending_mutex);
  for (QUE_CTRL_S& queue : queues->by_id) {
    if (queue.state == State::kActive && queue.work.size() <= queue.budget) {
      queue.work.append(queue.pending);
    }
  }
}

// Gives whether packets remain.
bool QUE_RunQueue(QUE_CTRL_S& queue) {
  const GlobalSection section;
  if (queue.state != State::kActive) return false;
  for (uint32_t left = queue.budget; left > 0 && !queue.work.empty(); --left) {
    PacketPtr packet = queue.work.pop_front();
    if (queue.handler) queue.handler(std::move(packet));
  }
  return !queue.work.empty();
}

void purge(PacketList& list, PacketFilter filter, uintptr_t first, uintptr_t second) {
  PacketList kept;
  while (PacketPtr packet = list.pop_front()) {
    if (!filter(*packet, first, second)) kept.push_back(std::move(packet));
  }
  list.append(kept);
}

uint32_t move_limit(PacketQueue id, int64_t step) {
  const GlobalSection section;
  const int64_t limit = QUE_GetMaxLen(id);
  if (limit == 0) return 1;
  return QUE_SetMaxLen(id, static_cast<uint32_t>(std::clamp<int64_t>(limit + step, 0, UINT32_MAX)));
}

}  // namespace

void QUE_Init() {
  const GlobalSection section;
  const PendingLock lock(queues->pending_mutex);
  for (QUE_CTRL_S& queue : queues->by_id) queue = {};
  queues->schedule_requested = false;
}

uint32_t QUE_Register(PacketQueue id, uint32_t budget, PacketHandler handler, PacketFilter filter,
                      uint32_t limit) {
  const GlobalSection section;
  QUE_CTRL_S* queue = find_queue(id);
  if (!queue) return 1;
  VOS_Assert_X(handler != nullptr);
  const PendingLock lock(queues->pending_mutex);
  if (limit >= 1 && limit <= kMaxLimit) *queue = {.limit = limit};
  queue->state = State::kRegistered;
  queue->budget = budget;
  queue->handler = handler;
  queue->filter = filter;
  return 0;
}

uint32_t QUE_Unregister(PacketQueue id) {
  const GlobalSection section;
  QUE_CTRL_S* queue = find_registered(id);
  if (!queue) return 1;
  queue->state = State::kFree;
  queue->budget = 0;
  queue->handler = nullptr;
  queue->filter = nullptr;
  return 0;
}

uint32_t QUE_Activate(PacketQueue id) {
  const GlobalSection section;
  QUE_CTRL_S* queue = find_queue(id);
  if (!queue || !VOS_Assert_X(queue->state == State::kRegistered)) return 1;
  queue->state = State::kActive;
  // The pass that these packets asked for went by while the queue was inactive.
  const PendingLock lock(queues->pending_mutex);
  if (!queue->pending.empty() || !queue->work.empty()) request_schedule();
  return 0;
}

uint32_t QUE_Deactivate(PacketQueue id) {
  const GlobalSection section;
  QUE_CTRL_S* queue = find_queue(id);
  if (!queue || !VOS_Assert_X(queue->state == State::kActive)) return 1;
  queue->state = State::kRegistered;
  return 0;
}

uint32_t QUE_Enqueue(PacketPtr packet) {
  QUE_CTRL_S* queue = find_queue(PacketQueue{packet->info.ulQueueId});
  if (!queue) return 0;
  {
    const PendingLock lock(queues->pending_mutex);
    if (queue->pending.size() >= queue->limit) return 0;
    queue->pending.push_back(std::move(packet));
  }
  PacketBurst::count_packet();
  return 0;
}

PacketBurst::PacketBurst() : outer_(std::exchange(t_burst, this)) {}

PacketBurst::~PacketBurst() {
  t_burst = outer_;
  if (packets_ % kPacketsPerWake != 0) request_schedule();
}

void PacketBurst::count_packet() {
  if (!t_burst || ++t_burst->packets_ % kPacketsPerWake == 0) request_schedule();
}

void enqueue(PacketQueue id, PacketPtr packet) {
  packet->info.ulQueueId = static_cast<uint32_t>(id);
  QUE_Enqueue(std::move(packet));
}

void QUE_InputPacket(PacketPtr packet) { enqueue(PacketQueue::kIpInput, std::move(packet)); }

void QUE_TestInputPacket() {
  PacketPtr packet = MBUF_Create(0, kTestPacketLength, MbufType::kData, kMemPlatform);
  if (!packet) return;
  MBUF_ZeroData(*packet);
  QUE_InputPacket(std::move(packet));
}

uint32_t QUE_PurgeMatched(PacketQueue id, uintptr_t first, uintptr_t second) {
  const GlobalSection section;
  QUE_CTRL_S* queue = find_registered(id);
  if (!queue) return 1;
  if (queue->filter) {
    purge(queue->work, queue->filter, first, second);
    const PendingLock lock(queues->pending_mutex);
    purge(queue->pending, queue->filter, first, second);
  }
  return 0;
}

uint32_t QUE_GetMaxLen(PacketQueue id) {
  const GlobalSection section;
  const QUE_CTRL_S* queue = find_registered(id);
  return queue ? queue->limit : 0;
}

uint32_t QUE_SetMaxLen(PacketQueue id, uint32_t limit) {
  const GlobalSection section;
  QUE_CTRL_S* queue = find_registered(id);
  if (!queue) return 1;
  const PendingLock lock(queues->pending_mutex);
  if (limit <= kMaxLimit) queue->limit = limit;
  return 0;
}

uint32_t QUE_IncreaseMaxLen(PacketQueue id, uint32_t step) { return move_limit(id, step); }
uint32_t QUE_DecreaseMaxLen(PacketQueue id, uint32_t step) {
  return move_limit(id, -int64_t{step});
}

uint32_t QUE_GetBudget(PacketQueue id) {
  const GlobalSection section;
  const QUE_CTRL_S* queue = find_registered(id);
  return queue ? queue->budget : 0;
}

uint32_t QUE_SetBudget(PacketQueue id, uint16_t budget) {
  const GlobalSection section;
  QUE_CTRL_S* queue = find_registered(id);
  if (!queue || !VOS_Assert_X(budget >= 1 && budget <= kMaxBudget)) return 1;
  queue->budget = budget;
  return 0;
}

uint32_t QUE_AdjustBudget(PacketQueue id, int16_t step) {
  const GlobalSection section;
  const int64_t budget = QUE_GetBudget(id);
  const int64_t wanted = budget + step;
  if (budget == 0 || wanted < 1 || wanted > kMaxBudget) return 1;
  return QUE_SetBudget(id, static_cast<uint16_t>(wanted));
}

bool take_schedule_request() { return queues->schedule_requested.exchange(false); }

void QUE_Schedule() {
  take_on_pending_packets();
  bool packets_remain = false;
  for (QUE_CTRL_S& queue : queues->by_id) packets_remain |= QUE_RunQueue(queue);
  if (packets_remain) request_schedule();
}

}  // namespace yrn
