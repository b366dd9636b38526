// Message queues with router-style flags and results. A message is four pointer-sized words.

#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "os/kernel/wait_flags.h"
#include "os/queue.h"

namespace yrn {

// A record that can travel as one message.
template <typename T>
concept QueueRecord = std::is_trivially_copyable_v<T> && sizeof(T) == sizeof(QueueMessage);

// Creation flags.
inline constexpr uint32_t kQueBlocking = 10;  // readers and writers may wait
inline constexpr uint32_t kQueNonBlocking = 6;
inline constexpr uint32_t kQuePriorityOrder = 1;

// Results.
inline constexpr uint32_t kQueBadArgument = 0x1;
inline constexpr uint32_t kQueTableFull = 0x2;
inline constexpr uint32_t kQueNoName = 0x4;
inline constexpr uint32_t kQueNameTaken = 0x8;
inline constexpr uint32_t kQueNoMemory = 0x10;
inline constexpr uint32_t kQueBadId = 0x200;
inline constexpr uint32_t kQueNotInUse = 0x400;
inline constexpr uint32_t kQueEmpty = 0x2000;
inline constexpr uint32_t kQueReadTimedOut = 0x4000;  // or the queue was deleted meanwhile
inline constexpr uint32_t kQueCannotWait = 0x8000;
inline constexpr uint32_t kQueFull = 0x20000;
inline constexpr uint32_t kQueWriteTimedOut = 0x40000;
inline constexpr uint32_t kQueUnknownName = 0x80000;

// Only the first four characters of the name count; null has one generated. A capacity of 0 is 100.
uint32_t VOS_Que_Create(const char* name, uint32_t capacity, uint32_t flags, uint32_t& queue);

// Unlike the others, gives the logical queue's own error number.
uint32_t VOS_Que_Delete(uint32_t queue);

// The flags are kVosWait or kVosNoWait, and for a write perhaps kVosUrgent.
uint32_t VOS_Que_Read(uint32_t queue, QueueMessage& message, uint32_t flags,
                      uint32_t timeout_ms = kVosForever);
uint32_t VOS_Que_Write(uint32_t queue, const QueueMessage& message, uint32_t flags,
                       uint32_t timeout_ms = kVosForever);

template <QueueRecord Record>
uint32_t VOS_Que_Read(uint32_t queue, Record& record, uint32_t flags,
                      uint32_t timeout_ms = kVosForever) {
  QueueMessage message{};
  const uint32_t result = VOS_Que_Read(queue, message, flags, timeout_ms);
  if (result == 0) record = std::bit_cast<Record>(message);
  return result;
}

template <QueueRecord Record>
uint32_t VOS_Que_Write(uint32_t queue, const Record& record, uint32_t flags,
                       uint32_t timeout_ms = kVosForever) {
  return VOS_Que_Write(queue, std::bit_cast<QueueMessage>(record), flags, timeout_ms);
}

uint32_t VOS_Que_GetMsgNum(uint32_t queue, uint32_t& count);
uint32_t VOS_Que_GetMaxNum(uint32_t queue, uint32_t& capacity);
uint32_t VOS_Que_GetID(const char* name, uint32_t& queue);
bool VOS_Que_CheckIDValid(uint32_t queue);

}  // namespace yrn
