// RPC's calling side. The global section guards the outstanding calls, and is held while a request
// is sent. A call ends once: its end belongs to whoever takes it off the list.

#include <algorithm>
#include <vector>

#include "base/scope_exit.h"
#include "host/immortal.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/kernel/rpc_internal.h"
#include "os/kernel/semaphores.h"
#include "os/memory/pool_ptr.h"

namespace yrn {
namespace {

constexpr uint16_t kPriorities = 5;
constexpr uint32_t kShortestTimeoutMs = 51;
constexpr uint32_t kLongestTimeoutMs = 4'999'999;

// What a synchronous caller waits for, on its own stack.
struct WaitingCaller {
  uint32_t semaphore = 0;
  RpcOutcome outcome = RpcOutcome::kNoAnswer;
  RpcData reply;
};

struct RPC_CALL_S {
  RpcRequest request;
  uint32_t sequence = 0;
  Deadline deadline = kNoDeadline;  // a synchronous caller watches the time itself
  RpcCallback callback = nullptr;
  uintptr_t user_word = 0;
  WaitingCaller* caller = nullptr;
};
using CallPtr = PoolPtr<RPC_CALL_S>;

struct Calls {
  std::vector<CallPtr> outstanding;  // the earliest deadline first
  uint32_t next_sequence = 0;
};
Immortal<Calls> calls;

// Nothing waits for ever.
uint32_t timeout_of(const RpcRequest& request) { return std::max(request.timeout_ms, 1U); }

// Makes the record of a new call, or tells why not.
uint32_t admit(RpcRequest request, CallPtr& call) {
  VOS_Assert_X(rpc_started());
  VOS_Assert_X(request.priority < kPriorities);
  VOS_Assert_X(request.timeout_ms >= kShortestTimeoutMs && request.timeout_ms <= kLongestTimeoutMs);
  if (calls->outstanding.size() >= kRpcMaxCalls) return kRpcTooManyCalls;
  if (!VOS_Assert_X(request.arguments.message != nullptr)) return kRpcNoMemory;
  call = make_pooled<RPC_CALL_S>(kMemRpc, std::move(request), calls->next_sequence++);
  return call ? 0 : kRpcNoMemory;
}

void RPC_InsertTimer(CallPtr call) {
  const auto place = std::ranges::upper_bound(calls->outstanding, call->deadline, {},
                                              [](const CallPtr& other) { return other->deadline; });
  calls->outstanding.insert(place, std::move(call));
}

// Sends the request and moves the call to the list. A call that cannot be sent stays with `call`.
uint32_t launch(CallPtr& call) {
  RpcRequest& request = call->request;
  const RPC_HEAD_S head{RpcType::kRequest, request.priority, request.caller_word, request.procedure,
                        call->sequence};
  const uint32_t result = send_rpc_message(request.node, kIpcSynchronous, head, request.arguments);
  if (result == 0) RPC_InsertTimer(std::move(call));
  return result;
}

template <typename Predicate>
CallPtr take_call(Predicate matches) {
  const auto found =
      std::ranges::find_if(calls->outstanding, [&](const CallPtr& call) { return matches(*call); });
  if (found == calls->outstanding.end()) return nullptr;
  CallPtr call = std::move(*found);
  calls->outstanding.erase(found);
  return call;
}

void RPC_WakeCaller(WaitingCaller& caller, RpcOutcome outcome, RpcData reply) {
  caller.outcome = outcome;
  caller.reply = std::move(reply);
  VOS_Sm_V(caller.semaphore);
}

// The caller holds the global section, which a callback runs without.
void end_call(CallPtr call, RpcOutcome outcome = RpcOutcome::kNoAnswer, RpcData reply = {}) {
  if (call->caller) {
    RPC_WakeCaller(*call->caller, outcome, std::move(reply));
  } else if (call->callback) {
    const GlobalSectionPause pause;
    call->callback(outcome, call->request, std::move(reply), call->user_word);
  }
}

}  // namespace

uint32_t RPC_CallAsync(RpcRequest request, RpcCallback callback, uintptr_t user_word) {
  VOS_Assert_X(callback != nullptr);
  const GlobalSection section;
  CallPtr call;
  if (const uint32_t error = admit(std::move(request), call)) return error;
  call->deadline = deadline_for(timeout_of(call->request));
  call->callback = callback;
  call->user_word = user_word;
  const uint32_t result = launch(call);
  if (call) end_call(std::move(call));
  return result;
}

uint32_t RPC_CallSync(RpcRequest request, RpcData& reply) {
  reply = {};
  const uint32_t timeout_ms = timeout_of(request);
  const GlobalSection section;
  CallPtr call;
  if (const uint32_t error = admit(std::move(request), call)) return error;
  WaitingCaller caller;
  if (const uint32_t error = VOS_Sm_Create(nullptr, 0, 1, kSmFifoOrder, caller.semaphore)) {
    return error;
  }
  const ScopeExit withdraw([&] {
    take_call([&](const RPC_CALL_S& other) { return other.caller == &caller; });
    VOS_Sm_Delete(caller.semaphore);
  });

  call->caller = &caller;
  if (launch(call) == 0) {
    const GlobalSectionPause pause;
    VOS_Sm_P(caller.semaphore, kVosWait, timeout_ms);
  }
  reply = std::move(caller.reply);
  return caller.outcome == RpcOutcome::kAnswered ? 0 : kRpcNoAnswer;
}

void RPC_ReceiveReply(RpcData reply) {
  const RPC_HEAD_S head = rpc_head_of(reply.message.get());
  if (head.type != RpcType::kReplyWithData) reply = {};
  const RpcOutcome outcome =
      head.type == RpcType::kNoSuchProcedure ? RpcOutcome::kNoSuchProcedure : RpcOutcome::kAnswered;
  const GlobalSection section;
  CallPtr call =
      take_call([&](const RPC_CALL_S& other) { return other.sequence == head.sequence; });
  if (call) end_call(std::move(call), outcome, std::move(reply));
}

Deadline RPC_TimerTick() {
  const GlobalSection section;
  const Deadline now = MonotonicClock::now();
  while (!calls->outstanding.empty()) {
    const Deadline earliest = calls->outstanding.front()->deadline;
    if (earliest > now) return earliest;
    end_call(take_call([](const RPC_CALL_S&) { return true; }));
  }
  return kNoDeadline;
}

void RPC_AbortNode(uint32_t node) {
  const GlobalSection section;
  // All are taken before any ends, so that a callback may make a new call to the node. A waiting
  // caller could leave while a callback runs, so those are told at once.
  std::vector<CallPtr> to_call_back;
  const auto is_to_node = [&](const RPC_CALL_S& call) { return call.request.node == node; };
  while (CallPtr call = take_call(is_to_node)) {
    if (call->caller) {
      end_call(std::move(call));
    } else {
      to_call_back.push_back(std::move(call));
    }
  }
  for (CallPtr& call : to_call_back) end_call(std::move(call));
}

}  // namespace yrn
