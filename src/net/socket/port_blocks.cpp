/*
 * Keeps the registered port blocks in one linked list, sorted by falling port and without
 * overlaps. Registration fills in a block first, then enters the global section to give it an id
 * and a place in the list. The calls that hand ports out or take them back look the block up by
 * id, and change its bitmap and used count together, since the search for a free port relies on
 * the two agreeing.
 */
#include "net/socket/port_blocks.h"

#include <algorithm>
#include <bit>

#include "host/immortal.h"
#include "net/socket/errors.h"
#include "os/global_section.h"

namespace yrn {
namespace {

constexpr uint32_t kMemPortBlock = 0x03920004;
constexpr uint32_t kPortsEnd = 65536;
constexpr uint32_t kReservedPorts = kPortsEnd - kLastOrdinaryPort - 1;

using Link = PoolPtr<PortBlock>;

Immortal<Link> g_blocks;  // highest ports first

// The link that holds the block, or the empty one at the end of the list.
Link& link_to_block(uint32_t id) {
  // Returns the link and not the block, so that a caller can unlink without a second walk for the
  // predecessor.
  Link* link = &*g_blocks;
  while (*link && (*link)->ulId != id) link = &(*link)->pstNext;
  return *link;
}

// Ids go by the number of blocks, but pass over one that an older block still holds.
uint32_t next_id() {
  // With blocks 2 and 3 left after block 1 went, the count gives 3, which is held, so the answer
  // is 4.
  uint32_t id = 1;
  for (const PortBlock* block = g_blocks->get(); block; block = block->pstNext.get()) ++id;
  while (link_to_block(id)) ++id;
  return id;
}

void SOCK_PortBlockLink(Link& link, Link block) {
  block->pstNext = std::move(link);
  link = std::move(block);
}

void SOCK_PortBlockUnlink(Link& link) { link = std::move(link->pstNext); }

// Links the block in at the top of the highest gap that holds it.
bool place(Link block) {
  // With 65436 to 65535 taken, a block of 50 finds no room on top, so gap_end drops to 65436 and
  // the base becomes 65386.
  uint32_t gap_end = kPortsEnd;
  Link* link = &*g_blocks;
  for (; *link && (*link)->end() + block->usPortCount > gap_end; link = &(*link)->pstNext) {
    gap_end = (*link)->usBasePort;
  }
  if (gap_end - block->usPortCount <= kLastOrdinaryPort) return false;
  block->usBasePort = static_cast<uint16_t>(gap_end - block->usPortCount);
  SOCK_PortBlockLink(*link, std::move(block));
  return true;
}

}  // namespace

void SOCK_InitPortBlocks() {
  const GlobalSection section;
  while (*g_blocks) SOCK_PortBlockUnlink(*g_blocks);
}

int32_t SOCK_RegPortBlock(int32_t family, uint32_t count, uint16_t mode,
                          PortBlockReceiver receive) {
  if (family != kAfInet) return kEProtoNoSupport;
  if (count == 0 || count > kReservedPorts) return kPortsBadCount;
  if (!receive) return kPortsNoFunction;

  Link block = make_pooled<PortBlock>(kMemPortBlock);
  if (!block) return kENoMem;
  block->pulBitmap = PoolBlock(kMemPortBlock, count / 8 + 1);
  if (!block->pulBitmap) return kENoMem;
  std::ranges::fill(block->pulBitmap.bytes(), uint8_t{0});
  block->usPortCount = static_cast<uint16_t>(count);
  block->usMode = mode;
  block->pfRecv = receive;

  const GlobalSection section;
  const uint32_t id = block->ulId = next_id();
  return place(std::move(block)) ? static_cast<int32_t>(id) : kPortsExhausted;
}

int32_t SOCK_UnregPortBlock(uint32_t id) {
  const GlobalSection section;
  Link& link = link_to_block(id);
  if (!link) return kPortsUnknown;
  SOCK_PortBlockUnlink(link);
  return 0;
}

int32_t SOCK_AllocBlockPort(uint32_t id, uint16_t& port) {
  const GlobalSection section;
  PortBlock* block = link_to_block(id).get();
  if (!block) return kPortsUnknown;
  if (block->usUsedCount == block->usPortCount) return kPortsExhausted;

  const MutableBytes bitmap = block->pulBitmap.bytes();
  // A used count below the port count means that one of the block's own bits is clear, so a byte
  // is found and the spare bits at the end are not reached. With base 60000 and bytes 0xFF and
  // 0x07, the bit is 3 and the port 60011.
  const auto byte = std::ranges::find_if(bitmap, [](uint8_t bits) { return bits != UINT8_MAX; });
  const int bit = std::countr_one(*byte);
  *byte |= 1U << bit;
  ++block->usUsedCount;
  port = static_cast<uint16_t>(block->usBasePort + (byte - bitmap.begin()) * 8 + bit);
  return 0;
}

int32_t SOCK_FreeBlockPort(uint32_t id, uint16_t port) {
  const GlobalSection section;
  PortBlock* block = link_to_block(id).get();
  if (!block || !block->contains(port)) return kPortsUnknown;

  const uint32_t offset = port - block->usBasePort;
  uint8_t& bits = block->pulBitmap.bytes()[offset / 8];
  const uint32_t bit = 1U << (offset % 8);
  // Freeing a port that is not handed out leaves the count alone and still returns 0.
  if ((bits & bit) != 0) --block->usUsedCount;
  bits &= ~bit;
  return 0;
}

const PortBlock* SOCK_FindPortBlock(uint16_t port) {
  const GlobalSection section;
  const PortBlock* block = g_blocks->get();
  while (block && !block->contains(port)) block = block->pstNext.get();
  return block;
}

bool SOCK_HasPortBlocks() { return static_cast<bool>(*g_blocks); }

}  // namespace yrn
