/*
 * Puts the memory pool through allocation, sharing, resizing and freeing, and checks the books it
 * keeps after each. The tests rebuild the shared global pool at the start, then compare return
 * codes, block heads, logs and counters with exact values. Churn supplies random load for one or
 * many threads and proves that no two live blocks overlap, by filling each with one byte and
 * checking it on release. Tests that free everything end by asking for an empty pool, which also
 * shows that neighbours were merged and pages handed back.
 */
#include "os/memory/allocate.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <random>
#include <thread>

#include "os/host_services.h"
#include "os/memory/errors.h"
#include "os/memory/level.h"
#include "os/memory/page_groups.h"
#include "os/memory/physical_blocks.h"
#include "os/memory/plain_memory.h"
#include "os/memory/pool_fixture.h"
#include "os/memory/pool_ptr.h"
#include "os/memory/raw_slices.h"
#include "os/memory/setup.h"
#include "os/memory/slices.h"
#include "os/memory/statistics.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

using namespace test;
using ::testing::HasSubstr;

// Threads allocate at random and swap some blocks, or references to them, through a shelf.
class Churn {
 public:
  // Each step picks one of 48 slots: an empty one gets a new block, a full one is shared in one
  // case of four and otherwise freed. At the end the thread drops what it holds, so only the
  // shelf's references outlive the call.
  void run(uint32_t seed, int steps, size_t largest) {
    std::mt19937 random(seed);
    std::array<Filled, 48> held{};
    for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
      Filled& slot = held[random() % held.size()];
      if (slot.data == nullptr) {
        // The shift by 0 to 17 spreads sizes over all magnitudes: from 204800 the upper bound
        // ranges from 204800 down to 1. The max keeps the modulus from being zero for a small
        // largest, and the added 1 keeps the size at 1 or more, which drop relies on.
        slot = make(1 + random() % std::max<size_t>(largest >> random() % 18, 1), random());
      } else if (random() % 4 == 0) {
        // The slot keeps its reference and the shelf gets the second, so another thread may
        // release the block first. Both holders can still check the fill, as nobody writes to a
        // block after make.
        EXPECT_EQ(VOS_Mem_IncRef_X(slot.data), kMemOk);
        // The lock covers the exchange only; the displaced block is checked and freed after it is
        // released.
        drop(swap_with_shelf(slot, random()));
      } else {
        drop(std::exchange(slot, {}));
      }
    }
    std::ranges::for_each(held, drop);
  }

  // Takes no lock, so every thread that runs this object must have been joined before.
  ~Churn() { std::ranges::for_each(shelf_, drop); }

 private:
  struct Filled {
    uint8_t* data = nullptr;
    size_t size = 0;
    uint8_t byte = 0;
  };

  static Filled make(size_t size, uint8_t byte) {
    uint8_t* data = take(size);
    // A refusal yields an empty entry, which run sees as a free slot and may fill later.
    if (data == nullptr) return {};
    EXPECT_EQ(address_of(data) % alignof(std::max_align_t), 0U);
    std::memset(data, byte, size);
    return {data, size, byte};
  }

  static void drop(Filled block) {
    if (block.data == nullptr) return;
    // Comparing the block with itself shifted by one proves that each byte equals its successor.
    // For four bytes, 0 to 2 are compared with 1 to 3; with the first byte known, that covers the
    // whole block. A size of 1 compares nothing more.
    EXPECT_TRUE(block.data[0] == block.byte &&
                std::memcmp(block.data, block.data + 1, block.size - 1) == 0);
    EXPECT_EQ(VOS_Free_X(block.data), kMemOk);
  }

  Filled swap_with_shelf(Filled block, size_t place) {
    const std::lock_guard lock(mutex_);
    return std::exchange(shelf_[place % shelf_.size()], block);
  }

  std::mutex mutex_;
  std::array<Filled, 16> shelf_{};
};

void expect_room_for_one_block_of_the_whole_pool() {
  // Request and head together make up the entire pool, so this succeeds only if all free space has
  // become one piece again.
  uint8_t* everything = take(VOS_MemTotalSize() - sizeof(RawSliceHead));
  EXPECT_EQ(VOS_Free_X(everything), kMemOk);
  EXPECT_EQ(VOS_MemAvailable(), VOS_MemTotalSize());
  for (const BlkClassStat& stat : pool->ram.mc_astStat) EXPECT_EQ(stat.slices | stat.free, 0U);
}

TEST(Allocation, EightThreadsShareThePoolAndLeaveItEmpty) {
  build_pool(40);
  const std::string printed = console_of([] {
    Churn churn;
    // Declared after churn, so the threads are joined before churn's destructor empties the shelf.
    std::vector<std::jthread> threads;
    for (uint32_t seed = 0; seed < 8; ++seed) {
      threads.emplace_back([&churn, seed] { churn.run(seed, 20000, 200 * 1024); });
    }
  });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(VOS_GetMallocFailCount(), 0U);
  expect_empty_pool();
  expect_room_for_one_block_of_the_whole_pool();
}

TEST(Allocation, TheSizePicksTheKindOfBlockAndTheHeadNamesTheCaller) {
  build_pool();
  // Class n holds up to 2 to the power n bytes, with 5 as the smallest here: 1 and 32 fit class 5,
  // 33 needs class 6, and 4096 fills class 12.
  for (const auto& [size, slice_class] : {std::pair{1, 5}, {32, 5}, {33, 6}, {4096, 12}}) {
    EXPECT_EQ(head_before<SliceHead>(take(size))->sh_ucSliceType, slice_class) << size;
  }
  const SliceHead& slice = *head_before<SliceHead>(VOS_RawMalloc_X(kOwner, "agnt", 100));
  // The head records the line of the call, so the allocation must stay directly above this check.
  EXPECT_EQ(slice.sh_ulLineNo, __LINE__ - 1U);
  EXPECT_THAT(slice.sh_szFileName, HasSubstr("allocate_test.cpp"));
  EXPECT_EQ(slice.sh_ucType, BlockType::kRamSlice);
  EXPECT_EQ(slice.sh_usUsedLen, 100);

  const RawSliceHead& raw = *raw_head_of(VOS_RawMallocZero_X(kOwner, "agnt", 4097));
  // One byte more than the largest slice makes it a raw block. Its length is rounded up to a
  // multiple of 16, 257 * 16 = 4112, while the used length keeps the 4097 asked for.
  EXPECT_EQ(raw.rs_ulLen, 4112U);
  EXPECT_EQ(raw.rs_ulUsedLen, 4097U);
  EXPECT_EQ(raw.rs_chTaskName, packed_owner("agnt"));

  EXPECT_EQ(take(0), nullptr);
  EXPECT_EQ(VOS_GetErrorNo(), 0x200003A0U);
}

TEST(Allocation, SizesThatWouldWrapGiveNull) {
  build_pool(3);
  for (const size_t size :
       {size_t{0xFFFFFFF0}, size_t{0xFFFFFFFF}, (size_t{1} << 32) + 8, SIZE_MAX}) {
    // In 32 bits, 0xFFFFFFF0 plus a head wraps, and (1 << 32) + 8 shrinks to 8. A wrapped size
    // would return a block far smaller than the request.
    EXPECT_EQ(take(size), nullptr);
    EXPECT_EQ(VOS_RawMalloc_X1(kOwner, {}, size), nullptr);
    EXPECT_EQ(VOS_RawMallocAlign_X(kOwner, {}, size, 64), nullptr);
    EXPECT_EQ(VOS_MiniMalloc_X(kOwner, size), nullptr);
  }
  expect_empty_pool();
}

TEST(Allocation, ASharedBlockOfAnyKindLivesUntilItsLastFree) {
  build_pool();
  void* const aligned = VOS_RawMallocAlign_X(kOwner, {}, 100, 64);
  EXPECT_EQ(address_of(aligned) % 64, 0U);
  // 12 is not a power of two and is refused as an alignment.
  EXPECT_EQ(VOS_RawMallocAlign_X(kOwner, {}, 100, 12), nullptr);
  void* const mini = VOS_MiniMalloc_X(kOwner, 20);
  for (void* const block : std::initializer_list<void*>{take(10), take(9000), aligned, mini}) {
    uint32_t count = 0;
    // A mini block carries no owner, so its info reads 0.
    EXPECT_EQ(VOS_Mem_GetInfo(block), block == mini ? 0 : kOwner);
    EXPECT_EQ(VOS_Mem_IncRef_X(block), kMemOk);
    EXPECT_EQ(VOS_Mem_GetRef_X(block, count), kMemOk);
    EXPECT_EQ(count, 2U);
    void* variable = block;
    EXPECT_EQ(VOS_Free_X(variable), kMemOk);
    // The first free only lowers the count from 2 to 1 and leaves the variable alone. The last one
    // clears it, except for a mini block, whose pointer stays as it was.
    EXPECT_EQ(variable, block);
    EXPECT_EQ(VOS_Free_X(variable), kMemOk);
    EXPECT_EQ(variable, block == mini ? mini : nullptr);
  }
  EXPECT_EQ(pool_blocks_in_use(), 1U) << "the mini page stays";
  void* null = nullptr;
  EXPECT_EQ(VOS_Free_X(null), kMemNullPointer);
  EXPECT_EQ(VOS_Mem_IncRef_X(null), kMemNullPointer);
}

TEST(Allocation, ABatchOfFreesDoesWhatEachFreeWouldAndReportsASecondOne) {
  build_pool();
  void* const mini = VOS_MiniMalloc_X(kOwner, 20);
  std::array<void*, 4> blocks{take(10), nullptr, take(9000), mini};
  // Null entries are passed over, and the others are cleared or kept as a single free would do.
  free_blocks(blocks);
  EXPECT_EQ(blocks, (std::array<void*, 4>{nullptr, nullptr, nullptr, mini}));
  EXPECT_EQ(pool_blocks_in_use(), 1U) << "the mini page stays";

  void* const slice = take(100);
  std::array<void*, 2> twice{slice, slice};
  free_blocks(twice);
  // The slice goes back once. The repeat only sets the error number, and the one block still in
  // use is the mini page.
  EXPECT_EQ(VOS_GetErrorNo(), 0x200003A3U);
  EXPECT_EQ(pool_blocks_in_use(), 1U);
}

TEST(Allocation, ReallocKeepsContentsAndOwnerOrLeavesTheOldBlock) {
  build_pool();
  void* block = std::strcpy(reinterpret_cast<char*>(take(6)), "hello");
  // The steps lead from slice to larger slice, to raw, to larger raw and back to a slice. Even the
  // smallest size holds the 6 bytes of the text with its terminator.
  for (const size_t size : {100, 9000, 20000, 6}) {
    block = VOS_Mem_Realloc_X(block, size);
    EXPECT_STREQ(static_cast<char*>(block), "hello");
    EXPECT_EQ(VOS_Mem_GetInfo(block), kOwner);
  }
  // The result is not stored in block: on refusal the old block stays allocated and is still the
  // caller's to free.
  EXPECT_EQ(VOS_Mem_Realloc_X(block, 100 << 20), nullptr);
  EXPECT_EQ(VOS_Free_X(block), kMemOk);
  expect_empty_pool();
}

TEST(Allocation, AHookThatAnswersZeroEndsTheCall) {
  build_pool();
  uint8_t* block = take(10);
  // An answer of 0 ends the free with success but without freeing; an answer of 1 lets the
  // reference be counted as usual. The final count of 2 proves both.
  memory_hooks.free.set([](void*&) { return 0U; });
  memory_hooks.inc_ref.set([](void*) { return 1U; });
  EXPECT_EQ(VOS_Free_X(block), kMemOk);
  EXPECT_EQ(VOS_Mem_IncRef_X(block), kMemOk);
  EXPECT_EQ(head_before<SliceHead>(block)->sh_usRefCount, 2);
}

TEST(Allocation, OwnersGiveTheirMemoryBack) {
  build_pool();
  {
    // Two allocations, one inside the other: the pooled object and the bytes it owns. Both must be
    // returned when the scope ends.
    const auto nested = make_pooled<PoolBlock>(kOwner, PoolBlock::copy_of(kOwner, bytes_of("ab")));
    EXPECT_EQ(head_before<SliceHead>(nested.get())->sh_ulLineNo, __LINE__ - 1U);
    EXPECT_EQ(text_of(nested->bytes()), "ab");
    // Lasts to the end of the scope, so the allocations after it find no memory and must yield
    // empty owners.
    const FailingAllocations failing;
    EXPECT_FALSE(make_pooled<int>(kOwner));
    EXPECT_EQ(PoolBlock(kOwner, 5).size(), 0U);
  }
  expect_empty_pool();
}

TEST(Allocation, NothingIsTouchedOnceTheMemoryHasGoneBack) {
  build_pool();
  uint8_t* late = take(10);
  VOS_Mem_FreePhyBlocks();
  // The pointer is stale, and the free has to refuse it without reading the head that once lay
  // before it.
  EXPECT_EQ(VOS_Free_X(late), kMemBadBlock);
  EXPECT_EQ(take(10), nullptr);
  EXPECT_EQ(take(9000), nullptr);
  EXPECT_TRUE(VOS_MemIsExhausted());
}

TEST(Gates, FollowTheSizeOfThePool) {
  for (const auto& [megabytes, total, gate1] :
       {std::tuple{3U, 3132416U, 313240U}, {12U, 12567968U, 838860U}}) {
    build_pool(megabytes);
    EXPECT_EQ(VOS_MemTotalSize(), total);
    // Gate 1 grows with the pool only up to a point: 313240 is about a tenth of the small pool,
    // but a tenth of the large one would be 1256796. Gate 2 is the same for both.
    EXPECT_EQ(pool->gate1.get(), gate1);
    EXPECT_EQ(pool->gate2.get(), 104857U);
  }
  for (const auto& [left, level] : {std::pair{2000000U, MemLevel::kPlenty},
                                    {900000U, MemLevel::kEnough},
                                    {500000U, MemLevel::kBelowGate1},
                                    {104848U, MemLevel::kAtGate2}}) {
    // Request plus head leaves exactly the wanted number of bytes. The last built pool has its
    // gates at 838860 and 104857, so 900000 lies above the first and 500000 below it. 104848 is
    // the largest multiple of 16 that does not exceed the second.
    ASSERT_NE(take(VOS_MemAvailable() - left - sizeof(RawSliceHead)), nullptr);
    EXPECT_EQ(VOS_MemLevel(), level) << left;
  }
  EXPECT_EQ(VOS_MemUsedPercent(), 99U);
  // Going one above the present share is refused with 1.
  EXPECT_EQ(VOS_SetMemGate1Usage(VOS_GetMemGate1Usage() + 1), 1U);
  EXPECT_EQ(VOS_SetMemGate1Usage(80), 0U);
}

TEST(Gates, AFullPoolRefusesReportsOnceAndRecovers) {
  build_pool(3);
  for (const size_t size : {20, 2048, 20000, 4096}) {
    std::vector<uint8_t*> blocks;
    const std::string log = debug_log_of([&] { blocks = take_until_refused(size); });
    EXPECT_EQ(VOS_MemLevel(), MemLevel::kAtGate2) << size;
    EXPECT_EQ(VOS_GetErrorNo(), 0x2000039FU);
    EXPECT_THAT(log, HasSubstr("FATAL: memory exhausted!! GATE2 detected!\r\n\t Total:3132416"));
    EXPECT_THAT(log, HasSubstr("ALERT: memory exhausted!! GATE1 detected!"));
    // First and last position agree, so the alert appears exactly once although the pool went on
    // filling after it.
    EXPECT_EQ(log.find("GATE1"), log.rfind("GATE1"));
    EXPECT_EQ(log.find("(0123, ") != std::string::npos, size <= 4096);
    // The whole log is compared: a further refusal adds this short line and does not repeat the
    // alerts.
    EXPECT_EQ(debug_log_of([] { EXPECT_EQ(take(1), nullptr); }),
              "\r\n Failed to allocate memory(0x1230004)");
    EXPECT_EQ(VOS_MemLargestSlice(), 0U);
    // Once no more page groups can be made, even 20-byte requests are served from the raw area.
    EXPECT_EQ(type_of(blocks.back()), BlockType::kRaw) << "page groups stop at four fifths";
    expect_sound_pool();

    // The seeded order is random yet repeatable, so blocks meet free neighbours above, below, on
    // both sides or not at all.
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(size));
    free_all(blocks);
    expect_empty_pool();
    EXPECT_EQ(VOS_MemLevel(), MemLevel::kPlenty);
    EXPECT_EQ(VOS_MemLargestSlice(), 4096U);
    expect_room_for_one_block_of_the_whole_pool();
  }
}

TEST(PageGroups, TheTopmostGoesBackAndOthersServeAnotherClass) {
  build_pool(3);
  std::vector<uint8_t*> lower(4);
  std::vector<uint8_t*> upper(4);
  // Four blocks of 4096 fill one group of four pages, so the two vectors occupy two groups, the
  // second on top.
  for (auto* group : {&lower, &upper}) std::ranges::generate(*group, [] { return take(4096); });
  uint8_t* const first = lower[0];
  free_all(lower);
  // The lower group is empty but lies beneath a used one, so its pages stay counted. The 1-byte
  // request then reuses it for a smaller class, at the same address.
  EXPECT_EQ(pool->ram.mc_ulPageUsed, 8 * kPageSize);
  EXPECT_EQ(take(1), first);
  free_all(upper);
  // Only the upper group can go back, because the lower one now holds the 1-byte block.
  EXPECT_EQ(pool->ram.mc_ulPageUsed, 4 * kPageSize);

  PerClass<uint32_t> pages{};
  // Class 7 serves 128 bytes; the group is built ahead of need, and the next 128-byte request must
  // come from it.
  pages[7] = 3;
  VOS_Mem_GenBlockPageGroups(*pool->ram.mc_pCurBlock, pages);
  EXPECT_EQ(head_before<SliceHead>(take(128))->sh_pPageGroupHead->pg_usPages, 3);
  expect_sound_pool();
}

TEST(RawSlices, AreSplitOrTakenWholeAndMergeWithFreeNeighbours) {
  build_pool();
  uint8_t* top = take(6000);
  // Raw blocks are handed out from the top of the pool downwards, so each one lies below the one
  // before.
  uint8_t* middle = take(6000);
  uint8_t* low = take(6000);
  uint8_t* lowest = take(6000);
  // The free clears its argument, so the address is kept apart.
  uint8_t* const low_place = low;
  VOS_Free_X(low);
  low = take(5936);
  EXPECT_EQ(low, low_place);
  // 64 bytes are left over, just enough for a head and no data, so the block is given whole and
  // keeps its length of 6000.
  EXPECT_EQ(raw_head_of(low)->rs_ulLen, 6000U);
  VOS_Free_X(low);
  low = take(5920);
  // Now 80 bytes are left over: a 64-byte head and 16 free bytes, which are split off.
  EXPECT_EQ(VOS_GetRawMemSize(RawSizeKind::kFree), 16U);

  // The middle block goes last and joins both neighbours, absorbing two heads. The merged slice
  // starts at the lowest of the three.
  for (uint8_t* block : {low, top, middle}) VOS_Free_X(block);
  EXPECT_EQ(pool->raw.free_list, raw_head_of(low_place));
  EXPECT_EQ(pool->raw.free_list->rs_ulLen, 3 * 6000 + 2 * sizeof(RawSliceHead));
  EXPECT_EQ(pool->raw.free_list->rs_pNextFree, nullptr);
  // This block separates the free slice from the unassigned area; with it gone, everything flows
  // back.
  VOS_Free_X(lowest);
  expect_empty_pool();
}

TEST(MiniBlocks, FillTheirPagesAndKeepOneEmptyPageForEachClass) {
  build_pool();
  std::vector<uint8_t*> blocks;
  for (size_t i = 0; i < 5000; ++i) {
    // Runs through 0 to 252, the whole range of mini blocks; 253 already gets a RAM slice.
    const size_t size = i % 253;
    blocks.push_back(static_cast<uint8_t*>(VOS_MiniMalloc_X(kOwner, size)));
    std::memset(blocks.back(), 0xFF, size);
    ASSERT_EQ(type_of(blocks.back()), BlockType::kMini);
  }
  uint8_t* twice = blocks[0];
  std::shuffle(blocks.begin(), blocks.end(), std::mt19937(1));
  free_all(blocks);
  // Every class keeps one empty page instead of giving it back.
  EXPECT_EQ(pool_blocks_in_use(), kLastMiniClass - kFirstMiniClass + 1U);
  EXPECT_EQ(VOS_Free_X(twice), 0x20000398U);
  EXPECT_EQ(type_of(VOS_MiniMalloc_X(kOwner, 253)), BlockType::kRamSlice);
}

class SeveralBlocks : public ::testing::Test {
 protected:
  PhysicalBlockOffer part(size_t index, uint32_t flag = 1) {
    // The odd start and the shortened length give unaligned areas with gaps between them, so
    // blocks can neither rely on alignment nor run on into the next part.
    return {flag, memory_.data() + index * kPart + 3, kPart - 1000};
  }
  // The pool lives inside memory_, so it must be given up before the vector is destroyed.
  void TearDown() override { VOS_Mem_FreePhyBlocks(); }

  static constexpr uint32_t kPart = 400'000;
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(4 * kPart);
};

TEST_F(SeveralBlocks, ServeAsOnePoolThatKeepsRunningFull) {
  offer_physical_blocks({part(0), part(1), part(2, kOfferSram), part(3)});
  ASSERT_EQ(VOS_BlkMemInit(), 0U);
  const std::string printed = console_of([] {
    for (uint32_t seed = 0; seed < 40 && !HasFailure(); ++seed) {
      Churn churn;
      churn.run(seed, 1000, 300'000);
      // The pool is filled while churn's shelf still holds blocks, which go back only at the end
      // of the round. The first 30 rounds fill with raw blocks, the rest with slices.
      std::vector<uint8_t*> rest = take_until_refused(seed < 30 ? 30000 : 1000);
      expect_sound_pool();
      std::shuffle(rest.begin(), rest.end(), std::mt19937(seed));
      free_all(rest);
    }
    for (int round = 0; round < 2; ++round) {
      void* fast = VOS_SramMalloc64(kOwner);
      EXPECT_EQ(type_of(fast), BlockType::kSramSlice);
      EXPECT_EQ(VOS_Free_X(fast), kMemOk);
    }
  });
  EXPECT_EQ(printed, "");
  expect_empty_pool();
}

TEST_F(SeveralBlocks, MustAscendAndSramAloneServesAsRam) {
  // Offers must come in ascending address order; a null address is refused with a different code.
  EXPECT_EQ(VOS_Mem_GenPhyBlocks(std::array{part(1), part(0)}), 0x20000396U);
  EXPECT_EQ(VOS_Mem_GenPhyBlocks(std::array{PhysicalBlockOffer{1, nullptr, 12000}}), 10U);
  ASSERT_EQ(VOS_Mem_GenPhyBlocks(std::array{part(0, kOfferSram)}), 0U);
  EXPECT_EQ(type_of(VOS_SramMalloc_X(kOwner, 0)), BlockType::kRamSlice);
}

TEST(PlainMemory, MovesOverlapsAndComparesUnsigned) {
  char text[] = "abcdef";
  // The areas overlap by four bytes: a plain forward copy would smear the first letter into
  // aaaaaa, while the right result is aabcde.
  EXPECT_EQ(VOS_Mem_Move_X(text + 1, text, 5), kMemOk);
  EXPECT_EQ(VOS_Mem_Set_X(text, '-', 1), kMemOk);
  EXPECT_STREQ(text, "-abcde");
  // A null pointer is accepted only when there is nothing to move.
  EXPECT_EQ(VOS_Mem_Move_X(nullptr, text, 0), kMemOk);
  EXPECT_EQ(VOS_Mem_Move_X(nullptr, text, 1), kMemNullPointer);
  EXPECT_EQ(VOS_MemZero(nullptr, 1), kMemNullPointer);
  int32_t order = 0;
  VOS_Mem_Cmp_X("a\xFF", "a\x01", 2, order);
  // 0xFF exceeds 0x01 only as an unsigned byte; as signed characters the order would be reversed.
  EXPECT_EQ(order, 1);
}

}  // namespace
}  // namespace yrn
