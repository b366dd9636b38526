// A queue of packets that it owns, linked through `next_packet`. It allocates nothing.

#pragma once

#include <utility>

#include "packet/mbuf.h"

namespace yrn {

class PacketList {
 public:
  PacketList() = default;
  PacketList(PacketList&& other) noexcept { append(other); }
  PacketList& operator=(PacketList&& other) noexcept {
    if (this != &other) {
      clear();
      append(other);
    }
    return *this;
  }
  ~PacketList() { clear(); }

  bool empty() const { return front_ == nullptr; }
  uint32_t size() const { return size_; }
  // Null when the list is empty.
  MBUF_S* front() const { return front_; }
  MBUF_S* back() const { return back_; }

  void push_back(PacketPtr packet) { insert_after(back_, std::move(packet)); }
  void push_front(PacketPtr packet) { insert_after(nullptr, std::move(packet)); }

  // A null `place` stands for the front.
  void insert_after(MBUF_S* place, PacketPtr packet) {
    MBUF_S*& link = place ? place->next_packet : front_;
    packet->next_packet = link;
    link = packet.release();
    if (place == back_) back_ = link;
    ++size_;
  }

  // Null when the list is empty.
  PacketPtr pop_front() {
    PacketPtr packet(front_);
    if (!packet) return nullptr;
    front_ = std::exchange(packet->next_packet, nullptr);
    if (--size_ == 0) back_ = nullptr;
    return packet;
  }

  // Moves all of `other` to the end of this list.
  void append(PacketList& other) {
    if (other.empty()) return;
    (back_ ? back_->next_packet : front_) = std::exchange(other.front_, nullptr);
    back_ = std::exchange(other.back_, nullptr);
    size_ += std::exchange(other.size_, 0);
  }

  void clear() {
    while (!empty()) pop_front();
  }

 private:
  MBUF_S* front_ = nullptr;
  MBUF_S* back_ = nullptr;
  uint32_t size_ = 0;
};

}  // namespace yrn
