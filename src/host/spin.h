// Spinning before a sleep. A thread whose last wait was short is likely to be woken as soon again,
// within a round trip of an exchange, and a moment's spin then spares it the sleep and its waker
// the system call. It spins only while the machine has cores that no thread wants, and only a few
// threads spin at once, so that a spin never keeps a thread with work from a core; on two cores
// nothing spins.

#pragma once

#include <cstdint>

#include "host/monotonic_clock.h"

namespace yrn {

// Lives for the whole of one wait of its thread, the sleep after the spin included, and times it
// for the next. Parker's waits use one; a wait of another kind, such as a poll of sockets, may too.
class Spin {
 public:
  explicit Spin(Deadline deadline);
  Spin(const Spin&) = delete;
  Spin& operator=(const Spin&) = delete;
  ~Spin();

  // Whether to look once more before sleeping: false when the spin is over, or never began.
  bool go_on();

 private:
  const Deadline start_;
  Deadline end_{};
  uint32_t turns_ = 0;
  bool spinning_ = false;
};

}  // namespace yrn
