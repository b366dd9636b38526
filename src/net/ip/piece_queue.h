// The pieces of a datagram or a stream that came out of order, sorted and free of overlaps.
// Positions are compared by their signed difference, so they may wrap.

#pragma once

#include <cstdint>
#include <iterator>
#include <list>
#include <new>
#include <optional>

#include "os/memory/layout.h"
#include "os/memory/pool_ptr.h"
#include "packet/mbuf.h"

namespace yrn {

struct Piece {
  uint32_t start;
  uint32_t length;
  bool last;  // nothing is to follow it
  PacketPtr data;
  std::optional<uint32_t> taken_out{};  // a position whose byte is no longer among the data

  uint32_t end() const { return start + length; }
  // How far the piece reaches beyond a position; 0 or less when it does not.
  int32_t reach_past(uint32_t position) const { return static_cast<int32_t>(end() - position); }

  void cut_head(uint32_t count) {
    const bool passes_gap = taken_out && *taken_out - start < count;
    MBUF_CutHeadAndCompact(*data, passes_gap ? count - 1 : count);
    start += count;
    length -= count;
  }
};

// What an allocation of this size takes from the pool.
inline size_t pool_cost(size_t size) {
  return size > kLargestSlice ? size : BlkSlotSize(class_for(size));
}

// Near enough: the packet's blocks and heads, and its piece's place in a queue.
inline size_t pool_cost(const MBUF_S& packet) {
  size_t cost = pool_cost(sizeof(MBUF_S)) + pool_cost(sizeof(Piece) + 2 * sizeof(void*));
  for (const MBUF_BLOCK_S* block = &packet.first; block != nullptr; block = block->next) {
    cost += pool_cost(block->block_size);
    if (block != &packet.first) cost += pool_cost(sizeof(MBUF_BLOCK_S));
  }
  return cost;
}

enum class Insertion { kQueued, kDuplicate, kNoMemory };

template <uint32_t Module>
class PieceQueue {
 public:
  bool empty() const { return pieces_.empty(); }
  size_t size() const { return pieces_.size(); }
  const Piece& front() const { return pieces_.front(); }
  const Piece& back() const { return pieces_.back(); }
  // What the pieces hold of the pool.
  size_t pool_bytes() const {
    size_t bytes = 0;
    for (const Piece& piece : pieces_) bytes += pool_cost(*piece.data);
    return bytes;
  }
  void clear() { pieces_.clear(); }
  auto begin() const { return pieces_.begin(); }
  auto end() const { return pieces_.end(); }

  Piece pop_front() {
    Piece piece = std::move(pieces_.front());
    pieces_.pop_front();
    return piece;
  }

  // Of two overlapping pieces the one that starts first keeps its bytes. The data are taken only
  // when the piece is queued; its start and length then tell what was left of it.
  Insertion insert(Piece& piece) {
    const auto next = first_after(piece.start);
    if (next != pieces_.begin()) {
      const Piece& previous = *std::prev(next);
      const int32_t overlap = previous.reach_past(piece.start);
      const bool touches = overlap > 0 || previous.start == piece.start;
      if (touches && static_cast<uint32_t>(overlap) >= piece.length) return Insertion::kDuplicate;
      if (overlap > 0) piece.cut_head(overlap);
    }
    try {
      trim_behind(pieces_.insert(next, std::move(piece)));
    } catch (const std::bad_alloc&) {
      return Insertion::kNoMemory;
    }
    return Insertion::kQueued;
  }

 private:
  using List = std::list<Piece, PoolAllocator<Piece, Module>>;

  // From the back, where most pieces belong.
  typename List::iterator first_after(uint32_t position) {
    auto place = pieces_.end();
    while (place != pieces_.begin() &&
           static_cast<int32_t>(std::prev(place)->start - position) > 0) {
      --place;
    }
    return place;
  }

  void trim_behind(typename List::iterator piece) {
    for (auto next = std::next(piece); next != pieces_.end(); next = pieces_.erase(next)) {
      const int32_t overlap = piece->reach_past(next->start);
      if (overlap <= 0) return;
      if (static_cast<uint32_t>(overlap) < next->length) return next->cut_head(overlap);
    }
  }

  List pieces_;
};

}  // namespace yrn
