#include "net/ip/random.h"

#include <random>

#include "os/global_section.h"

namespace yrn {

uint32_t IP_GetRandom() {
  constexpr uint32_t kLargest = 32767;
  const GlobalSection section;
  static std::minstd_rand generator(std::random_device{}());
  return std::uniform_int_distribution<uint32_t>(1, kLargest)(generator);
}

}  // namespace yrn
