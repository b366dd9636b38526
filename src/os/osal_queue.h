// The adaptor on which the VOS message queues run: blocking logical queues with OSAL results.

#pragma once

#include <cstdint>

#include "os/queue.h"

namespace yrn {

// The priority of a message that goes to the tail. Any other makes it urgent.
inline constexpr uint32_t kOsalQueNormalPriority = 128;

// kOsalOk or kOsalNotCreated.
uint32_t OSAL_QueCreate(const char* name, uint32_t max_messages, uint32_t max_length, QueueId& id);
uint32_t OSAL_QueDelete(QueueId id);
inline void OSAL_QueInvalidate(QueueId& id) { id = kVosInvalid; }

// Mode kLogQueWait waits, any other does not. kOsalUnavailable if the queue stays empty or full,
// kOsalFailed for any other error.
uint32_t OSAL_QueRead(QueueId id, MutableBytes buffer, uint32_t mode, uint32_t timeout_ms,
                      uint32_t& length);
uint32_t OSAL_QueWrite(QueueId id, ByteView message, uint32_t mode, uint32_t timeout_ms,
                       uint32_t priority);

}  // namespace yrn
