// Joining, splitting, cutting, growing and gathering packets.

#include "packet/descriptor.h"
#include "packet/mbuf.h"

namespace yrn {
namespace {

using namespace mbuf;

// Shorter pieces are worth copying to save a descriptor.
constexpr uint32_t kMergeBelow = 500;

// Moves a chained descriptor, with its block and its successors, into a header.
void move_into(MBUF_BLOCK_S& embedded, MBUF_BLOCK_S* chained) {
  embedded = *chained;
  VOS_Free_X(chained);
}

void remove_next(MBUF_S& packet, MBUF_BLOCK_S& before) {
  MBUF_BLOCK_S* const removed = before.next;
  before.next = std::exchange(removed->next, nullptr);
  packet.block_count -= free_chain(removed);
}

void remove_empty_after(MBUF_S& packet, MBUF_BLOCK_S& before) {
  while (before.next && before.next->length == 0) remove_next(packet, before);
}

void replace_empty_first(MBUF_S& packet) {
  if (packet.first.length != 0 || packet.first.next == nullptr) return;
  VOS_Free_X(packet.first.block);
  move_into(packet.first, packet.first.next);
  --packet.block_count;
}

void drop_front(MBUF_BLOCK_S& descriptor, uint32_t count) {
  descriptor.data += count;
  descriptor.length -= count;
}

// A fresh block whose last `length` bytes are in use.
ChainPtr new_front_block(const MBUF_S& packet, size_t length, uint32_t module) {
  ChainPtr front(MBUF_CreateDataBlock(kMbufBlockSize, packet.first.type, module));
  if (!front) return nullptr;
  front->length = static_cast<uint32_t>(length);
  front->data += kMbufBlockSize - length;
  return front;
}

void push_front(MBUF_S& packet, ChainPtr front) {
  std::swap(packet.first, *front);
  packet.first.next = front.release();
  packet.total_length += packet.first.length;
  ++packet.block_count;
}

bool can_absorb(const MBUF_BLOCK_S& into, const MBUF_BLOCK_S& piece) {
  return piece.length < kMergeBelow && piece.type == into.type &&
         piece.length <= into.tail_room() && !into.is_shared();
}

// Gives `gathered` a fresh block with the packet's bytes from `offset` on.
bool gather(const MBUF_S& packet, uint32_t offset, MBUF_BLOCK_S& gathered, uint32_t module) {
  const uint32_t length = packet.total_length - offset;
  const uint32_t block_size =
      length <= kMbufBlockSize ? kMbufBlockSize : std::max(length, 2 * kMbufBlockSize);
  if (!attach_block(gathered, block_size, packet.first.type, module)) return false;
  gathered.length = length;
  MBUF_CopyDataToBuffer(packet, offset, gathered.bytes());
  return true;
}

uint32_t merge_all(MBUF_S& packet, uint32_t module) {
  MBUF_BLOCK_S gathered{};
  if (!gather(packet, 0, gathered, module)) return kMbufFailed;
  gathered.option = packet.first.option;
  MBUF_FreeDataBlocks(packet);
  packet.first = gathered;
  packet.total_length = gathered.length;
  return kMbufOk;
}

uint32_t merge_behind(MBUF_S& packet, uint32_t kept, uint32_t module) {
  MBUF_BLOCK_S* last_kept = &packet.first;
  uint32_t kept_length = last_kept->length;
  for (uint32_t i = 1; i < kept; ++i) {
    last_kept = last_kept->next;
    kept_length += last_kept->length;
  }
  ChainPtr gathered = new_descriptor(module);
  if (!gathered || !gather(packet, kept_length, *gathered, module)) return kMbufFailed;
  free_chain(std::exchange(last_kept->next, gathered.release()));
  packet.block_count = kept + 1;
  return kMbufOk;
}

uint32_t split_long(MBUF_S& packet, uint32_t max_length, uint32_t module) {
  for (MBUF_BLOCK_S* at = &packet.first; at; at = at->next) {
    if (at->length <= max_length) continue;
    ChainPtr rest = new_descriptor(module);
    if (!rest || !share_block(*rest, *at, max_length, at->length - max_length)) return kMbufFailed;
    rest->next = at->next;
    at->next = rest.release();
    at->length = max_length;
    ++packet.block_count;
  }
  return kMbufOk;
}

}  // namespace

uint32_t MBUF_Concatenate(MBUF_S& packet, PacketPtr&& second, uint32_t module) {
  if (!second) return kMbufFailed;
  ChainPtr joined = new_descriptor(module);
  if (!joined) return kMbufFailed;
  *joined = std::exchange(second->first, {});
  last_descriptor(packet).next = joined.release();
  packet.total_length += second->total_length;
  packet.block_count += second->block_count;
  second.reset();
  return kMbufOk;
}

uint32_t MBUF_ConcatenateAndMerge(MBUF_S& packet, PacketPtr&& second, uint32_t module,
                                  MBUF_BLOCK_S** last) {
  MBUF_BLOCK_S* at = &last_descriptor(packet);
  if (MBUF_Concatenate(packet, std::move(second), module) != kMbufOk) return kMbufFailed;
  while (const MBUF_BLOCK_S* piece = at->next) {
    if (can_absorb(*at, *piece)) {
      std::memcpy(at->data + at->length, piece->data, piece->length);
      at->length += piece->length;
      remove_next(packet, *at);
    } else {
      at = at->next;
    }
  }
  if (last) *last = at;
  return kMbufOk;
}

PacketPtr MBUF_Fragment(MBUF_S& packet, size_t offset, uint32_t module) {
  if (offset > packet.total_length) return nullptr;
  if (offset == packet.total_length) return MBUF_Create(0, 0, packet.first.type, module);
  PacketPtr rest = new_header(module);
  if (!rest) return nullptr;

  const Place place = seek_place(packet, offset);
  MBUF_BLOCK_S& split = *place.descriptor;
  rest->block_count = packet.block_count - place.descriptors_before;
  if (place.offset == split.length) {
    move_into(rest->first, split.next);
    --rest->block_count;
  } else {
    if (!share_block(rest->first, split, place.offset, split.length - place.offset)) return nullptr;
    rest->first.next = split.next;
    split.length = place.offset;
  }
  split.next = nullptr;
  rest->info = packet.info;
  rest->total_length = packet.total_length - static_cast<uint32_t>(offset);
  packet.total_length -= rest->total_length;
  packet.block_count = place.descriptors_before + 1;
  return rest;
}

void MBUF_CutHead(MBUF_S& packet, size_t length) {
  for (MBUF_BLOCK_S* at = &packet.first; at && length > 0; at = at->next) {
    const auto piece = static_cast<uint32_t>(std::min<size_t>(at->length, length));
    drop_front(*at, piece);
    packet.total_length -= piece;
    length -= piece;
  }
}

uint32_t MBUF_CutHeadAndCompact(MBUF_S& packet, size_t length) {
  if (length > packet.total_length) return kMbufFailed;
  MBUF_CutHead(packet, length);
  remove_empty_after(packet, packet.first);
  replace_empty_first(packet);
  return kMbufOk;
}

void MBUF_RemoveEmptyBlocks(MBUF_S& packet) {
  for (MBUF_BLOCK_S* at = &packet.first; at; at = at->next) remove_empty_after(packet, *at);
  replace_empty_first(packet);
}

uint32_t MBUF_CutPart(MBUF_S& packet, size_t offset, size_t length) {
  if (!range_fits(offset, length, packet.total_length)) return kMbufFailed;
  for_each_piece(packet, offset, length, [](MBUF_BLOCK_S& descriptor, size_t from, uint32_t count) {
    if (from == 0) {
      drop_front(descriptor, count);
    } else {
      descriptor.length -= count;
      uint8_t* const gap = descriptor.data + from;
      std::memmove(gap, gap + count, descriptor.length - from);
    }
    return true;
  });
  packet.total_length -= static_cast<uint32_t>(length);
  return kMbufOk;
}

uint32_t MBUF_CutTail(MBUF_S& packet, size_t length) {
  if (length > packet.total_length) return kMbufFailed;
  packet.total_length -= static_cast<uint32_t>(length);
  const Place end = seek_place(packet, packet.total_length);
  end.descriptor->length = end.offset;
  packet.block_count -= free_chain(std::exchange(end.descriptor->next, nullptr));
  return kMbufOk;
}

uint8_t* MBUF_AppendMemorySpace(MBUF_S& packet, size_t length, uint32_t module) {
  if (length > kMbufBlockSize) return nullptr;
  MBUF_BLOCK_S* last = &last_descriptor(packet);
  if (length > 0 && (length > last->tail_room() || last->is_shared())) {
    last->next = MBUF_CreateDataBlock(kMbufBlockSize, packet.first.type, module);
    last = last->next;
    if (last == nullptr) return nullptr;
    ++packet.block_count;
  }
  uint8_t* const room = last->data + last->length;
  last->length += static_cast<uint32_t>(length);
  packet.total_length += static_cast<uint32_t>(length);
  return room;
}

uint32_t MBUF_PrependMemorySpace(MBUF_S& packet, size_t length, uint32_t module) {
  if (length > kMbufBlockSize) return kMbufFailed;
  if (length == 0) return kMbufOk;
  ChainPtr front = new_front_block(packet, length, module);
  if (!front) return kMbufFailed;
  push_front(packet, std::move(front));
  return kMbufOk;
}

uint32_t MBUF_MakeContinuous(MBUF_S& packet, size_t length, uint32_t module) {
  if (length > packet.total_length || length > kMbufBlockSize) return kMbufFailed;
  ChainPtr front = new_front_block(packet, length, module);
  if (!front) return kMbufFailed;
  MBUF_CopyDataToBuffer(packet, 0, front->bytes());
  MBUF_CutHeadAndCompact(packet, length);
  push_front(packet, std::move(front));
  return kMbufOk;
}

uint32_t MBUF_MergeDataBlocks(MBUF_S& packet, uint32_t count, uint32_t module) {
  if (count == 0) return kMbufFailed;
  if (count == 1) return merge_all(packet, module);
  if (packet.block_count < count - 1) return kMbufOk;
  return merge_behind(packet, count - 1, module);
}

uint32_t MBUF_SplitLongBlocks(MBUF_S& packet, uint32_t max_blocks, uint32_t module,
                              uint32_t max_length) {
  if (max_blocks == 0 || packet.total_length > uint64_t{max_blocks} * max_length) {
    return kMbufFailed;
  }
  if (split_long(packet, max_length, module) != kMbufOk) return kMbufFailed;
  if (packet.block_count <= max_blocks) return kMbufOk;
  if (merge_all(packet, module) != kMbufOk) return kMbufFailed;
  return split_long(packet, max_length, module);
}

}  // namespace yrn
