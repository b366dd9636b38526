/*
 * Serves small requests from 4096-byte pages that it takes from the pool and cuts into equal
 * blocks, one size class per page. A class lists its pages that have a free block, and a page
 * chains its free blocks through their data. Allocation takes the first block of the first listed
 * page; a page that fills up leaves the list, and the next block freed in it brings it back.
 * Freeing finds the page by the distance in the block's head.
 */
#include "os/memory/mini_blocks.h"

#include <algorithm>
#include <memory>

#include "os/debug_log.h"
#include "os/memory/raw_slices.h"

namespace yrn {
namespace {

constexpr uint32_t kMiniPageSize = 4096;
constexpr uint32_t kMiniPageHeadSize = 64;
constexpr size_t kLargestMiniRequest = 252;
constexpr std::array<char, 3> kPageTag{'a', 'b', 'c'};
static_assert(sizeof(MiniPageHead) <= kMiniPageHeadSize);
static_assert(kLargestMiniRequest <= kLastMiniClass * kMiniStep);

constexpr uint32_t data_size(uint8_t mini_class) { return mini_class * kMiniStep; }
constexpr uint32_t stride(uint8_t mini_class) {
  return data_size(mini_class) + sizeof(MiniBlockHead);
}
// Rounds down, as part of a block is of no use. With 32 data bytes the stride would be 32 + 8 =
// 40, and 4032 / 40 gives 100 blocks with 32 bytes left over.
constexpr uint32_t blocks_per_page(uint8_t mini_class) {
  return (kMiniPageSize - kMiniPageHeadSize) / stride(mini_class);
}

MiniPageHead& page_of(MiniBlockHead& block) {
  return *head_at<MiniPageHead>(start_of(&block) - block.distance);
}

// The link lies in the block's own data, so it is valid only while the block is free and must be
// read before the block is handed out.
Unwatched<MiniBlockHead*>& next_free(MiniBlockHead& block) {
  return *head_at<Unwatched<MiniBlockHead*>>(block.data());
}

void push_free(MiniPageHead& page, MiniBlockHead& block) {
  next_free(block) = std::exchange(page.first_free, &block);
}

void link_page(MiniClass& sizes, MiniPageHead& page) {
  page.previous = nullptr;
  page.next = std::exchange(sizes.pages_with_room, &page);
  if (page.next) page.next->previous = &page;
}

// Leaves the page's own links as they were. They count only while the page is listed, and
// link_page sets both anew.
void unlink_page(MiniClass& sizes, MiniPageHead& page) {
  (page.previous ? page.previous->next : sizes.pages_with_room) = page.next;
  if (page.next) page.next->previous = page.previous;
}

MiniPageHead* VOS_MiniNewPage(uint8_t mini_class) {
  uint8_t* const memory = start_of(VOS_Malloc_X(kMemMiniPage, kMiniPageSize));
  if (memory == nullptr) return nullptr;
  auto* page = new (memory) MiniPageHead{
      .block_count = blocks_per_page(mini_class), .mini_class = mini_class, .tag = kPageTag};
  poison(memory + kMiniPageHeadSize, kMiniPageSize - kMiniPageHeadSize);
  // Counts down, so that the block nearest the page head is pushed last and handed out first.
  for (uint32_t i = page->block_count; i-- > 0;) {
    const auto distance = static_cast<uint16_t>(kMiniPageHeadSize + i * stride(mini_class));
    auto& block = *head_at<MiniBlockHead>(memory + distance);
    block.distance = distance;
    block.references = 0;
    block.type = BlockType::kMini;
    push_free(*page, block);
  }
  return page;
}

// Tests the distance before page_of relies on it to reach the page head. The limit on the class
// then keeps the index into pool->mini in range.
bool is_in_sound_page(MiniBlockHead& block) {
  if (block.distance >= kMiniPageSize || block.distance % kMiniStep != 0) return false;
  const MiniPageHead& page = page_of(block);
  return page.mini_class <= kLastMiniClass && page.tag == kPageTag;
}

}  // namespace

void* VOS_MiniMalloc_X(uint32_t info, size_t size, CallSite where) {
  if (size > kLargestMiniRequest) return VOS_Malloc_X(info, size, where);
  if (memory_hooks.refuse(info, size)) return nullptr;
  const auto steps = static_cast<uint8_t>((size + kMiniStep - 1) / kMiniStep);
  const uint8_t mini_class = std::max(steps, kFirstMiniClass);

  const PoolLock lock;
  MiniClass& sizes = pool->mini[mini_class];
  if (sizes.pages_with_room == nullptr) {
    MiniPageHead* const fresh = VOS_MiniNewPage(mini_class);
    if (fresh == nullptr) return nullptr;
    link_page(sizes, *fresh);
    sizes.block_count += fresh->block_count;
  }
  MiniPageHead& page = *sizes.pages_with_room;
  MiniBlockHead& block = *page.first_free;
  page.first_free = next_free(block);
  // A listed page must have a free block, because an allocation takes first_free without testing
  // it.
  if (page.first_free == nullptr) unlink_page(sizes, page);
  ++page.used_count;
  ++sizes.used_count;
  block.references = 1;
  unpoison(block.data(), size);
  return block.data();
}

uint32_t VOS_MiniFree(MiniBlockHead& block, const CallSite& where) {
  if (block.references == 0) {
    trace_second_free(where);
    return kMemNullPointer;
  }
  if (!is_in_sound_page(block)) return kMemNullPointer;
  block.references = block.references - 1;
  if (block.references > 0) return kMemOk;

  MiniPageHead* page = &page_of(block);
  MiniClass& sizes = pool->mini[page->mini_class];
  poison(block.data(), data_size(page->mini_class));
  // A page with no free block was off the list. It has to be linked before the push makes
  // first_free non-null, and before its links are read to decide whether another page remains.
  if (page->first_free == nullptr) link_page(sizes, *page);
  push_free(*page, block);
  --sizes.used_count;

  // One empty page stays, so that a single object does not make and free a page each time.
  if (--page->used_count == 0 && (page->next || page->previous)) {
    unlink_page(sizes, *page);
    sizes.block_count -= page->block_count;
    VOS_Free_X(page);
  }
  return kMemOk;
}

uint32_t mini_block_size(MiniBlockHead& block) { return data_size(page_of(block).mini_class); }

void VOS_MiniMemShow() {
  const PoolLock lock;
  uint32_t page_bytes = 0;
  uint32_t used_page_bytes = 0;
  uint32_t data_bytes = 0;
  uint32_t used_data_bytes = 0;
  VOS_DebugLog_X("\r\n\r\nspecial memory for mini block : \r\n");
  for (uint8_t k = kFirstMiniClass; k <= kLastMiniClass; ++k) {
    const uint32_t count = pool->mini[k].block_count;
    const uint32_t used = pool->mini[k].used_count;
    VOS_DebugLog_X("\r\n block size %4u bytes : used  %10u  free  %10u  Total %10u", data_size(k),
                   used, count - used, count);
    // The product needs 64 bits, since 1,048,576 blocks times 4096 already reach 2^32. For used
    // blocks the result is their proportional share of the pages, not the pages in use.
    page_bytes += uint64_t{count} * kMiniPageSize / blocks_per_page(k);
    used_page_bytes += uint64_t{used} * kMiniPageSize / blocks_per_page(k);
    data_bytes += count * data_size(k);
    used_data_bytes += used * data_size(k);
  }
  VOS_DebugLog_X("\r\n\r\n---------------------------------------------------------------------");
  VOS_DebugLog_X(
      "\r\n Total Simple Memory \t\t\t\t\t\t\t\t"
      "\r\n   ( Include Control Space )  : %u bytes used %u bytes\t\t\t\t\t\t\t\t"
      "\r\n   (NOT Include Control Space): %u bytes used %u bytes",
      page_bytes, used_page_bytes, data_bytes, used_data_bytes);
}

}  // namespace yrn
