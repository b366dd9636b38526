// "MLck", under which message functions, event functions and the tick handler run one at a time.
// It is taken before the global section, and is not recursive.

#pragma once

#include <cstdint>

namespace yrn {

// Makes the lock on the first call, if the configuration asks for one. 0 or 1.
uint32_t TIMER_CreateProceedLock();

// Holds the lock for a scope; does nothing if there is none.
class ProceedLock {
 public:
  [[nodiscard]] ProceedLock();
  ProceedLock(const ProceedLock&) = delete;
  ProceedLock& operator=(const ProceedLock&) = delete;
  ~ProceedLock();

 private:
  bool held_ = false;
};

}  // namespace yrn
