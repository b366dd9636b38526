// What lets an application clean the environment up while its other threads are inside the library.
// An exported call that uses pool memory in the caller's thread begins with a hold:
//
//   const EnvironmentHold environment;
//   if (!environment) return VOS_ERR;
//
// The tasks may still end under such a call, but the memory stays until the last hold is gone.

#pragma once

namespace yrn {

// False, and holds nothing, unless the environment is ready.
class EnvironmentHold {
 public:
  [[nodiscard]] EnvironmentHold();
  EnvironmentHold(const EnvironmentHold&) = delete;
  EnvironmentHold& operator=(const EnvironmentHold&) = delete;
  ~EnvironmentHold();

  explicit operator bool() const { return held_; }

 private:
  bool held_;
};

// For an environment that is ready no more. Runs `release` now, or leaves it to the thread that
// gives up the last hold: that one may be in a callback which waits for the caller.
void after_last_hold(void (*release)());

}  // namespace yrn
