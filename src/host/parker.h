// The one place where a thread of the library sleeps. Since every wait goes through the thread's
// own Parker, another thread can interrupt it without knowing what it is waiting for.
// A wait may begin with a spin (host/spin.h).

#pragma once

#include <atomic>
#include <cstdint>

#include "host/monotonic_clock.h"

namespace yrn {

class Parker {
 public:
  static Parker& of_this_thread();

  // Sleeps until unpark(), the deadline or a move of the clock. It may also return for no reason,
  // so the caller checks its condition again. Only the owning thread calls this.
  void park_until(Deadline deadline);

  // Ends the current park_until(), or else the next. A system call only if the thread sleeps.
  void unpark() {
    if (signal()) wake(this);
  }

  // The two halves of unpark(). signal() tells whether wake() is needed; wake() uses nothing but
  // the address, so it is safe after the lock that kept the thread alive has been released.
  bool signal() { return state_.exchange(kSignalled) == kParked; }
  static void wake(const Parker* parker);

  bool is_parked() const { return state_.load() == kParked; }

 private:
  enum State : uint32_t { kAwake, kParked, kSignalled };
  std::atomic<State> state_{kAwake};
};

// For one thread that must hear from another, once, whatever else is asked of it: this sleep cannot
// be interrupted. The waiter may destroy the latch as soon as wait() has returned.
class Latch {
 public:
  void wait();
  // A system call only if the waiter sleeps.
  void open();

 private:
  enum State : uint32_t { kClosed, kAwaited, kOpen };
  std::atomic<State> state_{kClosed};
};

// Moves MonotonicClock forward and has every sleeping thread look at its deadline again.
// This is how tests reach long time-outs; the library itself never calls it.
void advance_monotonic_clock(MonotonicClock::duration step);

}  // namespace yrn
