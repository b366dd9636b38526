#include "os/kernel/queues.h"

#include "base/bytes.h"

namespace yrn {
namespace {

constexpr uint32_t kBlockingBit = 0x8;

uint32_t router_result(uint32_t error) {
  switch (error) {
    case VOS_OK:
      return 0;
    case kLogQueTableFull:
      return kQueTableFull;
    case kLogQueNoNameMade:
      return kQueNoName;
    case kLogQueNameTaken:
      return kQueNameTaken;
    case kLogQueNoMemory:
      return kQueNoMemory;
    case kLogQueNotInUse:
      return kQueNotInUse;
    case kLogQueBadId:
      return kQueBadId;
    case kLogQueEmpty:
      return kQueEmpty;
    case kLogQueFull:
      return kQueFull;
    case kLogQueReadTimedOut:
      return kQueReadTimedOut;
    case kLogQueWriteTimedOut:
      return kQueWriteTimedOut;
    case kLogQueCannotWait:
      return kQueCannotWait;
    case kLogQueNameUnknown:
      return kQueUnknownName;
    default:
      return kQueBadArgument;
  }
}

uint32_t logical_flags(uint32_t flags) {
  return (flags & kVosWait ? kLogQueWait : kLogQueNoWait) |
         (flags & kVosUrgent ? kLogQueUrgent : kLogQueNormal);
}

}  // namespace

uint32_t VOS_Que_Create(const char* name, uint32_t capacity, uint32_t flags, uint32_t& queue) {
  const uint32_t mode = (flags & kBlockingBit ? kLogQueBlocking : kLogQueNonBlocking) |
                        (flags & kQuePriorityOrder ? kLogQuePriorityOrder : kLogQueFifoOrder);
  return router_result(VOS_Log_Que_Create(name, capacity, sizeof(QueueMessage), mode, queue));
}

uint32_t VOS_Que_Delete(uint32_t queue) { return VOS_Log_Que_Delete(queue); }

uint32_t VOS_Que_Read(uint32_t queue, QueueMessage& message, uint32_t flags, uint32_t timeout_ms) {
  uint32_t length = 0;
  return router_result(VOS_Log_Que_Read(queue, mutable_bytes_at(&message, sizeof message),
                                        logical_flags(flags), timeout_ms, length));
}

uint32_t VOS_Que_Write(uint32_t queue, const QueueMessage& message, uint32_t flags,
                       uint32_t timeout_ms) {
  return router_result(VOS_Log_Que_Write(queue, bytes_at(&message, sizeof message),
                                         logical_flags(flags), timeout_ms));
}

uint32_t VOS_Que_GetMsgNum(uint32_t queue, uint32_t& count) {
  return router_result(VOS_Log_Que_GetMsgNum(queue, count));
}

uint32_t VOS_Que_GetMaxNum(uint32_t queue, uint32_t& capacity) {
  return router_result(VOS_Log_GetMaxNum(queue, capacity));
}

uint32_t VOS_Que_GetID(const char* name, uint32_t& queue) {
  return router_result(VOS_Log_Que_GetID(name, queue));
}

bool VOS_Que_CheckIDValid(uint32_t queue) { return VOS_Log_Que_CheckIDValid(queue); }

}  // namespace yrn
