// The lock under which the tunnel passes from one state to the next. Four threads drive it: the
// application's, the CMTM task, the CSWM task and, through timers, the SOCK task.
//
// It comes before the global section and every other lock of the tunnel, so the data path never
// takes it. It is not recursive. A function that takes it by value gives it up, as it must to call
// the application back.

#pragma once

#include <mutex>

#include "os/wait.h"
#include "tunnel/manager/context.h"

namespace yrn {

class TunnelLock {
 public:
  // On behalf of whichever tunnel exists now, if any.
  TunnelLock() : lock_(mutex_), login_(tunnel().login) {}

  // On behalf of one that may have ended meanwhile.
  explicit TunnelLock(LoginId login) : lock_(mutex_), login_(login) {}

  LoginId login() const { return login_; }

  // The tunnel has not begun its restore.
  bool live() const { return login_ != kNoLogin && login_ == tunnel().login; }

  // Nor has anyone asked for its end.
  bool wanted() const { return live() && !tunnel().destroying; }

  void unlock() { lock_.unlock(); }
  void lock() { lock_.lock(); }

  // Gives the lock up until `ready()` or for at most `limit`; false at the limit.
  template <typename Predicate>
  bool wait_for(MonotonicClock::duration limit, Predicate ready) {
    return wait_until(lock_, changed_, MonotonicClock::now() + limit, ready);
  }

  void wake_waiters() { changed_.notify_all(); }

 private:
  static inline constinit std::mutex mutex_;
  static inline constinit Condition changed_;

  std::unique_lock<std::mutex> lock_;
  LoginId login_;
};

}  // namespace yrn
