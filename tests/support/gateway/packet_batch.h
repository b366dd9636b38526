// Packets that one thread gathers so that it can hand them on together, in their order, after it
// has left a lock. They lie end to end in one buffer that keeps its size between batches.

#pragma once

#include <algorithm>
#include <vector>

#include "support/wire.h"

namespace yrn::test {

// Where packets go on their way, one at a time and in order.
class PacketSink {
 public:
  virtual void add(View packet) = 0;

 protected:
  ~PacketSink() = default;
};

class PacketBatch final : public PacketSink {
 public:
  void add(View packet) override {
    const std::span<uint8_t> space = room(packet.size());
    std::ranges::copy(packet, space.begin());
    commit(packet.size());
  }

  // Space for a packet to be read in place; `commit` keeps the first `size` bytes of it.
  std::span<uint8_t> room(size_t size) {
    if (bytes_.size() < used_ + size) bytes_.resize(used_ + size);
    return std::span(bytes_).subspan(used_, size);
  }
  void commit(size_t size) { ends_.push_back(used_ += size); }

  // In one copy.
  void add_all(const PacketBatch& other) {
    const std::span<uint8_t> space = room(other.used_);
    std::copy_n(other.bytes_.begin(), other.used_, space.begin());
    for (const size_t end : other.ends_) ends_.push_back(used_ + end);
    used_ += other.used_;
  }

  View operator[](size_t index) const {
    const size_t start = index == 0 ? 0 : ends_[index - 1];
    return View(bytes_).subspan(start, ends_[index] - start);
  }
  size_t size() const { return ends_.size(); }
  size_t bytes() const { return used_; }
  void clear() { used_ = 0, ends_.clear(); }

  template <typename Visit>
  void for_each(Visit visit) const {
    size_t start = 0;
    for (const size_t end : ends_) visit(View(bytes_).subspan(start, end - start)), start = end;
  }

 private:
  Bytes bytes_;
  size_t used_ = 0;
  std::vector<size_t> ends_;
};

}  // namespace yrn::test
