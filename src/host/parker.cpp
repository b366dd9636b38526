// Sleeping on a futex, and the clock that the sleepers' deadlines refer to.

#include "host/parker.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "host/held_wakes.h"
#include "host/spin.h"

namespace yrn {
namespace {

// How far MonotonicClock has been moved ahead of the host's.
constinit std::atomic<MonotonicClock::duration> clock_lead{MonotonicClock::duration::zero()};

// Lists a thread, for a scope, among those that must hear of a move of the clock.
class TimedSleeper {
 public:
  explicit TimedSleeper(Parker& parker) : parker_(parker) {
    const std::lock_guard lock(mutex_);
    next_ = first_;
    first_ = this;
  }
  TimedSleeper(const TimedSleeper&) = delete;
  TimedSleeper& operator=(const TimedSleeper&) = delete;
  ~TimedSleeper() {
    const std::lock_guard lock(mutex_);
    TimedSleeper** link = &first_;
    while (*link != this) link = &(*link)->next_;
    *link = next_;
  }

  static void move_clock(MonotonicClock::duration step) {
    const std::lock_guard lock(mutex_);
    clock_lead = clock_lead.load() + step;
    for (TimedSleeper* sleeper = first_; sleeper; sleeper = sleeper->next_) {
      sleeper->parker_.unpark();
    }
  }

 private:
  static inline std::mutex mutex_;
  static inline TimedSleeper* first_ = nullptr;

  Parker& parker_;
  TimedSleeper* next_;
};

timespec on_host_clock(Deadline deadline) {
  const auto time = deadline.time_since_epoch() - clock_lead.load();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  return {seconds.count(), (time - seconds).count()};
}

// Every failure is an early return to the caller, whose errno must survive the wait.
void futex(const void* word, int operation, uint32_t value, const timespec* until = nullptr) {
  const int saved = errno;
  syscall(SYS_futex, word, operation, value, until, nullptr, FUTEX_BITSET_MATCH_ANY);
  errno = saved;
}

void wake_sleeper(const void* word) { futex(word, FUTEX_WAKE_PRIVATE, 1); }

// Spins on `done`, then sleeps.
template <typename Done, typename Sleep>
void wait_for(Deadline deadline, Done done, Sleep sleep) {
  Spin spin(deadline);
  while (spin.go_on()) {
    if (done()) return;
  }
  sleep();
}

}  // namespace

MonotonicClock::time_point MonotonicClock::now() {
  return time_point(std::chrono::steady_clock::now().time_since_epoch() + clock_lead.load());
}

Parker& Parker::of_this_thread() {
  static thread_local constinit Parker parker;
  return parker;
}

void Parker::park_until(Deadline deadline) {
  const auto park = [this, deadline](const timespec* until) {
    wait_for(
        deadline, [this] { return state_.load() == kSignalled; },
        [this, until] {
          State awake = kAwake;
          if (state_.compare_exchange_strong(awake, kParked)) {
            futex(this, FUTEX_WAIT_BITSET_PRIVATE, kParked, until);
          }
        });
  };
  if (deadline == kNoDeadline) {
    park(nullptr);
  } else {
    // In this order, no thread counts as parked once the clock was moved past its deadline.
    const TimedSleeper listed(*this);
    const timespec until = on_host_clock(deadline);
    if (MonotonicClock::now() < deadline) park(&until);
  }
  state_.exchange(kAwake);
}

void Parker::wake(const Parker* parker) {
  static_assert(sizeof(Parker) == sizeof(uint32_t), "a Parker is its futex word");
  give_wake({wake_sleeper, parker});
}

void Latch::wait() {
  wait_for(
      kNoDeadline, [this] { return state_.load() == kOpen; },
      [this] {
        State closed = kClosed;
        state_.compare_exchange_strong(closed, kAwaited);
        while (state_.load() != kOpen) futex(this, FUTEX_WAIT_BITSET_PRIVATE, kAwaited);
      });
}

void Latch::open() {
  static_assert(sizeof(Latch) == sizeof(uint32_t), "a Latch is its futex word");
  if (state_.exchange(kOpen) == kAwaited) wake_sleeper(this);
}

void advance_monotonic_clock(MonotonicClock::duration step) {
  if (step > step.zero()) TimedSleeper::move_clock(step);
}

}  // namespace yrn
