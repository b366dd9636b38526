// RPC's messages and its serving side. The global section guards the procedure table.

#include "os/kernel/rpc.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>

#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/kernel/rpc_internal.h"
#include "os/kernel/tasks.h"

namespace yrn {
namespace {

constexpr uint32_t kTaskPriority = 128;
constexpr uint32_t kHeadSize = sizeof(RPC_HEAD_S);
constexpr uint32_t kMaxDataLength = UINT32_MAX - kHeadSize;
constexpr uint32_t kBareReplyLength = 4;

struct RPC_PROC_S {
  uint32_t number = 0;
  RpcHandler handler = nullptr;  // null in a free row
};

// A message of "rpcq". Its reader owns the arguments.
struct QueuedRequest {
  uint8_t* arguments;
  uintptr_t length;
  uintptr_t node;
  uintptr_t reserved;
};

struct Server {
  std::atomic<bool> started{false};
  std::atomic<uint32_t> queue{0};
  std::atomic<TaskId> task{kNoTask};
  std::array<RPC_PROC_S, kRpcMaxProcedures> procedures;
};
constinit Server server;

RpcMessage behind_head(IpcMessage message) {
  return RpcMessage(static_cast<uint8_t*>(message.release()) + kHeadSize);
}

RPC_PROC_S* find_procedure(uint32_t number) {
  const auto row = std::ranges::find_if(server.procedures, [&](const RPC_PROC_S& procedure) {
    return procedure.handler && procedure.number == number;
  });
  return row == server.procedures.end() ? nullptr : &*row;
}

RpcHandler handler_of(uint32_t number) {
  const GlobalSection section;
  const RPC_PROC_S* procedure = find_procedure(number);
  return procedure ? procedure->handler : nullptr;
}

// A request that finds the queue full is lost, and its call times out.
void RPC_QueueRequest(RpcData request, uint32_t node) {
  uint8_t* arguments = request.message.release();
  const QueuedRequest queued{arguments, request.length, node, 0};
  if (VOS_Que_Write(server.queue, queued, kVosNoWait) != 0) RPC_FreeMsg(arguments);
  VOS_Ev_Write(server.task, kEventMessageSent);
}

void RPC_IpcReceive(IpcEvent event, uint32_t application, uint32_t node, uint32_t peer,
                    IpcMessage message, uint32_t length) {
  VOS_Assert_X(application == kIpcRpc && peer == kIpcRpc);
  if (length < kHeadSize) return;
  const auto head = load<RPC_HEAD_S>(message.data());
  if (!head.has_known_type()) return;
  if (event == IpcEvent::kSendFinished) {
    VOS_Assert_X(head.type != RpcType::kRequest);
    return;
  }
  RpcData data{behind_head(std::move(message)), length - kHeadSize};
  if (head.type == RpcType::kRequest) {
    RPC_QueueRequest(std::move(data), node);
  } else {
    RPC_ReceiveReply(std::move(data));
  }
}

void RPC_ServeRequest(RpcData request, uint32_t node) {
  RPC_HEAD_S head = rpc_head_of(request.message.get());
  const RpcHandler handler = handler_of(head.word_b);
  RpcData reply = handler ? handler(node, head.word_a, request.bytes()) : RpcData();

  std::swap(head.word_a, head.word_b);
  head.type = RpcType::kReplyWithData;
  if (!reply.message) {
    head.type = handler ? RpcType::kBareReply : RpcType::kNoSuchProcedure;
    reply = {RPC_AllocMsg(kBareReplyLength, kMemRpc), kBareReplyLength};
  }
  if (reply.message) send_rpc_message(node, 0, head, reply);
}

uint32_t timeout_until(Deadline deadline) {
  if (deadline == kNoDeadline) return kVosForever;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - MonotonicClock::now());
  return static_cast<uint32_t>(std::max<int64_t>(left.count(), 1));
}

// Every call that is sent wakes the task, so it always knows the earliest time-out.
void RPC_TaskEntry() {
  for (;;) {
    const Deadline next_timeout = RPC_TimerTick();
    QueuedRequest queued{};
    if (VOS_Que_Read(server.queue, queued, kVosNoWait) == 0) {
      RPC_ServeRequest({RpcMessage(queued.arguments), static_cast<uint32_t>(queued.length)},
                       static_cast<uint32_t>(queued.node));
    } else {
      wait_for_any_event(kEventMessageSent, timeout_until(next_timeout));
    }
  }
}

bool start_task() {
  uint32_t queue = 0;
  if (!VOS_Assert_X(VOS_Que_Create("rpcq", kRpcMaxCalls, kQueNonBlocking, queue) == 0)) {
    return false;
  }
  server.queue = queue;
  TaskId task = kNoTask;
  if (VOS_T_Create("RPCQ", kTaskPriority, 0, 0, {}, without_arguments<RPC_TaskEntry>, nullptr,
                   task) != 0) {
    VOS_Que_Delete(server.queue.exchange(0));
    return false;
  }
  server.task = task;
  return true;
}

}  // namespace

bool rpc_started() { return server.started; }

uint32_t send_rpc_message(uint32_t node, uint32_t flags, const RPC_HEAD_S& head, RpcData& data) {
  if (data.length > kMaxDataLength) return kIpcBadArgument;
  IpcMessage message(&(rpc_head_of(data.message.release()) = head));
  const uint32_t result = IPC_Send(kIpcRpc, node, kIpcRpc, uint32_t{head.priority} << 16 | flags,
                                   message, data.length + kHeadSize);
  if (message) data.message = behind_head(std::move(message));
  return result;
}

RpcMessage RPC_AllocMsg(uint32_t length, uint32_t module, CallSite where) {
  if (length == 0 || length > kMaxDataLength) return nullptr;
  IpcMessage message = IPC_AllocMsg(length + kHeadSize, module, where);
  if (!message) return nullptr;
  store(message.data(), RPC_HEAD_S());
  return behind_head(std::move(message));
}

void RPC_FreeMsg(uint8_t* data) {
  if (data && VOS_Assert_X(rpc_head_of(data).has_known_type())) IPC_FreeMsg(&rpc_head_of(data));
}

uint32_t RPC_Init() {
  const GlobalSection section;
  if (IPC_Create(kIpcRpc, IpcMode::kFunction, 0, RPC_IpcReceive) != 0) return kRpcNotStarted;
  server.procedures = {};
  if (!start_task()) {
    IPC_Delete(kIpcRpc);
    return kRpcNotStarted;
  }
  server.started = true;
  return 0;
}

uint32_t RPC_RegisterProc(uint32_t procedure, RpcHandler handler) {
  const GlobalSection section;
  const auto row = std::ranges::find(server.procedures, nullptr, &RPC_PROC_S::handler);
  if (!handler || find_procedure(procedure) || row == server.procedures.end()) {
    return kRpcBadProcedure;
  }
  *row = {procedure, handler};
  return 0;
}

uint32_t RPC_UnregisterProc(uint32_t procedure) {
  const GlobalSection section;
  RPC_PROC_S* row = find_procedure(procedure);
  if (!row) return kRpcBadProcedure;
  *row = {};
  return 0;
}

}  // namespace yrn
