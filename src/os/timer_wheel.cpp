/*
 * Runs relative timers on a hashed wheel. TM_RelTimerInsert puts a node into the bucket of its due
 * tick; TM_RelTimerTick visits one bucket per tick, moves the due nodes to the expired list and
 * then calls the handler for them. A node's `list` tells which list holds it. Insertion and
 * removal take no lock themselves, while the tick changes the same lists inside the global
 * section.
 */
#include "os/timer_wheel.h"

#include <algorithm>
#include <memory>
#include <span>

#include "host/immortal.h"
#include "os/config.h"
#include "os/global_section.h"
#include "os/memory/partitions.h"
#include "os/ticks.h"

namespace yrn {
namespace {

constexpr uint32_t kMemWheel = 1;

struct Bucket {
  UTL_DLL_HEAD_S next_visit;   // due when the wheel next comes by
  UTL_DLL_HEAD_S later_turns;  // started more than a turn ahead; sorted, the earliest first
};

struct Wheel {
  std::span<Bucket> buckets;
  uint32_t now = 0;  // in ticks; wraps
  UTL_DLL_HEAD_S expired;
  RelTimerHandler handler = nullptr;
};

Immortal<Wheel> wheel;

RELTM_NODE_S& as_timer(UTL_DLL_NODE_S* link) { return *static_cast<RELTM_NODE_S*>(link); }

// The number of buckets is a power of two, so neighbouring ticks keep neighbouring buckets when
// the tick count wraps.
Bucket& bucket_of(uint32_t tick) { return wheel->buckets[tick % wheel->buckets.size()]; }

// Unsigned, so it holds across the wrap: due at 3 with `now` at 0xFFFFFFFE gives 5.
uint32_t ticks_left(const RELTM_NODE_S& node) { return node.due_tick - wheel->now; }

void append(UTL_DLL_HEAD_S& list, RELTM_NODE_S& node) {
  UTL_DllAppend(list, node);
  node.list = &list;
}

// Searches from the tail; a node with an equal due tick goes behind those already there.
void insert_sorted(UTL_DLL_HEAD_S& list, RELTM_NODE_S& node) {
  UTL_DLL_NODE_S* before = list.anchor.previous;
  while (before != &list.anchor && ticks_left(as_timer(before)) > ticks_left(node)) {
    before = before->previous;
  }
  UTL_DllInsertBetween(list, *before, node, *before->next);
  node.list = &list;
}

void expire_due_nodes(UTL_DLL_HEAD_S& list) {
  while (list.count != 0 && ticks_left(as_timer(list.anchor.next)) == 0) {
    RELTM_NODE_S& node = as_timer(UTL_DllRemoveHead(list));
    node.state = TimerState::kExpired;
    append(wheel->expired, node);
  }
}

}  // namespace

void VOS_SetRelTimerHook(RelTimerHandler handler) {
  const GlobalSection section;
  wheel->handler = handler;
}

uint32_t TM_RelTimerInit() {
  const GlobalSection section;
  const size_t size = size_t{1} << vos_config().timer_wheel_order;
  auto* buckets =
      static_cast<Bucket*>(VOS_MemAlloc(kMemWheel, kStaticPartition, size * sizeof(Bucket)));
  if (!buckets) return raise_error(kTimerWheelNoMemory, Severity::kRefusal);
  std::uninitialized_default_construct_n(buckets, size);
  wheel->buckets = {buckets, size};
  wheel->now = 0;
  // Returns before the tick hook is set, so the wheel does not turn.
  if (wheel->handler == nullptr && vos_config().includes(VosModule::ZEP_ADP)) return 1;
  tick_hooks.relative_timers.set(TM_RelTimerTick);
  return 0;
}

void TM_RelTimerInsert(RELTM_NODE_S& node) {
  const uint64_t tick_ms = vos_config().ms_per_tick;
  // Rounds to the nearest tick, but to at least one: at 10 ms per tick, 14 ms gives 1, 15 ms gives
  // 2 and 3 ms gives 1. With 0 the node would land in the bucket just visited and miss its tick.
  const uint64_t ticks = std::max<uint64_t>((node.duration_ms + tick_ms / 2) / tick_ms, 1);
  node.due_tick = wheel->now + static_cast<uint32_t>(ticks);
  Bucket& bucket = bucket_of(node.due_tick);
  // A full turn still counts as the next visit: with 8 buckets, 8 ticks lead back to the present
  // bucket, while 9 would be met one visit too early.
  if (ticks <= wheel->buckets.size()) {
    append(bucket.next_visit, node);
  } else {
    insert_sorted(bucket.later_turns, node);
  }
}

void TM_RelTimerRemove(RELTM_NODE_S& node) {
  if (node.list) UTL_DllRemove(*node.list, node);
  node.list = nullptr;
}

uint32_t TM_RelTimerGetRemain(const RELTM_NODE_S& node, uint32_t& milliseconds) {
  const GlobalSection section;
  if (node.list == nullptr || node.list == &wheel->expired) return 1;
  milliseconds = ticks_left(node) * vos_config().ms_per_tick;
  return 0;
}

void TM_RelTimerTick(uint32_t elapsed_ticks) {
  const GlobalSection section;
  for (; elapsed_ticks > 0; --elapsed_ticks) {
    Bucket& bucket = bucket_of(++wheel->now);
    expire_due_nodes(bucket.next_visit);
    expire_due_nodes(bucket.later_turns);
  }
  // Handlers run after all elapsed ticks are counted, so a timer restarted in one counts from the
  // new `now`. The head is read afresh each time, because the lists can change during the pause.
  // The node is unlinked before its handler and not touched afterwards, so the handler may insert
  // it again.
  while (wheel->expired.count != 0) {
    RELTM_NODE_S& node = as_timer(wheel->expired.anchor.next);
    TM_RelTimerRemove(node);
    const RelTimerHandler handler = node.type == kPoolTimerType ? wheel->handler : nullptr;
    const GlobalSectionPause pause;
    if (handler) handler(node);
  }
}

}  // namespace yrn
