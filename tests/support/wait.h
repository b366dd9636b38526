// Tests wait for conditions, never for time. The limit only turns a hang into a failure.

#pragma once

#include <chrono>
#include <thread>

namespace yrn::test {

inline constexpr std::chrono::seconds kPatience{60};

// True as soon as `condition()` is; false when the limit passes first.
template <typename Condition>
[[nodiscard]] bool eventually(Condition condition, std::chrono::milliseconds limit = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The seconds since `start`, for the delays that a test prints, never judges.
inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace yrn::test
