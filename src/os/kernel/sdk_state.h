// The words that the environment calls set and the rest of the library reads, from any thread.

#pragma once

#include <atomic>
#include <cstdint>

namespace yrn {

// kFailed and kCleaned are final: the environment starts once in a process.
enum class EnvironmentState : uint32_t { kNone, kInitialising, kReady, kFailed, kCleaned };

struct SdkState {
  std::atomic<EnvironmentState> environment{EnvironmentState::kNone};
  std::atomic<uint32_t> start_time{0};  // seconds since 1970 at the end of start-up
  std::atomic<int32_t> handshake_timeout_s{20};
  std::atomic<bool> check_ca{true};
  std::atomic<bool> network_suspended{false};
};

inline SdkState& sdk_state() {
  static constinit SdkState state;
  return state;
}

// The gate that nearly every exported call checks first.
inline bool environment_ready() { return sdk_state().environment == EnvironmentState::kReady; }

inline bool network_suspended() { return sdk_state().network_suspended; }

}  // namespace yrn
