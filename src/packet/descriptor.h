// The steps on descriptors and their chains that the packet buffer calls share.

#pragma once

#include "os/memory/pool_ptr.h"
#include "packet/mbuf.h"

namespace yrn::mbuf {

// ORed into the caller's module information word.
inline constexpr uint32_t kSubHeader = 0x100;
inline constexpr uint32_t kSubDescriptor = 0x101;
inline constexpr uint32_t kSubBlock = 2;

// Frees descriptors and their blocks to the end of the chain, and gives their number.
uint32_t free_chain(MBUF_BLOCK_S* descriptor);

using ChainPtr = Owned<MBUF_BLOCK_S, free_chain>;

// A packet of one descriptor that has no block yet.
PacketPtr new_header(uint32_t module);

// A descriptor that has no block yet.
inline ChainPtr new_descriptor(uint32_t module) {
  return ChainPtr(make_pooled<MBUF_BLOCK_S>(module | kSubDescriptor).release());
}

// Gives the descriptor a fresh block, and no bytes in it.
bool attach_block(MBUF_BLOCK_S& descriptor, uint32_t block_size, MbufType type, uint32_t module);

// Makes `descriptor` the end of a chain and a second holder of part of `source`.
bool share_block(MBUF_BLOCK_S& descriptor, const MBUF_BLOCK_S& source, size_t offset,
                 size_t length);

inline bool range_fits(size_t offset, size_t length, size_t total) {
  return offset <= total && length <= total - offset;
}

inline MBUF_BLOCK_S& last_descriptor(MBUF_S& packet) {
  MBUF_BLOCK_S* last = &packet.first;
  while (last->next) last = last->next;
  return *last;
}

// The descriptor that holds the byte at `offset`, which becomes an offset into it.
template <typename Descriptor>
Descriptor* seek_byte(Descriptor* descriptor, size_t& offset) {
  for (; offset >= descriptor->length; descriptor = descriptor->next) offset -= descriptor->length;
  return descriptor;
}

// A place between two bytes. One on a boundary belongs to the earlier descriptor.
struct Place {
  MBUF_BLOCK_S* descriptor;
  uint32_t offset;
  uint32_t descriptors_before;
};

inline Place seek_place(MBUF_S& packet, size_t offset) {
  Place place{&packet.first, static_cast<uint32_t>(offset), 0};
  while (place.offset > place.descriptor->length) {
    place.offset -= place.descriptor->length;
    place.descriptor = place.descriptor->next;
    ++place.descriptors_before;
  }
  return place;
}

// Calls visit(descriptor, offset, length) for each piece of a range that fits the packet, until it
// answers false.
template <typename Packet, typename Visit>
bool for_each_piece(Packet& packet, size_t offset, size_t length, Visit visit) {
  if (length == 0) return true;
  for (auto* at = seek_byte(&packet.first, offset); length > 0; at = at->next) {
    const auto piece = static_cast<uint32_t>(std::min(at->length - offset, length));
    if (!visit(*at, offset, piece)) return false;
    length -= piece;
    offset = 0;
  }
  return true;
}

}  // namespace yrn::mbuf
