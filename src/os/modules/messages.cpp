#include "os/modules/messages.h"

#include <cstring>

#include "base/bytes.h"
#include "os/config.h"
#include "os/dispatcher.h"
#include "os/event.h"
#include "os/global_section.h"
#include "os/memory/partitions.h"
#include "os/modules/message_units.h"
#include "os/modules/records.h"

namespace yrn {
namespace {

bool origins_are_marked() {
  return vos_config().includes(VosModule::IPC) &&
         vos_config().message_head_reserve >= sizeof(MessageOrigin);
}

uint8_t* before(VOS_MSG_HEAD_S& message, size_t bytes) {
  return reinterpret_cast<uint8_t*>(&message) - bytes;
}

bool comes_from(VOS_MSG_HEAD_S* message, MessageOrigin origin) {
  return message && origins_are_marked() &&
         load<MessageOrigin>(before(*message, sizeof origin)) == origin;
}

// The start of the partition block that holds a message, or null for one in the units.
void* partition_block_of(VOS_MSG_HEAD_S* message) {
  constexpr size_t kPartitionHead = 4;
  constexpr size_t kIpcHead = 36;
  if (comes_from(message, MessageOrigin::kPartition)) return before(*message, kPartitionHead);
  if (comes_from(message, MessageOrigin::kIpcBuffer)) return before(*message, kIpcHead);
  return nullptr;
}

VOS_MSG_HEAD_S* copy_into_units(Pid sender, const VOS_MSG_HEAD_S& message) {
  VOS_MSG_HEAD_S* copy = VOS_AllocMsg(sender, message.length);
  if (copy) std::memcpy(copy, &message, sizeof message + message.length);
  return copy;
}

uint32_t send_remote(VOS_MSG_HEAD_S& message) {
  if (!vos_config().includes(VosModule::IPC)) return kMsgOtherCpu;
  const GlobalSectionPause pause;
  if (message_hooks.send_remote(message.receiver_cpu, message.length, message) != VOS_OK) {
    return kMsgOtherCpu;
  }
  message_hooks.sent_remote(message);
  return VOS_OK;
}

uint32_t send_local(VOS_MSG_HEAD_S& message, bool urgent) {
  if (message.receiver_pid >= kPidCount) return kMsgBadReceiver;
  const TaskId task = Module_GetMsgTaskOfPID(message.receiver_pid);
  const FidRecord& group = *fid_record(kFidOfPid[message.receiver_pid]);
  const auto queue = message.sender_pid == kTimerPid ? group.first_queue : group.normal_queue;
  if (task == kNoTask || !queue) return kMsgNoReceivingTask;

  SysQueueNode* node = get_sys_queue(kFreeNodeQueue);
  if (!node) return kMsgNoQueueNode;
  node->message = &message;
  (urgent ? insert_sys_queue_head : append_sys_queue)(*queue, node);

  const VosConfig& config = vos_config();
  if (config.includes(VosModule::MONITOR)) message_hooks.monitor(message);
  if (config.check_message_overload) check_sys_queue_overload();
  if (config.direct_events) {
    VOS_EventWrite(task, kEventMessageSent);
  } else {
    defer_events(task, kEventMessageSent);
  }
  return VOS_OK;
}

uint32_t send_unit(Pid sender, uint32_t unit, bool urgent) {
  if (sender >= kPidCount) return kMsgBadPid;
  UnitStatus& status = MSG_GetUnitTable()[unit].status;
  const UnitStatus unsent = status;
  if (unsent != UnitStatus::kAllocated && unsent != UnitStatus::kReceived) return kMsgWrongStatus;
  if (!end_guard_intact(unit)) report_error(kMsgGuardDamaged, Severity::kFailure);

  status = UnitStatus::kSent;
  VOS_MSG_HEAD_S& message = message_in_unit(unit);
  const bool local = message.receiver_cpu == vos_config().cpu_id;
  const uint32_t result = local ? send_local(message, urgent) : send_remote(message);
  if (result != VOS_OK) status = unsent;
  return result;
}

uint32_t check_queued_unit(uint32_t unit) {
  if (MSG_GetUnitStatus(unit) != UnitStatus::kSent) return kMsgWrongStatus;
  return start_guard_intact(unit) ? VOS_OK : kMsgGuardDamaged;
}

}  // namespace

uint32_t MSG_MsgInfoInit() {
  if (!MSG_UnitsInit()) return record_error(kMsgNoMemory);
  vos_hooks().root_entry.set(Module_RootTaskEntry);
  return VOS_OK;
}

VOS_MSG_HEAD_S* VOS_AllocMsg(Pid sender, uint32_t length) {
  if (sender >= kPidCount) {
    raise_error(kMsgBadPid, Severity::kMisuse);
    return nullptr;
  }
  const GlobalSection section;
  const uint64_t count = units_for_length(length);
  if (count > MSG_GetFreeUnitNum()) return nullptr;
  const auto unit = MSG_AllocUnits(static_cast<uint32_t>(count));
  if (!unit) {
    raise_error(kMsgNoUnits, Severity::kFailure);
    return nullptr;
  }
  if (vos_config().check_message_overload) MSG_CheckOverload();

  VOS_MSG_HEAD_S& message = message_in_unit(*unit);
  message = {.sender_cpu = vos_config().cpu_id, .sender_pid = sender, .length = length};
  if (origins_are_marked()) store(before(message, sizeof(MessageOrigin)), MessageOrigin::kUnits);
  return &message;
}

uint32_t MSG_SendMsg(Pid sender, VOS_MSG_HEAD_S* message, bool urgent) {
  if (!message) return raise_error(kMsgNull, Severity::kFailure);
  if (partition_block_of(message)) {
    message = copy_into_units(sender, *message);
    if (!message) return raise_error(kMsgNoUnits, Severity::kFailure);
  }
  const GlobalSection section;
  const auto unit = MSG_UnitIndex(message);
  if (!unit) return raise_error(kMsgInvalid, Severity::kFailure);
  const uint32_t result = send_unit(sender, *unit, urgent);
  if (result == VOS_OK) return VOS_OK;
  if (MSG_GetUnitStatus(*unit) == UnitStatus::kAllocated) MSG_FreeUnits(*unit);
  return raise_error(result, Severity::kFailure);
}

uint32_t VOS_PostMsg(Pid sender, VOS_MSG_HEAD_S* message) {
  if (sender >= kPidCount) return raise_error(kMsgBadPid, Severity::kMisuse);
  if (!message) return raise_error(kMsgNull, Severity::kFailure);
  if (message->receiver_cpu != vos_config().cpu_id) {
    return raise_error(kMsgOtherCpu, Severity::kFailure);
  }
  if (message->receiver_pid >= kPidCount) return raise_error(kMsgBadPid, Severity::kMisuse);
  const MessageFunction function = copy_of(*pid_record(message->receiver_pid)).message_function;
  if (!function) return raise_error(kModuleNoMessageFunction, Severity::kFailure);
  function(*message);
  return VOS_OK;
}

VOS_MSG_HEAD_S* VOS_GetMsg(Fid fid) {
  const GlobalSection section;
  const FidRecord* group = fid_record(fid);
  if (!group || !group->first_queue || !group->normal_queue) {
    raise_error(kMsgInvalid, Severity::kFailure);
    return nullptr;
  }
  SysQueueNode* node = get_sys_queue(*group->first_queue);
  if (!node) node = get_sys_queue(*group->normal_queue);
  if (!node) return nullptr;
  VOS_MSG_HEAD_S* message = node->message;
  append_sys_queue(kFreeNodeQueue, node);
  if (comes_from(message, MessageOrigin::kPartition)) return message;

  const auto unit = MSG_UnitIndex(message);
  if (const uint32_t error = unit ? check_queued_unit(*unit) : kMsgInvalid) {
    if (unit) MSG_FreeUnits(*unit);
    raise_error(error, Severity::kFailure);
    return nullptr;
  }
  MSG_ModifyMsgStatus(message, UnitStatus::kReceived);
  MSG_GetUnitTable()[*unit].receiver = VOS_GetCurrentTaskID();
  return message;
}

uint32_t VOS_FreeMsg(Pid sender, VOS_MSG_HEAD_S* message) {
  if (sender >= kPidCount) return raise_error(kMsgBadPid, Severity::kMisuse);
  const GlobalSection section;
  const auto unit = MSG_UnitIndex(message);
  if (!unit) return raise_error(kMsgInvalid, Severity::kFailure);
  if (MSG_GetUnitStatus(*unit) != UnitStatus::kAllocated) {
    return raise_error(kMsgWrongStatus, Severity::kFailure);
  }
  MSG_FreeUnits(*unit);
  return VOS_OK;
}

uint32_t VOS_SysFreeMsg(VOS_MSG_HEAD_S* message) {
  constexpr uint32_t kIpcModuleId = 7;
  const GlobalSection section;
  if (void* block = partition_block_of(message)) {
    return VOS_MemPtFree(kIpcModuleId, kBlockPartition, block);
  }
  const auto unit = MSG_UnitIndex(message);
  if (!unit) return raise_error(kMsgInvalid, Severity::kFailure);
  const UnitStatus status = MSG_GetUnitStatus(*unit);
  if (status == UnitStatus::kSent) return VOS_OK;
  if (status != UnitStatus::kReceived) return raise_error(kMsgWrongStatus, Severity::kFailure);
  message_hooks.freed(*unit);
  MSG_FreeUnits(*unit);
  return VOS_OK;
}

uint32_t release_received_message(VOS_MSG_HEAD_S& message) {
  const GlobalSection section;
  const auto unit = MSG_UnitIndex(&message);
  if (unit && MSG_GetUnitTable()[*unit].receiver != VOS_GetCurrentTaskID()) return VOS_OK;
  return VOS_SysFreeMsg(&message);
}

}  // namespace yrn
