/*
 * Brings the protocols up, drives them with a fast and a slow periodic tick, and connects three
 * packet queues to their handlers. The protocols are initialised first, since ticks and packets
 * both lead into them. The exit stops only the ticks.
 */
#include "net/stack.h"

#include <algorithm>
#include <array>

#include "host/immortal.h"
#include "net/ip/domain.h"
#include "net/ip/icmp_reply.h"
#include "net/ip/input.h"
#include "os/global_section.h"
#include "os/kernel/timers.h"
#include "packet/queues.h"

namespace yrn {
namespace {

constexpr uint32_t kFastTickMs = 200;
constexpr uint32_t kSlowTickMs = 500;

struct Ticks {
  SockTimer fast;
  SockTimer slow;
};
Immortal<Ticks> ticks;

void IP_DiscardInput(PacketPtr packet) { packet.reset(); }

struct QueueUse {
  PacketQueue id;
  uint32_t budget;
  PacketHandler handler;
  uint32_t limit;  // 0 keeps the queue's own
};

constexpr std::array kQueues{
    QueueUse{PacketQueue::kIpInput, 300, IP_Input, 1800},
    QueueUse{PacketQueue::kIcmpReflect, 40, ICMP_Reflect, 0},
    QueueUse{PacketQueue::kInterfaceInput, 200, IP_DiscardInput, 400},
};

// Activation is tried only after a successful registration.
bool open_queue(const QueueUse& queue) {
  return QUE_Register(queue.id, queue.budget, queue.handler, nullptr, queue.limit) == 0 &&
         QUE_Activate(queue.id) == 0;
}

}  // namespace

uint32_t IP_StackInit() {
  {
    // The section ends with this block, before the timers start and the queues open.
    const GlobalSection section;
    DOM_Init();
  }
  constexpr uint32_t kFlags = kTimerPeriodic | kTimerKeep;
  ticks->fast.start(kFastTickMs, kFlags, [](uintptr_t) { PF_FastTimo(); });
  ticks->slow.start(kSlowTickMs, kFlags, [](uintptr_t) { PF_SlowTimo(); });
  // Stops at the first queue that fails, leaving the later ones unopened, and gives 1.
  return std::ranges::all_of(kQueues, open_queue) ? 0 : 1;
}

void IP_StackExit() {
  ticks->fast.stop();
  ticks->slow.stop();
}

}  // namespace yrn
