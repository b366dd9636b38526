// A condition variable on MonotonicClock whose waiters can be interrupted through their Parker.
// Every call needs the mutex that guards the awaited state. Tasks wait with os/wait.h.

#pragma once

#include <mutex>

#include "host/monotonic_clock.h"

namespace yrn {

class Parker;

class Condition {
 public:
  constexpr Condition() = default;
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  // Gives the lock up while it sleeps. May return early: check the state again.
  void wait_until(std::unique_lock<std::mutex>& lock, Deadline deadline);

  // Wakes every waiter. Costs no system call when there is none.
  void notify_all();

  // The same, and releases the lock first, so that a waiter does not wake just to block on it.
  void unlock_and_notify_all(std::unique_lock<std::mutex>& lock);

 private:
  struct Waiter {
    Parker& parker;
    Waiter* next = nullptr;
  };

  Waiter* first_ = nullptr;
};

}  // namespace yrn
