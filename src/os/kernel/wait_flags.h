// The flag word that the router-style event, queue and semaphore calls share.

#pragma once

#include <cstdint>

namespace yrn {

inline constexpr uint32_t kVosWait = 0x40000000;      // block, up to the time-out
inline constexpr uint32_t kVosNoWait = 0x80000000;    // only says that kVosWait is left out
inline constexpr uint32_t kVosUrgent = 0x10000000;    // a queue write goes to the head
inline constexpr uint32_t kVosAnyEvent = 0x04000000;  // one wanted event is enough

// Time-outs are in milliseconds.
inline constexpr uint32_t kVosForever = 0;

}  // namespace yrn
