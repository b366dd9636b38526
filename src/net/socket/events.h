// How the socket layer puts tasks to sleep and wakes them: through their task events.

#pragma once

#include <cstdint>

namespace yrn {

// The calling task, or 0 when the thread is none.
uint32_t socket_caller();

// Writes events to a task: 0 or kEWakeFailed.
int32_t SOCK_WakeTask(uint32_t task, uint32_t events);

// Sleeps until one of the events comes: 0, or kEWaitFailed after `milliseconds` (0: no limit).
// The global section is given up for that time, however deeply it is held. Events stay pending
// until they are read, so the caller checks its condition again.
int32_t SOCK_WaitEvent(uint32_t events, uint32_t milliseconds);

// The same for the connection events: 0 for kSockEventConnected, 1 when only
// kSockEventDisconnected came, or kEWaitFailed.
int32_t SOCK_WaitConnect(uint32_t seconds);

}  // namespace yrn
