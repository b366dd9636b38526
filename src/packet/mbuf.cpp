// Making, copying, reading, writing and freeing packets.

#include "packet/mbuf.h"

#include "os/debug_log.h"
#include "os/memory/level.h"
#include "packet/descriptor.h"

namespace yrn {
namespace {

using namespace mbuf;

// Puts the bytes into fresh blocks behind `last`: all of them, or none.
uint32_t append_blocks(MBUF_S& packet, MBUF_BLOCK_S& last, ByteView bytes, uint32_t module) {
  MBUF_BLOCK_S* tail = &last;
  uint32_t added = 0;
  for (ByteView rest = bytes; !rest.empty(); ++added) {
    tail->next = MBUF_CreateDataBlock(kMbufBlockSize, packet.first.type, module);
    tail = tail->next;
    if (tail == nullptr) {
      free_chain(std::exchange(last.next, nullptr));
      return kMbufFailed;
    }
    tail->length = static_cast<uint32_t>(std::min<size_t>(rest.size(), kMbufBlockSize));
    std::memcpy(tail->data, rest.data(), tail->length);
    rest = rest.subspan(tail->length);
  }
  packet.block_count += added;
  packet.total_length += static_cast<uint32_t>(bytes.size());
  return kMbufOk;
}

// Grows the last descriptor toward `wanted` bytes, as far as its block allows.
void grow_in_place(MBUF_S& packet, MBUF_BLOCK_S& last, size_t wanted) {
  if (wanted <= last.length || last.tail_room() == 0 || last.is_shared()) return;
  const auto more = static_cast<uint32_t>(std::min<size_t>(wanted - last.length, last.tail_room()));
  last.length += more;
  packet.total_length += more;
}

}  // namespace

PacketPtr MBUF_Create(size_t head_room, size_t length, MbufType type, uint32_t module) {
  if (!range_fits(head_room, length, kMbufBlockSize)) return nullptr;
  PacketPtr packet = new_header(module);
  if (!packet || !attach_block(packet->first, kMbufBlockSize, type, module)) return nullptr;
  packet->first.data += head_room;
  packet->first.length = packet->total_length = static_cast<uint32_t>(length);
  return packet;
}

PacketPtr MBUF_CreateByCopyBuffer(size_t head_room, ByteView bytes, MbufType type,
                                  uint32_t module) {
  if (head_room > kMbufBlockSize) return nullptr;
  if (VOS_MemIsExhausted()) {
    VOS_DebugLog_X("Not enough memory for mbuf!");
    return nullptr;
  }
  const size_t fitting = std::min(bytes.size(), kMbufBlockSize - head_room);
  PacketPtr packet = MBUF_Create(head_room, fitting, type, module);
  if (!packet) return nullptr;
  std::ranges::copy(bytes.first(fitting), packet->first.data);
  if (append_blocks(*packet, packet->first, bytes.subspan(fitting), module) != kMbufOk) {
    return nullptr;
  }
  return packet;
}

PacketPtr make_fitted_packet(ByteView bytes, MbufType type, uint32_t module) {
  const auto length = static_cast<uint32_t>(bytes.size());
  PacketPtr packet = new_header(module);
  if (!packet || !attach_block(packet->first, length, type, module)) return nullptr;
  std::ranges::copy(bytes, packet->first.data);
  packet->first.length = packet->total_length = length;
  return packet;
}

PacketPtr MBUF_CreateByDataBlock(const MBUF_BLOCK_S& source, size_t offset, size_t length,
                                 uint32_t module) {
  if (!range_fits(offset, length, source.length)) return nullptr;
  PacketPtr packet = new_header(module);
  if (!packet || !share_block(packet->first, source, offset, length)) return nullptr;
  packet->total_length = packet->first.length;
  return packet;
}

PacketPtr MBUF_CreateByCopyDataBlock(const MBUF_BLOCK_S& source, size_t offset, size_t length,
                                     uint32_t module) {
  if (!range_fits(offset, length, source.length)) return nullptr;
  PacketPtr packet =
      MBUF_CreateByCopyBuffer(0, source.bytes().subspan(offset, length), source.type, module);
  if (!packet) return nullptr;
  for (MBUF_BLOCK_S* at = &packet->first; at; at = at->next) at->option = source.option;
  return packet;
}

PacketPtr MBUF_ReferenceCopy(const MBUF_S& source, size_t offset, size_t length, uint32_t module) {
  if (!range_fits(offset, length, source.total_length)) return nullptr;
  PacketPtr copy = length == 0 ? MBUF_Create(0, 0, source.first.type, module) : new_header(module);
  if (!copy) return nullptr;
  copy->info = source.info;
  copy->first.option = source.first.option;
  copy->total_length = static_cast<uint32_t>(length);

  MBUF_BLOCK_S* tail = &copy->first;
  const auto share = [&](const MBUF_BLOCK_S& descriptor, size_t from, uint32_t count) {
    if (tail->block != nullptr) {
      tail->next = new_descriptor(module).release();
      tail = tail->next;
      ++copy->block_count;
    }
    return tail != nullptr && share_block(*tail, descriptor, from, count);
  };
  if (!for_each_piece(source, offset, length, share)) return nullptr;
  return copy;
}

PacketPtr MBUF_RawCopy(const MBUF_S& source, size_t offset, size_t length, size_t head_room,
                       uint32_t module) {
  if (!range_fits(offset, length, source.total_length)) return nullptr;
  PacketPtr copy = MBUF_Create(head_room, 0, source.first.type, module);
  if (!copy) return nullptr;
  copy->info = source.info;

  const auto append = [&](const MBUF_BLOCK_S& descriptor, size_t from, uint32_t count) {
    const ByteView piece = descriptor.bytes().subspan(from, count);
    return MBUF_CopyBufferToMBuf(*copy, copy->total_length, piece, module) == kMbufOk;
  };
  if (!for_each_piece(source, offset, length, append)) return nullptr;
  return copy;
}

uint32_t MBUF_CopyDataToBuffer(const MBUF_S& packet, size_t offset, MutableBytes to) {
  if (!range_fits(offset, to.size(), packet.total_length)) return kMbufFailed;
  uint8_t* out = to.data();
  const auto copy = [&out](const MBUF_BLOCK_S& descriptor, size_t from, uint32_t count) {
    std::memmove(out, descriptor.data + from, count);
    out += count;
    return true;
  };
  for_each_piece(packet, offset, to.size(), copy);
  return kMbufOk;
}

uint32_t MBUF_CopyBufferToMBuf(MBUF_S& packet, size_t offset, ByteView bytes, uint32_t module) {
  if (offset > packet.total_length) return kMbufFailed;
  const Place place = seek_place(packet, offset);
  size_t from = place.offset;
  for (MBUF_BLOCK_S* at = place.descriptor; !bytes.empty(); at = at->next, from = 0) {
    if (at->next == nullptr) grow_in_place(packet, *at, from + bytes.size());
    const size_t piece = std::min(at->length - from, bytes.size());
    std::memmove(at->data + from, bytes.data(), piece);
    bytes = bytes.subspan(piece);
    if (at->next == nullptr) return append_blocks(packet, *at, bytes, module);
  }
  return kMbufOk;
}

void MBUF_ZeroData(MBUF_S& packet) {
  for (MBUF_BLOCK_S* at = &packet.first; at; at = at->next) std::ranges::fill(at->bytes(), 0);
}

void MBUF_FreeDataBlocks(MBUF_S& packet) {
  free_chain(packet.first.next);
  if (packet.first.block) VOS_Free_X(packet.first.block);
  packet.first = {.type = packet.first.type, .option = packet.first.option};
  packet.total_length = 0;
  packet.block_count = 1;
}

uint32_t MBUF_Destroy(MBUF_S* packet) {
  if (packet == nullptr) return kMbufFailed;
  MBUF_FreeDataBlocks(*packet);
  VOS_Free_X(packet);
  return kMbufOk;
}

}  // namespace yrn
