// VOS queues: named message queues with a message length of their own. Each rests on a blocking
// logical queue, and adds the lists of waiting tasks that the display shows. Any thread may use
// them, but only a task may wait. Failures are recorded as one of the numbers below.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "os/error.h"

namespace yrn {

using VosQueueId = uint32_t;  // from 1 to kMaxQueues

// The order of the wait lists. Which waiter is served first is up to the host.
enum class VosQueueMode : uint32_t { kFifo, kPriority };

inline constexpr uint32_t kVosQueueBadArgument = 0x20000500;
inline constexpr uint32_t kVosQueueTableFull = 0x20000501;
inline constexpr uint32_t kVosQueueNotCreated = 0x20000502;  // the name is taken, or no memory
inline constexpr uint32_t kVosQueueNotInUse = 0x20000503;
inline constexpr uint32_t kVosQueueNoMessage = 0x20000504;  // empty, timed out or deleted meanwhile
inline constexpr uint32_t kVosQueueNotRead = 0x20000505;
inline constexpr uint32_t kVosQueueCallerIsNoTask = 0x20000508;
inline constexpr uint32_t kVosQueueNotWritten = 0x2000050A;
inline constexpr uint32_t kVosQueueNotDeleted = 0x2000050B;
inline constexpr uint32_t kVosQueueBadId = 0x2000050C;

// The name is cut to four bytes; null has one generated. Gives 0 or the error.
uint32_t VOS_QueueCreate(const char* name, uint32_t max_messages, VosQueueId& id, VosQueueMode mode,
                         uint32_t message_length);

// Ends every wait on the queue. Gives 0 or the error.
uint32_t VOS_QueueDelete(VosQueueId id);
void VOS_QueueDeleteAll();

// The buffer must hold the queue's message length. They give the length read, or kVosInvalid.
uint32_t VOS_QueueRead(VosQueueId id, uint32_t timeout_ms, MutableBytes buffer);
uint32_t VOS_QueueAsyRead(VosQueueId id, MutableBytes buffer);

// They give 0 or the error. "Asy" does not wait for room; "Urg" makes the message the next read.
uint32_t VOS_QueueWrite(VosQueueId id, ByteView message, uint32_t timeout_ms);
uint32_t VOS_QueueAsyWrite(VosQueueId id, ByteView message);
uint32_t VOS_QueueUrgWrite(VosQueueId id, ByteView message, uint32_t timeout_ms);
uint32_t VOS_QueueUrgAsyWrite(VosQueueId id, ByteView message);

uint32_t VOS_QueueGetMsgNum(VosQueueId id);                          // or kVosInvalid
uint32_t VOS_QueueGetMaxNum(VosQueueId id, uint32_t& max_messages);  // 0 or the error
bool VOS_QueueCheckIDValid(VosQueueId id);

// kVosInvalid if there is none. The text is not cut: "ABCDE" does not find "ABCD".
VosQueueId VOS_GetQueueID(const char* name);

// Null for no queue. The text belongs to the calling thread and lasts until its next such call.
const char* VOS_GetQueueName(VosQueueId id);

uint32_t VOS_QueueGetTotalCreated();
uint32_t VOS_QueueGetCurrentNum();

// Prints one queue and its waiters on the console, or all queues for id 0.
void VOS_ShowQueueInfo(VosQueueId id);

}  // namespace yrn
