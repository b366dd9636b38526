// Leaks and failures of the memory pool, for the tests of what allocates from it.

#pragma once

#include <cstdint>

namespace yrn::test {

// Fails the test unless as many pool blocks are allocated at the end of the scope as at its start.
class ExpectNoPoolLeak {
 public:
  ExpectNoPoolLeak();
  ~ExpectNoPoolLeak();

 private:
  uint32_t blocks_;
};

// While it lives, the first `successes` allocations of the process succeed and the next `failures`
// give null. Raising `successes` from 0 until refused() stays 0 tries every failure of a call.
class FailingAllocations {
 public:
  explicit FailingAllocations(uint32_t successes = 0, uint32_t failures = UINT32_MAX);
  ~FailingAllocations();

  uint32_t refused() const;
};

}  // namespace yrn::test
