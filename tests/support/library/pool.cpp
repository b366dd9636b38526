/*
 * Compares the pool's block count across a scope and, through the pool's refusal hook, makes a
 * chosen run of allocations fail, counted in atomics that all FailingAllocations objects share.
 */
#include "support/library/pool.h"

#include <gtest/gtest.h>

#include <atomic>

#include "os/memory/allocate.h"
#include "os/memory/level.h"

namespace yrn::test {
namespace {

std::atomic<int64_t> until_first_failure;
std::atomic<int64_t> failure_count;
std::atomic<uint32_t> refusals;

bool refuse(uint32_t /*info*/, size_t /*size*/) {
  // `left` is the value before the decrement: with 2 successes and 1 failure it runs 2, 1, 0, -1,
  // and only 0 fails.
  const int64_t left = until_first_failure--;
  const bool fails = left <= 0 && -left < failure_count;
  if (fails) ++refusals;
  return fails;
}

}  // namespace

ExpectNoPoolLeak::ExpectNoPoolLeak() : blocks_(pool_blocks_in_use()) {}
ExpectNoPoolLeak::~ExpectNoPoolLeak() { EXPECT_EQ(pool_blocks_in_use(), blocks_) << "pool blocks"; }

FailingAllocations::FailingAllocations(uint32_t successes, uint32_t failures) {
  until_first_failure = successes;
  failure_count = failures;
  refusals = 0;
  memory_hooks.refuse.set(refuse);
}

FailingAllocations::~FailingAllocations() { memory_hooks.refuse.set(nullptr); }

uint32_t FailingAllocations::refused() const { return refusals; }

}  // namespace yrn::test
