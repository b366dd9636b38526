// A mutex for what is held for a microsecond or so by threads that take it for every packet. To
// sleep and be woken costs many times that, so a thread that finds it held first tries again.

#pragma once

#include <mutex>

namespace yrn {

// Tells the processor that this thread only waits for another.
inline void relax_processor() {
#if defined(__x86_64__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

template <typename Mutex = std::mutex>
class BriefMutex {
 public:
  void lock() {
    for (int tries = 0; tries < kTries; ++tries) {
      if (mutex_.try_lock()) return;
      // Longer each time: a try takes the cache line away from the holder.
      for (int pauses = 0; pauses <= tries; ++pauses) relax_processor();
    }
    mutex_.lock();
  }
  void unlock() { mutex_.unlock(); }

 private:
  static constexpr int kTries = 20;  // a few microseconds in all

  Mutex mutex_;
};

}  // namespace yrn
