// A pool with its gates and partitions, and what it prints.

#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "os/memory/allocate.h"

namespace yrn::test {

inline constexpr uint32_t kOwner = 0x01230004;

// Runs the memory steps of start-up.
void build_pool(uint32_t megabytes = 12);

inline uint8_t* take(size_t size, uint32_t info = kOwner, CallSite where = CallSite::here()) {
  return static_cast<uint8_t*>(VOS_Malloc_X(info, size, where));
}
std::vector<uint8_t*> take_until_refused(size_t size);
void free_all(std::vector<uint8_t*>& blocks);

// A stray write that no sanitizer sees.
void scribble(void* start, size_t length, uint8_t byte = 0x5A);

std::string console_of(const std::function<void()>& action);
std::string debug_log_of(const std::function<void()>& action);

// Every head is intact, and the counters agree with what lies in the pool.
void expect_sound_pool();

// Also: nothing is in use but the heads of idle page groups.
void expect_empty_pool();

}  // namespace yrn::test
