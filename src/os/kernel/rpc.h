// Remote procedure calls over IPC: a module registers numbered procedures, and others call them on
// a node. The task RPCQ runs the procedures, one at a time. Start-up does not start the layer.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/call_site.h"
#include "host/owned.h"

namespace yrn {

inline constexpr uint32_t kIpcRpc = 19;
inline constexpr uint32_t kRpcMaxProcedures = 100;
inline constexpr uint32_t kRpcMaxCalls = 1000;

inline constexpr uint32_t kRpcNotStarted = 1;
inline constexpr uint32_t kRpcNoMemory = 2;  // also for null arguments
inline constexpr uint32_t kRpcNoAnswer = 3;  // not sent, timed out, aborted or no such procedure
inline constexpr uint32_t kRpcTooManyCalls = 4;
inline constexpr uint32_t kRpcBadProcedure = 5;

// Frees arguments or reply data; null is ignored.
void RPC_FreeMsg(uint8_t* data);
using RpcMessage = Owned<uint8_t, RPC_FreeMsg>;

// Room for arguments or reply data, zeroed. Null without memory or for a length of 0.
RpcMessage RPC_AllocMsg(uint32_t length, uint32_t module, CallSite where = CallSite::here());

// A message, or none, and how much of it counts.
struct RpcData {
  RpcMessage message;
  uint32_t length = 0;

  ByteView bytes() const { return {message.get(), length}; }
};

// Needs IPC. Gives 0 or kRpcNotStarted, the latter also when it has run before.
uint32_t RPC_Init();

// Serving.

// Gives the reply data, if there are any.
using RpcHandler = RpcData (*)(uint32_t source_node, uint32_t caller_word, ByteView arguments);

// 0, or kRpcBadProcedure: the number is taken or the table full; the number is not registered.
uint32_t RPC_RegisterProc(uint32_t procedure, RpcHandler handler);
uint32_t RPC_UnregisterProc(uint32_t procedure);

// Calling.

struct RpcRequest {
  uint32_t caller_word = 0;  // for the procedure
  uint32_t node = 0;
  uint32_t procedure = 0;
  uint16_t priority = 0;  // 0 to 4; nothing acts on it
  RpcData arguments;
  uint32_t timeout_ms = 0;  // above 50 and below 5,000,000
};

// Waits for the answer; `reply` stays empty if it has no data. Gives 0, kRpcNoAnswer, kRpcNoMemory,
// kRpcTooManyCalls or the error of VOS_Sm_Create.
uint32_t RPC_CallSync(RpcRequest request, RpcData& reply);

enum class RpcOutcome : uint32_t { kNoAnswer = 0, kNoSuchProcedure = 1, kAnswered = 3 };

// Runs outside the global section: in RPCQ, or in the thread whose send failed or that aborted.
using RpcCallback = void (*)(RpcOutcome outcome, const RpcRequest& request, RpcData reply,
                             uintptr_t user_word);

// Gives 0 or the error of IPC_Send, and the callback then runs exactly once; or refuses the call
// with kRpcNoMemory or kRpcTooManyCalls.
uint32_t RPC_CallAsync(RpcRequest request, RpcCallback callback, uintptr_t user_word);

// Ends every outstanding call to the node without an answer.
void RPC_AbortNode(uint32_t node);

}  // namespace yrn
