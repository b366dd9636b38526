// The queue between the callers and the VSOCK task: the only thing that they share. Its lock
// outlives the task, for callers that come late.

#pragma once

#include <cstdint>
#include <vector>

#include "vsock/event.h"

namespace yrn {

// The task event that announces requests.
inline constexpr uint32_t kVsockEventRequest = 0x40;

inline constexpr size_t kEventQueueCapacity = 10240;

// Queues the event and wakes the task: 0, kENoMem when the queue is full, or kEPerm when it is
// closed.
int32_t VSOCK_EvtEnque(VsockEvent& event);

// For the VSOCK task.

// Opens the queue.
void VSOCK_EvtQueue_Create();

// Takes every queued event, oldest first. The list is good until the next call.
const std::vector<VsockEvent*>& VSOCK_EvtDeque();

// Closes the queue, and completes what is still in it with kEIntr.
void VSOCK_EvtQueue_Delete();

}  // namespace yrn
