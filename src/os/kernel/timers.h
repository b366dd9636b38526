// Router-style timers. An expiry posts a record to the owner's queue and wakes the owner task,
// which runs the callback itself.
//
// A full queue loses the expiry. A record that was posted before its timer was deleted still runs
// once, so a callback must bear being late. A one-shot timer lives until it is deleted.

#pragma once

#include <cstdint>
#include <mutex>

#include "os/timer.h"

namespace yrn {

inline constexpr uint32_t kTimerKeep = 4;  // matters to pool timers only

inline constexpr uint32_t kTimerMaxPeriodMs = 86'400'000;

inline constexpr uint32_t kTimerBadArgument = 0x20000603;

// Builds the timer pool and starts the timer thread. Gives 0 or 1.
uint32_t VOS_Timer_Init();
void VOS_Timer_Cleanup();

// Task 0 is the caller; the period is 1 to kTimerMaxPeriodMs. Gives 0, kTimerBadArgument, or 1
// without memory. Ids are never 0 and never reused.
uint32_t VOS_Timer_Create(uint32_t task, uint32_t queue, uint32_t period_ms, TimerCallback callback,
                          uintptr_t argument, uint32_t& timer, uint32_t flags);

// Gives 0, or 1 for an id that is no timer.
uint32_t VOS_Timer_Delete(uint32_t timer);
inline uint32_t VOS_Timer_Remove(uint32_t timer) { return VOS_Timer_Delete(timer); }

void VOS_Timer_Show(uint32_t timer);
void VOS_Timer_ShowAll();

// Reports and records an error of the timer calls, and gives its number.
uint32_t raise_timer_error(uint32_t number, Severity severity, CallSite where = CallSite::here());

// What an owner does on the timer event: runs the callback of every record in its queue.
void run_expired_timers(uint32_t queue);

// "SKTM", the queue of the timers that the SOCK task owns; 0 while there is none.
uint32_t sock_timer_queue();
void set_sock_timer_queue(uint32_t queue);

// A timer whose callback runs in the SOCK task. Any thread may start and stop it.
class SockTimer {
 public:
  constexpr SockTimer() = default;
  SockTimer(const SockTimer&) = delete;
  SockTimer& operator=(const SockTimer&) = delete;
  ~SockTimer() { stop(); }

  // Replaces the timer that was started before, if any. False when none could be made.
  bool start(uint32_t period_ms, uint32_t flags, TimerCallback callback, uintptr_t argument = 0);
  void stop();

  // From start() to stop(), whether it has fired or not.
  bool started() const;

 private:
  void delete_timer();

  mutable std::mutex mutex_;
  TimerId id_ = 0;
};

}  // namespace yrn
