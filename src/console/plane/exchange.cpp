#include "console/plane/exchange.h"

#include "os/kernel/assert.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"

namespace yrn {
namespace {

constexpr uint32_t kReplyQueueCapacity = 100;

static_assert(QueueRecord<CfgQueueMsg>);

// Replies that came after their sender gave up.
void drop_stale_replies(uint32_t queue) {
  CfgQueueMsg record{};
  while (VOS_Que_Read(queue, record, kVosNoWait) == 0) {
    if (CFG_CheckMsg(record.message) == kCfgOk) CFG_FreeMsg(record.message);
  }
}

// Reads the reply's error: with one, the reply is freed and its index reported.
uint32_t take_reply_error(CfgMsg*& reply, uint32_t& error_index) {
  uint32_t code = 0;
  uint32_t index = 0;
  CFG_GetMsgError(reply, code, index);
  if (code == kCfgOk) return kCfgOk;
  error_index = index;
  CFG_FreeMsg(reply);
  reply = nullptr;
  return code;
}

uint32_t send_direct(CfgMsgHandler handler, CfgMsg* request, CfgMsg*& reply,
                     uint32_t& error_index) {
  handler(request, reply);
  if (!VOS_Assert_X(CFG_CheckMsg(reply) == kCfgOk)) {
    reply = nullptr;
    return kCfgNoRecord;
  }
  return take_reply_error(reply, error_index);
}

uint32_t send_queued(const CfgModule& owner, CfgMsg* request, uint32_t timeout_ms, CfgMsg*& reply,
                     uint32_t& error_index) {
  const uint32_t sequence = request->sequence;
  const uint32_t reply_queue = request->reply_queue;
  drop_stale_replies(reply_queue);

  const CfgQueueMsg record{request->sender, reply_queue, owner.module_id, request};
  if (const uint32_t result = VOS_Que_Write(owner.queue_id, record, kVosNoWait); result != 0) {
    CFG_FreeMsg(request);
    error_index = kCfgWholeRequest;
    return result;
  }
  if (owner.events != 0) {
    if (const uint32_t result = VOS_Ev_Write(owner.task_id, owner.events); result != 0) {
      error_index = kCfgWholeRequest;
      return result;
    }
  }

  CfgQueueMsg answer{};
  const uint32_t wait = timeout_ms == 0 ? kVosForever : timeout_ms;
  if (const uint32_t result = VOS_Que_Read(reply_queue, answer, kVosWait, wait); result != 0) {
    error_index = kCfgWholeRequest;
    return result;
  }
  if (!VOS_Assert_X(CFG_CheckMsg(answer.message) == kCfgOk)) return kCfgNoRecord;
  reply = answer.message;
  if (reply->sequence != sequence) {
    error_index = kCfgWholeRequest;
    CFG_FreeMsg(reply);
    reply = nullptr;
    return kCfgWrongSequence;
  }
  return take_reply_error(reply, error_index);
}

}  // namespace

uint32_t CFG_SendMsg(CfgMsg* request, uint32_t timeout_ms, CfgMsg*& reply, uint32_t& error_index,
                     CfgMsgHandler handler) {
  reply = nullptr;
  if (!VOS_Assert_X(CFG_CheckMsg(request) == kCfgOk)) return kCfgNoRecord;
  const uint32_t oid = CFG_GetLastParaOID(request);
  if (oid == 0) {
    CFG_FreeMsg(request);
    return kCfgNoRecord;
  }
  CfgModule owner{};
  if (!find_module_row(module_of_oid(oid), owner)) {
    CFG_FreeMsg(request);
    return kCfgUnknownModule;
  }
  if (handler == nullptr) handler = owner.handler;
  if (handler != nullptr) return send_direct(handler, request, reply, error_index);
  return send_queued(owner, request, timeout_ms, reply, error_index);
}

uint32_t CFG_SendReply(CfgMsg* reply) {
  if (CFG_CheckMsg(reply) != kCfgOk) return kCfgNoRecord;
  const CfgQueueMsg record{reply->sender, reply->reply_queue, 0, reply};
  const uint32_t result = VOS_Que_Write(reply->reply_queue, record, kVosNoWait);
  if (result != 0) CFG_FreeMsg(reply);
  return result;
}

uint32_t CFG_CreateReplyQueue(const char* name, uint32_t& queue) {
  return VOS_Que_Create(name, kReplyQueueCapacity, kQueBlocking, queue);
}

uint32_t CFG_DeleteReplyQueue(uint32_t queue) {
  drop_stale_replies(queue);
  return VOS_Que_Delete(queue);
}

uint32_t CFG_IsQueueValid(uint32_t queue) { return queue != kCfgNoQueue ? 1 : 0; }

}  // namespace yrn
