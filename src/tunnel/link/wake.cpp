#include "tunnel/link/wake.h"

#include <atomic>

#include "host/held_wakes.h"
#include "os/local_wake.h"
#include "tunnel/link/link.h"

namespace yrn {
namespace {

enum class PollState { kAwake, kAsleep, kWanted };
std::atomic<PollState> g_state{PollState::kAwake};

}  // namespace

bool announce_sleep() { return g_state.exchange(PollState::kAsleep) != PollState::kWanted; }

void announce_awake() { g_state.exchange(PollState::kAwake); }

void wake_poll_if_asleep() {
  if (g_state == PollState::kAsleep) CSWM_API_WakeUp();
}

void CSWM_API_WakeUp() {
  if (g_state.exchange(PollState::kWanted) != PollState::kAsleep) return;
  give_wake({[](const void* /*target*/) { VOS_LocalWakeSend(); }});
}

}  // namespace yrn
