// The five queues through which packets enter the stack. Any thread may add a packet; the SOCK task
// runs the handlers, at most a budget of packets a queue and pass, so that neither one queue nor
// all of them can starve its timers. All calls but those that add take the global section.
//
// Unless said otherwise a result is 0, or 1 for a bad id or a queue in the wrong state.

#pragma once

#include <cstdint>

#include "packet/mbuf.h"

namespace yrn {

// The ids run from 1 to 5; two of them have no use.
enum class PacketQueue : uint32_t { kIpInput = 2, kIcmpReflect = 3, kInterfaceInput = 5 };

// Runs in the SOCK task, inside the global section.
using PacketHandler = void (*)(PacketPtr packet);
// Whether QUE_PurgeMatched is to free the packet.
using PacketFilter = bool (*)(const MBUF_S& packet, uintptr_t first, uintptr_t second);

// Frees every queued packet and leaves all queues unregistered.
void QUE_Init();

// Leaves the queue registered and inactive. A limit of 1 to 10000 waiting packets also empties it;
// any other keeps the limit it had, at first 1024.
uint32_t QUE_Register(PacketQueue id, uint32_t budget, PacketHandler handler, PacketFilter filter,
                      uint32_t limit);
uint32_t QUE_Unregister(PacketQueue id);

// Only active queues are served. The others keep their packets, and take more.
uint32_t QUE_Activate(PacketQueue id);
uint32_t QUE_Deactivate(PacketQueue id);

// Appends the packet to the queue that its `info.ulQueueId` names. Always gives 0: a packet that
// finds no room, or no such queue, is freed.
uint32_t QUE_Enqueue(PacketPtr packet);
void enqueue(PacketQueue id, PacketPtr packet);

// While one lives, the packets that its thread adds wake the SOCK task several at a time, and the
// last of them when it ends. A wake-up costs more than a packet does.
class PacketBurst {
 public:
  [[nodiscard]] PacketBurst();
  PacketBurst(const PacketBurst&) = delete;
  PacketBurst& operator=(const PacketBurst&) = delete;
  ~PacketBurst();

 private:
  friend uint32_t QUE_Enqueue(PacketPtr packet);
  static void count_packet();

  PacketBurst* const outer_;
  uint32_t packets_ = 0;
};

// To the IP input queue: the given packet, or one of 100 zero bytes.
void QUE_InputPacket(PacketPtr packet);
void QUE_TestInputPacket();

// Frees the queue's packets that its filter matches.
uint32_t QUE_PurgeMatched(PacketQueue id, uintptr_t first, uintptr_t second);

// The limit; a new one above 10000 is ignored. The getter gives 0 on failure.
uint32_t QUE_GetMaxLen(PacketQueue id);
uint32_t QUE_SetMaxLen(PacketQueue id, uint32_t limit);
uint32_t QUE_IncreaseMaxLen(PacketQueue id, uint32_t step);
uint32_t QUE_DecreaseMaxLen(PacketQueue id, uint32_t step);

// The budget; a new one outside 1 to 1024 is refused. The getter gives 0 on failure.
uint32_t QUE_GetBudget(PacketQueue id);
uint32_t QUE_SetBudget(PacketQueue id, uint16_t budget);
uint32_t QUE_AdjustBudget(PacketQueue id, int16_t step);

// For the SOCK task.

// Whether a pass was asked for since the last call.
bool take_schedule_request();
// One pass over the active queues in the order of their ids. Asks for another when packets remain.
void QUE_Schedule();

}  // namespace yrn
