// The stack's own random numbers, which leave the host program's generator alone.

#pragma once

#include <cstdint>

namespace yrn {

// 1 to 32767. Any thread may call.
uint32_t IP_GetRandom();

}  // namespace yrn
