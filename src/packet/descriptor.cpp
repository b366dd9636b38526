#include "packet/descriptor.h"

#include "os/memory/layout.h"

namespace yrn {

bool MBUF_BLOCK_S::is_shared() const {
  uint32_t count = 0;
  return VOS_Mem_GetRef_X(block, count) != kMemOk || count != 1;
}

MBUF_BLOCK_S* MBUF_CreateDataBlock(uint32_t block_size, MbufType type, uint32_t module) {
  mbuf::ChainPtr descriptor = mbuf::new_descriptor(module);
  if (!descriptor || !mbuf::attach_block(*descriptor, block_size, type, module)) return nullptr;
  return descriptor.release();
}

namespace mbuf {

uint32_t free_chain(MBUF_BLOCK_S* descriptor) {
  uint32_t count = 0;
  for (; descriptor != nullptr; ++count) {
    MBUF_BLOCK_S* const next = descriptor->next;
    if (descriptor->block) VOS_Free_X(descriptor->block);
    VOS_Free_X(descriptor);
    descriptor = next;
  }
  return count;
}

PacketPtr new_header(uint32_t module) {
  PacketPtr packet(make_pooled<MBUF_S>(module | kSubHeader).release());
  if (packet) packet->block_count = 1;
  return packet;
}

bool attach_block(MBUF_BLOCK_S& descriptor, uint32_t block_size, MbufType type, uint32_t module) {
  // While another class lacks slices, the raw call would pass over the free ones of this size.
  const uint32_t info = module | kSubBlock;
  auto* block =
      static_cast<uint8_t*>(block_size > kLargestSlice ? VOS_RawMalloc_X(info, {}, block_size)
                                                       : VOS_Malloc_X(info, block_size));
  if (block == nullptr) return false;
  descriptor = {.type = type, .block_size = block_size, .data = block, .block = block};
  return true;
}

bool share_block(MBUF_BLOCK_S& descriptor, const MBUF_BLOCK_S& source, size_t offset,
                 size_t length) {
  if (VOS_Mem_IncRef_X(source.block) != kMemOk) return false;
  descriptor = source;
  descriptor.data += offset;
  descriptor.length = static_cast<uint32_t>(length);
  descriptor.next = nullptr;
  return true;
}

}  // namespace mbuf
}  // namespace yrn
