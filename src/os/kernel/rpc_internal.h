// What the calling and the serving side of RPC share.

#pragma once

#include <cstdint>

#include "host/monotonic_clock.h"
#include "os/kernel/ipc.h"
#include "os/kernel/rpc.h"

namespace yrn {

inline constexpr uint32_t kMemRpc = 0x10000011;

enum class RpcType : uint16_t { kRequest = 1, kReplyWithData, kBareReply, kNoSuchProcedure };

// The start of the IPC data, directly in front of the arguments or the reply data.
struct RPC_HEAD_S {
  RpcType type = RpcType::kRequest;
  uint16_t priority = 0;
  // The caller's word and the procedure in a request; the other way round in a reply.
  uint32_t word_a = 0;
  uint32_t word_b = 0;
  uint32_t sequence = 0;

  bool has_known_type() const {
    return type >= RpcType::kRequest && type <= RpcType::kNoSuchProcedure;
  }
};
static_assert(sizeof(RPC_HEAD_S) == 16);

inline RPC_HEAD_S& rpc_head_of(uint8_t* data) { return reinterpret_cast<RPC_HEAD_S*>(data)[-1]; }

bool rpc_started();

// Sends the data behind this head. Gives the result of IPC_Send, which may take the message.
uint32_t send_rpc_message(uint32_t node, uint32_t flags, const RPC_HEAD_S& head, RpcData& data);

// Ends the call that the reply answers, if it is still outstanding.
void RPC_ReceiveReply(RpcData reply);

// Ends the asynchronous calls whose time has come, and tells when the next one's will.
Deadline RPC_TimerTick();

}  // namespace yrn
