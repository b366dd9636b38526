// The synchronous exchange of a configuration request and its reply. In direct mode the owner's
// handler runs in the sender's task; in queue mode the request is queued for the owner's task,
// which answers on the sender's own reply queue. Each sender owns its reply queue: a send first
// empties it of the replies that came too late for an earlier request.

#pragma once

#include <cstdint>

#include "console/plane/registry.h"
#include "os/queue.h"

namespace yrn {

inline constexpr uint32_t kCfgNoQueue = 0xFFFFFFFF;

// What travels on the queues: a request carries its owner's module id, a reply 0.
struct CfgQueueMsg {
  uintptr_t sender;
  uintptr_t reply_queue;
  uintptr_t module_id;
  CfgMsg* message;
};

// Takes the request over. The owner is the module of block 0's last record. Gives 0 and the
// reply, which the caller frees; or an error and no reply: 26 for a bad request or one without
// records, 23 for an unknown module, 25 for a reply to another request, a handler's own error
// with its index in `error_index`, or a queue's or event's error. A time-out of 0 waits for ever.
// `error_index` is written only where a reply or the queues gave one.
uint32_t CFG_SendMsg(CfgMsg* request, uint32_t timeout_ms, CfgMsg*& reply, uint32_t& error_index,
                     CfgMsgHandler handler = nullptr);

// For a module in queue mode: posts the reply to the queue that it names, without waiting. 0, 26
// for a bad message, or the queue's error after the reply was freed.
uint32_t CFG_SendReply(CfgMsg* reply);

// A queue of 100 records on which a task waits for its replies.
uint32_t CFG_CreateReplyQueue(const char* name, uint32_t& queue);
// Frees the replies left in it and deletes it.
uint32_t CFG_DeleteReplyQueue(uint32_t queue);
uint32_t CFG_IsQueueValid(uint32_t queue);

}  // namespace yrn
