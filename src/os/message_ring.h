// The storage of a logical queue: a ring of slots, each a length word and room for the longest
// message. The queue does the locking and checks the limits.

#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "base/bytes.h"

namespace yrn {

class MessageRing {
 public:
  // Nothing without memory, or if the ring would reach 4 GB.
  static std::optional<MessageRing> create(uint32_t capacity, uint32_t max_length) {
    MessageRing ring;
    ring.capacity_ = capacity;
    ring.max_length_ = max_length;
    if (capacity > std::numeric_limits<uint32_t>::max() / ring.slot_size()) return std::nullopt;
    ring.slots_.reset(new (std::nothrow) uint8_t[capacity * ring.slot_size()]);
    if (!ring.slots_) return std::nullopt;
    return ring;
  }

  uint32_t capacity() const { return capacity_; }
  uint32_t max_length() const { return max_length_; }
  uint32_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == capacity_; }

  void push_back(ByteView message) { fill((head_ + count_) % capacity_, message); }

  void push_front(ByteView message) {
    head_ = (head_ + capacity_ - 1) % capacity_;
    fill(head_, message);
  }

  // Removes the first message and gives the number of its bytes that fitted the buffer.
  uint32_t pop_front(MutableBytes buffer) {
    const uint8_t* first = slot(head_);
    const size_t length = std::min<size_t>(load<uint32_t>(first), buffer.size());
    std::copy_n(first + sizeof(uint32_t), length, buffer.begin());
    head_ = (head_ + 1) % capacity_;
    --count_;
    return static_cast<uint32_t>(length);
  }

 private:
  size_t slot_size() const { return sizeof(uint32_t) + max_length_; }
  uint8_t* slot(uint32_t index) { return &slots_[index * slot_size()]; }

  void fill(uint32_t index, ByteView message) {
    store(slot(index), static_cast<uint32_t>(message.size()));
    std::ranges::copy(message, slot(index) + sizeof(uint32_t));
    ++count_;
  }

  std::unique_ptr<uint8_t[]> slots_;
  uint32_t capacity_ = 0;
  uint32_t max_length_ = 0;
  uint32_t head_ = 0;
  uint32_t count_ = 0;
};

}  // namespace yrn
