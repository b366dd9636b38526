#include "tunnel/link/wake.h"

#include <atomic>

#include "host/held_wakes.h"
#include "os/local_wake.h"
#include "tunnel/link/link.h"

namespace yrn {
namespace {

// A spinning task looks at its sockets without a wait, so it needs no wake-up to see work.
enum class PollState { kAwake, kAsleep, kSpinning, kWanted };
std::atomic<PollState> g_state{PollState::kAwake};

}  // namespace

bool announce_sleep() { return g_state.exchange(PollState::kAsleep) != PollState::kWanted; }

void announce_awake() { g_state.exchange(PollState::kAwake); }

bool announce_spin() {
  PollState asleep = PollState::kAsleep;
  return g_state.compare_exchange_strong(asleep, PollState::kSpinning);
}

bool announce_sleep_after_spin() {
  PollState spinning = PollState::kSpinning;
  return g_state.compare_exchange_strong(spinning, PollState::kAsleep);
}

bool is_pass_wanted() { return g_state == PollState::kWanted; }

void wake_poll_if_asleep() {
  const PollState state = g_state;
  if (state == PollState::kAsleep || state == PollState::kSpinning) CSWM_API_WakeUp();
}

void CSWM_API_WakeUp() {
  if (g_state.exchange(PollState::kWanted) != PollState::kAsleep) return;
  give_wake({[](const void* /*target*/) { VOS_LocalWakeSend(); }});
}

}  // namespace yrn
