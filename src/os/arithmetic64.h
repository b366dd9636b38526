// Checked arithmetic on 64-bit numbers that are held as two words, the high one first. Each call
// gives 0, or 1 on failure; a division by zero or an overflow is also printed.

#pragma once

#include <cstdint>

namespace yrn {

// These wrap round.
uint32_t VOS_64Add(uint32_t a_high, uint32_t a_low, uint32_t b_high, uint32_t b_low, uint32_t& high,
                   uint32_t& low);
uint32_t VOS_64AddInPlace(uint32_t a_high, uint32_t a_low, uint32_t& high, uint32_t& low);
uint32_t VOS_64SubInPlace(uint32_t a_high, uint32_t a_low, uint32_t& high, uint32_t& low);

// Fails, storing nothing, when a is less than b.
uint32_t VOS_64Sub(uint32_t a_high, uint32_t a_low, uint32_t b_high, uint32_t b_low, uint32_t& high,
                   uint32_t& low);

// An overflow stores 0.
uint32_t VOS_64Multi32(uint32_t a_high, uint32_t a_low, uint32_t multiplier, uint32_t& high,
                       uint32_t& low);

// The remainder is stored where every pointer for it is given.
uint32_t VOS_64Div64(uint32_t a_high, uint32_t a_low, uint32_t b_high, uint32_t b_low,
                     uint32_t& high, uint32_t& low, uint32_t* remainder_high = nullptr,
                     uint32_t* remainder_low = nullptr);
uint32_t VOS_64Div32(uint32_t a_high, uint32_t a_low, uint32_t divisor, uint32_t& high,
                     uint32_t& low, uint32_t* remainder = nullptr);
// Rounds to the nearest, and halves up.
uint32_t VOS_64Div32Round(uint32_t a_high, uint32_t a_low, uint32_t divisor, uint32_t& high,
                          uint32_t& low);

}  // namespace yrn
