#include "host/spin.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <optional>
#include <string_view>

#include "host/thread.h"

namespace yrn {
namespace {

// About two round trips through the gateway on a loaded machine, so that a thread that takes part
// in an exchange is seldom put to sleep in the middle of it.
constexpr auto kSpinTime = std::chrono::microseconds(250);

// Now and then a spinner lets any thread that waits for its core go first, in case the scheduler
// has put one there that it or another has just woken.
constexpr uint32_t kTurnsBetweenYields = 16;

// A thread that another wakes may have to wait for a core meanwhile, so one is kept for it.
constexpr long kCoresKeptFree = 2;
constexpr auto kCrowdCheckInterval = std::chrono::milliseconds(1);

// Half the cores that this process may use, less one, so that a thread with work always finds one
// that no spinner of its own holds. None on two cores.
int spinner_limit() {
  static const int limit = [] {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 0;
    return CPU_COUNT(&cores) / 2 - 1;
  }();
  return limit;
}

constinit std::atomic<int> g_spinners{0};

bool take_spinner_slot() {
  int spinners = g_spinners.load(std::memory_order_relaxed);
  do {
    if (spinners >= spinner_limit()) return false;
  } while (!g_spinners.compare_exchange_weak(spinners, spinners + 1, std::memory_order_relaxed));
  return true;
}

void give_spinner_slot() { g_spinners.fetch_sub(1, std::memory_order_relaxed); }

// The threads of the whole machine that run or wait for a core now: the fourth field of
// /proc/loadavg reads "running/existing".
std::optional<long> runnable_threads() {
  const int file = TEMP_FAILURE_RETRY(::open("/proc/loadavg", O_RDONLY | O_CLOEXEC));
  if (file < 0) return std::nullopt;
  std::array<char, 128> text{};
  const ssize_t length = ::read(file, text.data(), text.size());
  ::close(file);
  if (length <= 0) return std::nullopt;
  std::string_view fields(text.data(), static_cast<size_t>(length));
  for (int field = 0; field < 3; ++field) {
    const size_t space = fields.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    fields.remove_prefix(space + 1);
  }
  long running = 0;
  const auto [end, error] = std::from_chars(fields.data(), fields.data() + fields.size(), running);
  if (error != std::errc{}) return std::nullopt;
  return running;
}

// Whether the machine has cores to spare, as seen at most a millisecond ago. Other processes count:
// a spinner would keep their threads from a core as much as this one's.
bool machine_has_room() {
  static constinit std::atomic<MonotonicClock::rep> checked_at{0};
  static constinit std::atomic<bool> has_room{false};
  static const long cores = sysconf(_SC_NPROCESSORS_ONLN);

  const MonotonicClock::rep now = MonotonicClock::now().time_since_epoch().count();
  MonotonicClock::rep last = checked_at.load(std::memory_order_relaxed);
  const MonotonicClock::rep interval = MonotonicClock::duration(kCrowdCheckInterval).count();
  if (now - last >= interval &&
      checked_at.compare_exchange_strong(last, now, std::memory_order_relaxed)) {
    const std::optional<long> runnable = runnable_threads();
    has_room.store(runnable && *runnable + kCoresKeptFree <= cores, std::memory_order_relaxed);
  }
  return has_room.load(std::memory_order_relaxed);
}

// Tells the core that this is a spin, which spares the thread beside it on the core.
void relax() {
#if defined(__x86_64__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// How long the calling thread's last wait lasted. One that has had no work for a while does not
// spin.
thread_local constinit MonotonicClock::duration t_last_wait = MonotonicClock::duration::max();

}  // namespace

Spin::Spin(Deadline deadline) : start_(MonotonicClock::now()) {
  if (t_last_wait > kSpinTime || !machine_has_room() || !take_spinner_slot()) return;
  end_ = std::min(deadline, start_ + kSpinTime);
  spinning_ = true;
}

Spin::~Spin() {
  if (spinning_) give_spinner_slot();
  t_last_wait = MonotonicClock::now() - start_;
}

bool Spin::go_on() {
  if (!spinning_) return false;
  relax();
  if (++turns_ % kTurnsBetweenYields != 0) return true;
  yield_thread();
  if (MonotonicClock::now() >= end_) {
    give_spinner_slot();
    spinning_ = false;
  }
  return spinning_;
}

}  // namespace yrn
