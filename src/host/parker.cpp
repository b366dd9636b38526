// Sleeping on a futex, and the clock that the sleepers' deadlines refer to.

#include "host/parker.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>

#include "host/held_wakes.h"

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

// About two round trips through the gateway on a loaded machine, so that a thread that takes part
// in an exchange is seldom put to sleep in the middle of it.
constexpr auto kSpinTime = std::chrono::microseconds(250);
constexpr uint32_t kTurnsBetweenClockReadings = 16;

// Half the cores that this process may use, less one, so that a thread with work always finds a
// core that no spinner holds. None on two cores.
int spinner_limit() {
  static const int limit = [] {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 0;
    return CPU_COUNT(&cores) / 2 - 1;
  }();
  return limit;
}

constinit std::atomic<int> g_spinners{0};

// Tells the core that this is a spin, which spares the thread beside it on the core.
void relax() {
#if defined(__x86_64__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// How long the calling thread's last wait lasted. One that was woken soon after it began to wait is
// likely to be again, and a spin then spares it the sleep and its waker the system call. One that
// has had no work for a while does not spin.
thread_local constinit MonotonicClock::duration t_last_wait = MonotonicClock::duration::max();

bool may_spin() {
  if (t_last_wait > kSpinTime) return false;
  int spinners = g_spinners.load(std::memory_order_relaxed);
  do {
    if (spinners >= spinner_limit()) return false;
  } while (!g_spinners.compare_exchange_weak(spinners, spinners + 1, std::memory_order_relaxed));
  return true;
}

// Whether `done` came before the end of the spin or the deadline.
template <typename Done>
bool spin_until(Deadline deadline, Done done) {
  if (!may_spin()) return false;
  const Deadline end = std::min(deadline, MonotonicClock::now() + kSpinTime);
  bool came = false;
  for (uint32_t turn = 1; !(came = done()); ++turn) {
    relax();
    if (turn % kTurnsBetweenClockReadings == 0 && MonotonicClock::now() >= end) break;
  }
  g_spinners.fetch_sub(1, std::memory_order_relaxed);
  return came;
}

// Spins, then sleeps, and notes how long that took.
template <typename Done, typename Sleep>
void wait_for(Deadline deadline, Done done, Sleep sleep) {
  const Deadline start = MonotonicClock::now();
  if (!spin_until(deadline, done)) sleep();
  t_last_wait = MonotonicClock::now() - start;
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
