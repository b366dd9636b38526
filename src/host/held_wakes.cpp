#include "host/held_wakes.h"

#include <array>
#include <span>
#include <utility>

namespace yrn {
namespace {

struct HeldWakes {
  bool holding = false;
  size_t count = 0;
  std::array<Wake, 4> wakes{};  // any more are given at once
};

thread_local constinit HeldWakes t_held;

}  // namespace

void give_wake(Wake wake) {
  if (t_held.holding && t_held.count < t_held.wakes.size()) {
    t_held.wakes[t_held.count++] = wake;
  } else {
    wake.call(wake.target);
  }
}

void hold_wakes() { t_held.holding = true; }

void release_wakes() {
  t_held.holding = false;
  for (const Wake& wake : std::span(t_held.wakes).first(std::exchange(t_held.count, 0))) {
    wake.call(wake.target);
  }
}

}  // namespace yrn
