// Loses, doubles and reorders packets by a seed.

#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <utility>

#include "support/wire.h"

namespace yrn::test {

// The share of the packets that meets each fate.
struct WireFaults {
  double drop = 0;
  double duplicate = 0;
  double reorder = 0;
  // The packets that never arrive, whatever the shares say.
  std::function<bool(View packet)> lost;

  bool any() const { return drop > 0 || duplicate > 0 || reorder > 0 || lost; }
};

// One direction of a link.
class UnreliableWire {
 public:
  explicit UnreliableWire(uint32_t seed) : random_(seed) {}

  // A reordered packet is held back until the next one has passed.
  template <typename Deliver>
  void carry(std::span<const uint8_t> packet, const WireFaults& faults, Deliver deliver) {
    if ((faults.lost && faults.lost(packet)) || happens(faults.drop)) return;
    if (held_.empty() && happens(faults.reorder)) return held_.assign(packet.begin(), packet.end());
    deliver(packet);
    if (happens(faults.duplicate)) deliver(packet);
    if (!held_.empty()) deliver(std::exchange(held_, {}));
  }

 private:
  bool happens(double share) { return share > 0 && std::bernoulli_distribution(share)(random_); }

  std::mt19937 random_;
  Bytes held_;
};

}  // namespace yrn::test
