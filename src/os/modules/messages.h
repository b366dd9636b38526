// Messages between modules (see registry.h). The sender allocates one from a fixed pool, fills in
// the receiver and sends it; the receiver's message task hands it to the module and frees it.
// Any thread may make these calls. They give 0 or one of the numbers below.

#pragma once

#include <cstdint>

#include "base/slot.h"
#include "os/task.h"

namespace yrn {

using Pid = uint32_t;
using Fid = uint32_t;

// Its messages are read before all others.
inline constexpr Pid kTimerPid = 1;

struct VOS_MSG_HEAD_S {
  uint32_t sender_cpu;
  Pid sender_pid;
  uint32_t receiver_cpu;  // vos_config().cpu_id for a module of this process
  Pid receiver_pid;
  uint32_t length;  // of the data

  uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

inline constexpr uint32_t kMsgNoUnits = 0x20000400;
inline constexpr uint32_t kMsgNull = 0x20000401;
inline constexpr uint32_t kMsgWrongStatus = 0x20000402;
inline constexpr uint32_t kMsgGuardDamaged = 0x20000403;
inline constexpr uint32_t kMsgBadReceiver = 0x20000404;
inline constexpr uint32_t kMsgNoReceivingTask = 0x20000405;
inline constexpr uint32_t kMsgInvalid = 0x20000407;
inline constexpr uint32_t kMsgBadPid = 0x20000408;
inline constexpr uint32_t kMsgNoMemory = 0x20000409;
inline constexpr uint32_t kMsgOtherCpu = 0x2000040A;
inline constexpr uint32_t kMsgNoQueueNode = 0x2000040B;

// While the IPC module is included, the 16 bits before a header say where its memory comes from.
// They lie in the head reserve, and are not used unless that has room for them.
enum class MessageOrigin : uint16_t { kIpcBuffer = 1, kPartition = 2, kUnits = 4 };

// The configuration sets none of these.
struct MessageHooks {
  // Sending.
  Slot<uint32_t(uint32_t cpu, uint32_t length, VOS_MSG_HEAD_S&)> send_remote;
  Slot<void(VOS_MSG_HEAD_S&)> sent_remote;
  Slot<void(VOS_MSG_HEAD_S&)> monitor;

  // In the receiving task, in this order.
  Slot<void(VOS_MSG_HEAD_S&)> before_dispatch;
  Slot<bool(VOS_MSG_HEAD_S&)> deliver_empty_timer_message;
  Slot<void(VOS_MSG_HEAD_S&)> before_delivery;
  Slot<void()> after_delivery;  // also after an event function
  Slot<void(uint32_t unit)> freed;
  Slot<void(TaskId)> message_end;
};
inline constinit MessageHooks message_hooks;

// Builds the pool, and makes Module_RootTaskEntry the body of ROOT.
uint32_t MSG_MsgInfoInit();

// A message with its sender and length filled in, or null.
VOS_MSG_HEAD_S* VOS_AllocMsg(Pid sender, uint32_t length);

// Queues a message that was allocated or received. If that fails, a newly allocated one is freed.
uint32_t MSG_SendMsg(Pid sender, VOS_MSG_HEAD_S* message, bool urgent);
inline uint32_t VOS_SendMsg(Pid sender, VOS_MSG_HEAD_S* message) {
  return MSG_SendMsg(sender, message, false);
}
inline uint32_t VOS_SendUrgentMsg(Pid sender, VOS_MSG_HEAD_S* message) {
  return MSG_SendMsg(sender, message, true);
}

// Calls the receiver's message function here and now. The message stays the caller's.
uint32_t VOS_PostMsg(Pid sender, VOS_MSG_HEAD_S* message);

// The group's next message; null if there is none or it was damaged.
VOS_MSG_HEAD_S* VOS_GetMsg(Fid fid);

// Frees a message that was never sent.
uint32_t VOS_FreeMsg(Pid sender, VOS_MSG_HEAD_S* message);

// Frees a received message, unless the receiver has sent it on.
uint32_t VOS_SysFreeMsg(VOS_MSG_HEAD_S* message);

// The same for the task that took the message with VOS_GetMsg. One that it has sent on may by now
// be the next receiver's, or be freed and allocated anew, and is left alone.
uint32_t release_received_message(VOS_MSG_HEAD_S& message);

}  // namespace yrn
