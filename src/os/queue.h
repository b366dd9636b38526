// Logical queues: bounded rings of fixed-size message slots, the one kind of message queue between
// the running tasks. Any thread may use them. Each queue has a lock of its own, and reading and
// writing allocate nothing. The calls give 0 or one of the numbers below, which they also record.

#pragma once

#include <array>
#include <cstdint>

#include "base/bytes.h"
#include "host/monotonic_clock.h"
#include "os/task.h"

namespace yrn {

using QueueId = uint32_t;
inline constexpr uint32_t kMaxQueues = 200;  // ids run from 1 to this
inline constexpr uint32_t kDefaultQueueCapacity = 100;

// What the tasks' queues carry: four words, each wide enough for a pointer.
using QueueMessage = std::array<uintptr_t, 4>;

// Creation flags. Priority order is accepted, but waiters are not ordered.
inline constexpr uint32_t kLogQuePriorityOrder = 0x1;
inline constexpr uint32_t kLogQueFifoOrder = 0x2;
inline constexpr uint32_t kLogQueNonBlocking = 0x4;
inline constexpr uint32_t kLogQueBlocking = 0x8;  // readers and writers may wait

// Read and write flags.
inline constexpr uint32_t kLogQueWait = 0x10;
inline constexpr uint32_t kLogQueNoWait = 0x20;
inline constexpr uint32_t kLogQueUrgent = 0x40;  // the message is the next one read
inline constexpr uint32_t kLogQueNormal = 0x80;

inline constexpr uint32_t kLogQueBadArgument = 0x20001500;
inline constexpr uint32_t kLogQueTableFull = 0x20001501;
inline constexpr uint32_t kLogQueNoNameMade = 0x20001502;
inline constexpr uint32_t kLogQueNameTaken = 0x20001503;
inline constexpr uint32_t kLogQueNoMemory = 0x20001504;
inline constexpr uint32_t kLogQueNotInUse = 0x20001507;
inline constexpr uint32_t kLogQueBadId = 0x2000150B;
inline constexpr uint32_t kLogQueEmpty = 0x2000150C;
inline constexpr uint32_t kLogQueFull = 0x2000150D;
inline constexpr uint32_t kLogQueReadTimedOut = 0x2000150E;   // or the queue was deleted
inline constexpr uint32_t kLogQueWriteTimedOut = 0x2000150F;  // or the queue was deleted
inline constexpr uint32_t kLogQueCannotWait = 0x20001510;
inline constexpr uint32_t kLogQueNameUnknown = 0x20001511;

// The name is cut to four bytes and must be unique; null has one generated. A capacity of 0 means
// the default.
uint32_t VOS_Log_Que_Create(const char* name, uint32_t max_messages, uint32_t max_length,
                            uint32_t flags, QueueId& id);

// Discards the queued messages and ends every wait on the queue.
uint32_t VOS_Log_Que_Delete(QueueId id);
void VOS_Log_Que_DeleteByTask(TaskId creator);

// Takes the next message. What does not fit the buffer is lost.
uint32_t VOS_Log_Que_Read(QueueId id, MutableBytes buffer, uint32_t flags, uint32_t timeout_ms,
                          uint32_t& length);
uint32_t VOS_Log_Que_Write(QueueId id, ByteView message, uint32_t flags, uint32_t timeout_ms);

uint32_t VOS_Log_Que_GetMsgNum(QueueId id, uint32_t& count);
uint32_t VOS_Log_GetMaxNum(QueueId id, uint32_t& max_messages);
bool VOS_Log_Que_CheckIDValid(QueueId id);

// `id` is 0 on failure. A null name gives kVosInvalid.
uint32_t VOS_Log_Que_GetID(const char* name, QueueId& id);

// The lowest free id; 0, with a line on the console, if there is none.
QueueId VOS_Log_Que_FindFree();

}  // namespace yrn
