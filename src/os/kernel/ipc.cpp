// Every delivery is local and ends inside IPC_Send, so a synchronous sender has nothing to wait
// for.
//
// The application table has a lock of its own, which is held across a write to a queue but never
// across a receive function.

#include "os/kernel/ipc.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>

#include "host/immortal.h"
#include "os/error.h"
#include "os/global_section.h"
#include "os/kernel/ipc_nodes.h"
#include "os/kernel/queues.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr uint32_t kIpcErrorBase = 0x20001D00;
constexpr uint32_t kMemIpc = 0x12345678;

constexpr uint32_t kPriorityShift = 14;
constexpr uint32_t kApplicationMask = (1U << kPriorityShift) - 1;

// A short message's block begins at its kind.
enum class MessageKind : uint8_t { kFull = 1, kShort = 10 };

// Lies directly in front of a message's data.
struct IPC_MSG_HEAD_S {
  uint32_t reserved;
  uint16_t expected;
  uint16_t finished;
  std::array<IpcSendStatus, 8> node_results;
  uint32_t group;
  MessageKind kind;
  bool synchronous;
  uint16_t spare;
  uint16_t source_node;
  uint16_t source;
  uint16_t destination_node;
  uint16_t destination;  // below the priority
  uint32_t capacity;
  uint32_t length;
};
static_assert(sizeof(IPC_MSG_HEAD_S) == 40 && offsetof(IPC_MSG_HEAD_S, kind) == 20);

struct IPC_APP_S {
  IpcMode mode;
  uint32_t queue;
  IpcFunction function;
};

struct Applications {
  std::atomic<bool> started{false};
  std::mutex mutex;
  std::array<std::optional<IPC_APP_S>, kIpcApplications> rows;
};

Immortal<Applications> applications;

IPC_MSG_HEAD_S& head_of(void* data) { return static_cast<IPC_MSG_HEAD_S*>(data)[-1]; }

MessageKind* kind_of(void* data) {
  return static_cast<MessageKind*>(data) -
         (sizeof(IPC_MSG_HEAD_S) - offsetof(IPC_MSG_HEAD_S, kind));
}

uint32_t check_application(uint32_t application, CallSite where = CallSite::here()) {
  if (!ipc_started()) return ipc_error(kIpcNotStarted, where);
  return application < kIpcApplications ? 0 : ipc_error(kIpcBadApplication, where);
}

bool is_registered(uint32_t application) {
  const std::lock_guard lock(applications->mutex);
  return applications->rows[application].has_value();
}

// Hands the message over, or frees it.
bool notify(uint32_t application, IpcEvent event, uint32_t node, uint32_t peer, IpcMessage message,
            CallSite where = CallSite::here()) {
  const uint32_t length = head_of(message.data()).length;
  std::unique_lock lock(applications->mutex);
  const std::optional<IPC_APP_S> row = applications->rows[application];
  if (row && row->mode == IpcMode::kQueue) {
    const IPC_QUE_MSG_S notice{event, message.data(), length, 0};
    if (VOS_Que_Write(row->queue, notice, kVosNoWait) != 0) return false;
    message.release();
    return true;
  }
  lock.unlock();
  if (!row) {
    ipc_error(kIpcNotRegistered, where);
    return false;
  }
  row->function(event, application, node, peer, std::move(message), length);
  return true;
}

bool IPC_ReceiveNotify(IpcMessage copy) {
  const IPC_MSG_HEAD_S head = head_of(copy.data());
  return notify(head.destination & kApplicationMask, IpcEvent::kReceived, head.source_node,
                head.source, std::move(copy));
}

bool IPC_Send2Self(const IpcMessage& message) {
  const IPC_MSG_HEAD_S& head = head_of(message.data());
  IpcMessage copy = IPC_AllocMsg(head.length, kMemIpc);
  if (!copy) {
    ipc_error(kIpcNoMemory);
    return false;
  }
  head_of(copy.data()) = head;
  head_of(copy.data()).capacity = head.length;
  std::memcpy(copy.data(), message.data(), head.length);
  return IPC_ReceiveNotify(std::move(copy));
}

uint32_t IPC_SendFinishNotify(IpcMessage& message, bool delivered) {
  IPC_MSG_HEAD_S& head = head_of(message.data());
  head.node_results[kIpcOwnNode] = delivered ? IpcSendStatus::kDelivered : IpcSendStatus::kFailed;
  head.finished = head.expected;
  if (head.synchronous) return delivered ? 0 : ipc_error(kIpcNotDelivered);
  notify(head.source, IpcEvent::kSendFinished, head.group, head.destination & kApplicationMask,
         std::move(message));
  return 0;
}

uint32_t IPC_Singlecast(uint32_t node, IpcMessage& message) {
  if (node != kIpcOwnNode) return ipc_error(kIpcBadNode);
  return IPC_SendFinishNotify(message, IPC_Send2Self(message));
}

uint32_t IPC_Multicast(uint32_t group, IpcMessage& message) {
  const GlobalSection section;
  if (const uint32_t error = check_ipc_group(group)) return error;
  head_of(message.data()).group = group;
  return IPC_SendFinishNotify(message, IPC_Send2Self(message));
}

uint32_t IPC_Boardcast(IpcMessage& message) {
  const IpcBroadcastHooks& range = ipc_broadcast_hooks;
  const bool reaches_own_node =
      !range.first_node || !range.last_node || range.first_node() == kIpcOwnNode;
  return IPC_SendFinishNotify(message, reaches_own_node && IPC_Send2Self(message));
}

void address(IPC_MSG_HEAD_S& head, uint32_t source, uint32_t destination, uint32_t flags,
             uint32_t length) {
  const uint32_t priority = (flags >> 16) - 1;
  head = {.expected = 1,
          .kind = head.kind,
          .synchronous = (flags & kIpcSynchronous) != 0,
          .source_node = kIpcOwnNode,
          .source = static_cast<uint16_t>(source),
          .destination_node = kIpcOwnNode,
          .destination = static_cast<uint16_t>(priority << kPriorityShift | destination),
          .capacity = head.capacity,
          .length = length};
}

}  // namespace

bool ipc_started() { return applications->started; }

uint32_t ipc_error(uint32_t number, CallSite where) {
  raise_error(kIpcErrorBase + number, Severity::kFailure, where);
  return number;
}

uint32_t check_ipc_mode(IpcMode mode, uint32_t queue, bool has_function, CallSite where) {
  if (mode == IpcMode::kFunction) return has_function ? 0 : ipc_error(kIpcNoFunction, where);
  return mode == IpcMode::kQueue && queue != 0 ? 0 : ipc_error(kIpcNoQueue, where);
}

uint32_t IPC_Init() {
  const GlobalSection section;
  if (ipc_started()) return 0;
  const uint32_t result = init_ipc_nodes();
  applications->started = result == 0;
  return result;
}

uint32_t IPC_Create(uint32_t application, IpcMode mode, uint32_t queue, IpcFunction function) {
  if (const uint32_t error = check_application(application)) return error;
  if (const uint32_t error = check_ipc_mode(mode, queue, function != nullptr)) return error;
  const std::lock_guard lock(applications->mutex);
  std::optional<IPC_APP_S>& row = applications->rows[application];
  if (row) return ipc_error(kIpcAlreadyRegistered);
  row = {mode, queue, function};
  return 0;
}

uint32_t IPC_Delete(uint32_t application) {
  if (const uint32_t error = check_application(application)) return error;
  const std::lock_guard lock(applications->mutex);
  std::optional<IPC_APP_S>& row = applications->rows[application];
  if (!row) return ipc_error(kIpcNotRegistered);
  row.reset();
  return 0;
}

IpcMessage IPC_AllocMsg(uint32_t length, uint32_t module, CallSite where) {
  if (length == 0) return {};
  const size_t size = sizeof(IPC_MSG_HEAD_S) + length;
  auto* head = static_cast<IPC_MSG_HEAD_S*>(VOS_Malloc_X(module, size, where));
  if (!head) return {};
  *head = {.kind = MessageKind::kFull, .capacity = length, .length = length};
  return IpcMessage(std::memset(head + 1, 0, length));
}

void IPC_FreeMsg(void* data, CallSite where) {
  if (!data) return;
  MessageKind* kind = kind_of(data);
  if (*kind == MessageKind::kShort) {
    VOS_Free_X(kind, where);
  } else if (*kind == MessageKind::kFull) {
    IPC_MSG_HEAD_S* head = &head_of(data);
    VOS_Free_X(head, where);
  }
}

MutableBytes IpcMessage::bytes() const {
  return mutable_bytes_at(data_, data_ ? head_of(data_).capacity : 0);
}

uint32_t IPC_Send(uint32_t source, uint32_t node_or_group, uint32_t destination, uint32_t flags,
                  IpcMessage& message, uint32_t length) {
  if (const uint32_t error = check_application(source)) return error;
  if (const uint32_t error = check_application(destination)) return error;
  if (!message || length > message.bytes().size()) return ipc_error(kIpcBadArgument);
  if (!is_registered(source)) return ipc_error(kIpcNotRegistered);

  address(head_of(message.data()), source, destination, flags, length);
  if (flags & kIpcBroadcast) return IPC_Boardcast(message);
  if (flags & kIpcToGroup) return IPC_Multicast(node_or_group, message);
  return IPC_Singlecast(node_or_group, message);
}

uint32_t IPC_GetSendStatus(IpcSendStatus& status, const IpcMessage& message) {
  if (!ipc_started()) return ipc_error(kIpcNotStarted);
  if (!message) return ipc_error(kIpcBadArgument);
  if (*kind_of(message.data()) != MessageKind::kFull) return ipc_error(kIpcNotAMessage);
  status = head_of(message.data()).node_results[kIpcOwnNode];
  return 0;
}

bool IpcMailbox::open(uint32_t application, const char* queue_name, uint32_t capacity) {
  uint32_t queue = 0;
  if (VOS_Que_Create(queue_name, capacity, kQueBlocking, queue) != 0) return false;
  if (IPC_Create(application, IpcMode::kQueue, queue) != 0) {
    VOS_Que_Delete(queue);
    return false;
  }
  application_ = application;
  queue_ = queue;
  return true;
}

void IpcMailbox::close() {
  if (queue_ == 0) return;
  IPC_Delete(application_);
  IPC_QUE_MSG_S unread{};
  while (VOS_Que_Read(queue_, unread, kVosNoWait) == 0) IPC_FreeMsg(unread.message);
  VOS_Que_Delete(std::exchange(queue_, 0));
}

IpcMessage IpcMailbox::receive(uint32_t flags, uint32_t timeout_ms) const {
  IPC_QUE_MSG_S notice{};
  VOS_Que_Read(queue_, notice, flags, timeout_ms);
  return IpcMessage(notice.message);
}

void wake_ipc_mailbox(uint32_t application) {
  if (check_application(application) != 0) return;
  const std::lock_guard lock(applications->mutex);
  const std::optional<IPC_APP_S>& row = applications->rows[application];
  if (row && row->mode == IpcMode::kQueue) VOS_Que_Write(row->queue, IPC_QUE_MSG_S{}, kVosNoWait);
}

}  // namespace yrn
