#include "vsock/event_queue.h"

#include <mutex>

#include "host/immortal.h"
#include "log/log.h"
#include "net/socket/errors.h"
#include "os/kernel/events.h"
#include "os/kernel/service_tasks.h"

namespace yrn {
namespace {

// Both lists have their full capacity from the start, so queueing never allocates.
struct VsockEvtQueue {
  std::mutex mutex;
  bool open = false;
  std::vector<VsockEvent*> queued;
  std::vector<VsockEvent*> taken;  // the task's own
};

Immortal<VsockEvtQueue> g_queue;

void set_open(bool open) {
  const std::lock_guard lock(g_queue->mutex);
  g_queue->open = open;
}

}  // namespace

int32_t VSOCK_EvtEnque(VsockEvent& event) {
  std::unique_lock lock(g_queue->mutex);
  if (!g_queue->open) return kEPerm;
  const size_t ahead = g_queue->queued.size();
  if (ahead < kEventQueueCapacity) g_queue->queued.push_back(&event);
  lock.unlock();

  if (ahead == kEventQueueCapacity) {
    VSOCK_WARN("Event queue pool has full!");
    return kENoMem;
  }
  // The task takes all at once, so the first in the queue wakes it for the others too.
  if (ahead == 0) VOS_Ev_Write(service_task_id(Service::kVsock), kVsockEventRequest);
  return 0;
}

void VSOCK_EvtQueue_Create() {
  g_queue->queued.reserve(kEventQueueCapacity);
  g_queue->taken.reserve(kEventQueueCapacity);
  set_open(true);
}

const std::vector<VsockEvent*>& VSOCK_EvtDeque() {
  g_queue->taken.clear();
  const std::lock_guard lock(g_queue->mutex);
  g_queue->taken.swap(g_queue->queued);
  return g_queue->taken;
}

void VSOCK_EvtQueue_Delete() {
  set_open(false);
  for (VsockEvent* event : VSOCK_EvtDeque()) VSOCK_EvtNotify(*event, kEIntr);
}

}  // namespace yrn
