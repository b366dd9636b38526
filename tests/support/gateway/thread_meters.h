// The processor time of a far end's threads, for the benchmark to see which of them sets a rate.

#pragma once

#include <pthread.h>

#include <ctime>
#include <mutex>
#include <vector>

namespace yrn::test {

class ThreadMeters {
 public:
  // Counts the calling thread's time from now on, and keeps the total once it has gone.
  class Meter {
   public:
    explicit Meter(ThreadMeters& meters) : meters_(meters), index_(meters.start()) {}
    ~Meter() { meters_.stop(index_); }
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;

   private:
    ThreadMeters& meters_;
    size_t index_;
  };

  // Seconds of each thread, in the order in which they started.
  std::vector<double> seconds() const {
    const std::lock_guard lock(mutex_);
    std::vector<double> seconds;
    for (const Entry& entry : entries_) {
      seconds.push_back(entry.running ? seconds_of(entry.clock) : entry.total);
    }
    return seconds;
  }

 private:
  struct Entry {
    clockid_t clock;
    bool running;
    double total;
  };

  static double seconds_of(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
  }

  size_t start() {
    const std::lock_guard lock(mutex_);
    clockid_t clock{};
    pthread_getcpuclockid(pthread_self(), &clock);
    entries_.push_back({clock, true, 0});
    return entries_.size() - 1;
  }

  void stop(size_t index) {
    const std::lock_guard lock(mutex_);
    entries_[index] = {CLOCK_THREAD_CPUTIME_ID, false, seconds_of(CLOCK_THREAD_CPUTIME_ID)};
  }

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace yrn::test
