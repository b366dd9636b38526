#include "os/arithmetic64.h"

#include "os/error.h"
#include "os/print.h"

namespace yrn {
namespace {

uint64_t join(uint32_t high, uint32_t low) { return uint64_t{high} << 32 | low; }

uint32_t split(uint64_t value, uint32_t& high, uint32_t& low) {
  high = static_cast<uint32_t>(value >> 32);
  low = static_cast<uint32_t>(value);
  return VOS_OK;
}

uint32_t complain(const char* what) {
  vos_printf("\r\n%s!\r\n", what);
  return VOS_ERR;
}

}  // namespace

uint32_t VOS_64Add(uint32_t a_high, uint32_t a_low, uint32_t b_high, uint32_t b_low, uint32_t& high,
                   uint32_t& low) {
  return split(join(a_high, a_low) + join(b_high, b_low), high, low);
}

uint32_t VOS_64AddInPlace(uint32_t a_high, uint32_t a_low, uint32_t& high, uint32_t& low) {
  return split(join(high, low) + join(a_high, a_low), high, low);
}

uint32_t VOS_64SubInPlace(uint32_t a_high, uint32_t a_low, uint32_t& high, uint32_t& low) {
  return split(join(high, low) - join(a_high, a_low), high, low);
}

uint32_t VOS_64Sub(uint32_t a_high, uint32_t a_low, uint32_t b_high, uint32_t b_low, uint32_t& high,
                   uint32_t& low) {
  const uint64_t a = join(a_high, a_low);
  const uint64_t b = join(b_high, b_low);
  return a < b ? VOS_ERR : split(a - b, high, low);
}

uint32_t VOS_64Multi32(uint32_t a_high, uint32_t a_low, uint32_t multiplier, uint32_t& high,
                       uint32_t& low) {
  uint64_t product = 0;
  if (__builtin_mul_overflow(join(a_high, a_low), multiplier, &product)) {
    high = low = 0;
    return complain("VOS_64Multi32 overflow");
  }
  return split(product, high, low);
}

uint32_t VOS_64Div64(uint32_t a_high, uint32_t a_low, uint32_t b_high, uint32_t b_low,
                     uint32_t& high, uint32_t& low, uint32_t* remainder_high,
                     uint32_t* remainder_low) {
  const uint64_t a = join(a_high, a_low);
  const uint64_t b = join(b_high, b_low);
  if (b == 0) return complain("VOS_64Div64 divide zero error");
  if (remainder_high && remainder_low) split(a % b, *remainder_high, *remainder_low);
  return split(a / b, high, low);
}

uint32_t VOS_64Div32(uint32_t a_high, uint32_t a_low, uint32_t divisor, uint32_t& high,
                     uint32_t& low, uint32_t* remainder) {
  if (divisor == 0) return complain("VOS_64Div32 divide zero error");
  uint32_t always_zero = 0;
  return VOS_64Div64(a_high, a_low, 0, divisor, high, low, &always_zero, remainder);
}

uint32_t VOS_64Div32Round(uint32_t a_high, uint32_t a_low, uint32_t divisor, uint32_t& high,
                          uint32_t& low) {
  uint32_t remainder = 0;
  if (VOS_64Div32(a_high, a_low, divisor, high, low, &remainder) != VOS_OK) return VOS_ERR;
  return VOS_64AddInPlace(0, remainder >= divisor - remainder ? 1 : 0, high, low);
}

}  // namespace yrn
