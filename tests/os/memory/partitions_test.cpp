#include "os/memory/partitions.h"

#include <cstring>
#include <random>

#include "os/memory/dos_head.h"
#include "os/memory/layout.h"
#include "os/memory/pool_fixture.h"
#include "os/memory/setup.h"
#include "os/memory/static_partition.h"
#include "os/print.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

using namespace test;
using ::testing::HasSubstr;

TEST(Partitions, EachHandsOutAlignedBlocksThatFindTheirWayBack) {
  build_pool();
  const uint32_t dos_free = VOS_MemPtGetFreeSize(kDosPartition);
  std::vector<void*> blocks;
  for (const uint8_t partition : {kStaticPartition, kDosPartition, kBlockPartition}) {
    blocks.push_back(VOS_MemAlloc(0x15, partition, 100));
    ASSERT_NE(blocks.back(), nullptr);
    std::memset(blocks.back(), 0xFF, 100);
    EXPECT_EQ(address_of(blocks.back()) % 16, 0U);
    for (const size_t size : {size_t{0}, size_t{0xFFFFFFFC}, size_t{0xFFFE0000}}) {
      EXPECT_EQ(VOS_MemAlloc(0x15, partition, size), nullptr);
    }
  }
  EXPECT_EQ(VOS_Mem_GetInfo(start_of(blocks[2]) - 2 * kPartitionWord), 0x150000U);
  EXPECT_THAT(console_of([] { DosMemShowPidAlloc(0x15); }), HasSubstr("Total Alloced:0x100\n"));
  EXPECT_EQ(VOS_MemCheck(), 0U);

  EXPECT_EQ(VOS_MemFree(0, blocks[0]), 0x20000337U);
  EXPECT_EQ(VOS_MemPtFree(0, kStaticPartition, blocks[1]), 0x20000304U);
  EXPECT_EQ(VOS_MemFree(0, blocks[1]), 0U);
  EXPECT_EQ(VOS_MemFree(0, blocks[1]), 0x2000036AU);
  EXPECT_EQ(VOS_MemPtFree(0, kBlockPartition, blocks[2]), 0U);
  EXPECT_EQ(VOS_MemFree(0, nullptr), 0x20000304U);
  EXPECT_EQ(VOS_MemPtGetFreeSize(kDosPartition), dos_free);
  expect_empty_pool();

  scribble(start_of(blocks[0]) - 2 * kPartitionWord, 1);
  EXPECT_EQ(VOS_MemCheck(), 0x20000339U);
}

TEST(Partitions, StartUpClosesTheStaticOneAndGivesItsTailToTheDosOne) {
  start_os();
  EXPECT_EQ(VOS_MemAlloc(0, kStaticPartition, 16), nullptr);
  EXPECT_EQ(VOS_GetErrorNo(), 0x20000304U);
  MemArea handed_out;
  MemArea tail;
  EXPECT_EQ(static_partition().GetBlockInfo(partition_handle(kStaticPartition), 0, handed_out), 0U);
  EXPECT_EQ(dos_partition().GetBlockInfo(partition_handle(kDosPartition), 1, tail), 0U);
  EXPECT_EQ(tail.start, handed_out.end());
  EXPECT_EQ(tail.end(), partition_handle(kDosPartition));
  EXPECT_EQ(VOS_MemGetFreeSize(),
            VOS_MemPtGetFreeSize(kDosPartition) + VOS_MemPtGetFreeSize(kBlockPartition));
  EXPECT_THAT(console_of(VOS_MemShowInfo), HasSubstr("ZepBlock memory region total size:0xbfc5a0"));
}

TEST(Partitions, RegistrationChecksTypeRoomAndOverlapAndDoesNotCountAFailure) {
  build_pool();
  set_memory_ready();
  VOS_SetStaticMemCfg(0, 2);
  alignas(16) static std::array<uint8_t, 1024> memory;
  const auto create = [](PartitionType type, uint8_t* start, uint32_t size) {
    MemPtInfo info = static_partition();
    info.type = type;
    info.start = start;
    info.size = size;
    return VOS_MemPtCreate(info, nullptr, 0);
  };
  EXPECT_EQ(create(PartitionType::kBlock, memory.data(), 512), 0x20000304U);
  EXPECT_EQ(create(PartitionType::kLate, nullptr, 512), 0x20000308U) << "system memory is used up";
  EXPECT_EQ(create(PartitionType::kLate, take(512), 512), 0x20000308U) << "that is the pool's";
  EXPECT_EQ(create(PartitionType::kLate, memory.data(), 32), 0x20000333U);
  EXPECT_EQ(create(PartitionType::kLate, memory.data() + 2, 500), 0U);
  EXPECT_EQ(partition_handle(3), memory.data() + 16);
  EXPECT_EQ(create(PartitionType::kLate, memory.data() + 512, 256), 0U);
  EXPECT_EQ(create(PartitionType::kLate, memory.data() + 768, 256), 0x20000305U);

  for (const bool fits : {true, true, false}) EXPECT_EQ(VOS_MemAlloc(0, 3, 1) != nullptr, fits);
  EXPECT_EQ(VOS_GetErrorNo(), 0x20000335U);
  EXPECT_EQ(VOS_MemPtAppend(kDosPartition, 512), 0x20000308U);
  EXPECT_EQ(VOS_MemPtAppendSpecial(kBlockPartition, {memory.data() + 768, 256}), 0x20000399U);
  EXPECT_EQ(VOS_MemPtAppendSpecial(kDosPartition, {memory.data() + 768, 256}), 0U);
}

TEST(Partitions, WithoutItsInitHookThePoolIsABlankPartition) {
  ASSERT_EQ(VOS_MemConfig(), 0U);
  reset_memory_config();
  ASSERT_EQ(MEM_MemoryInit() | VOS_BlkMemInit(), 0U);
  VOS_SetPrintHook([](const char* text) {
    EXPECT_STREQ(text, "\r\nBLOCK_MEM_PT not configured!\r\n");
    return 0U;
  });
  EXPECT_EQ(VOS_MemAlloc(0, kBlockPartition, 8), nullptr);
  EXPECT_EQ(VOS_MemGetFreeSize(), VOS_MemPtGetFreeSize(kDosPartition));
  VOS_SetDosMemInitHook(nullptr);
  EXPECT_EQ(MEM_MemoryInit(), 0x20000301U);
}

class Dos : public ::testing::Test {
 protected:
  Dos() { start_os(); }

  void create(DosFit mode, uint16_t descriptors = 64) {
    VOS_SetDosMemMaxBlocks(descriptors);
    ASSERT_EQ(dos_.CreatePt(at(0), kSize, &mode, 1), 0U);
  }
  uint8_t* at(size_t offset) { return memory_.data() + offset; }
  DosHead& head() { return *head_at<DosHead>(at(0)); }

  // A block that takes `size` bytes with its head word.
  uint8_t* block_of(uint32_t size) {
    uint8_t* block = nullptr;
    dos_.Alloc(at(0), size - kPartitionWord, 0, block);
    return block;
  }
  uint32_t free(uint8_t* block) { return dos_.Free(at(0), block, 0); }
  uint32_t append(size_t offset, uint32_t size) {
    return dos_.AppendBlock(at(0), {at(offset), size});
  }
  uint32_t check() { return dos_.Check(at(0)); }
  void expect_one_free_block() {
    EXPECT_EQ(check(), 0U);
    EXPECT_EQ(head().free, head().total - kPartitionWord);
  }

  static constexpr uint32_t kSize = 32768;
  const MemPtInfo dos_ = dos_partition();
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(2 * kSize);
};

TEST_F(Dos, EachFitModeChoosesItsHole) {
  for (const auto& [mode, chosen] :
       {std::pair{DosFit::kNext, 0}, {DosFit::kBest, 1}, {DosFit::kWorst, 2}}) {
    create(mode);
    std::vector<uint8_t*> holes;
    for (const uint32_t size : {512, 304, 1024, 304, 1024}) {
      holes.push_back(block_of(size));
      block_of(256);
    }
    ASSERT_NE(block_of(head().free + kPartitionWord), nullptr);
    for (uint8_t* hole : holes) free(hole);
    EXPECT_EQ(block_of(272), holes[chosen]);
  }
}

TEST_F(Dos, RandomUseKeepsTheBooksAndJoinsEverythingAgain) {
  std::mt19937 random(1);
  for (const DosFit mode : {DosFit::kNext, DosFit::kBest, DosFit::kWorst}) {
    create(mode, 200);
    std::array<uint8_t*, 40> held{};
    for (int step = 0; step < 3000; ++step) {
      uint8_t*& block = held[random() % held.size()];
      const uint32_t size = 9 + random() % 3000;
      if (block != nullptr) {
        ASSERT_EQ(free(std::exchange(block, nullptr)), 0U);
      } else if ((block = block_of(size)) != nullptr) {
        std::memset(block, 0xFF, size - kPartitionWord);
      }
      ASSERT_EQ(check(), 0U);
    }
    for (uint8_t* block : held) free(block);
    expect_one_free_block();
  }
}

TEST_F(Dos, WithoutASpareDescriptorTheWholeBlockIsHandedOut) {
  create(DosFit::kNext, 2);
  block_of(256);
  EXPECT_THAT(console_of([this] { EXPECT_NE(block_of(256), nullptr); }),
              HasSubstr("DOS mem block touched DOS_MAX_MEM_BLK"));
  EXPECT_EQ(head().free, 0U);
  EXPECT_EQ(append(kSize, 1024), 0x2000036DU);
}

TEST_F(Dos, AppendedAreasAreCutToWhatIsNewAndJoinTheirNeighbours) {
  create(DosFit::kNext);
  const uint32_t total = head().total;
  EXPECT_EQ(append(kSize - 1024, 1024), 0x2000036BU);
  EXPECT_EQ(append(kSize + 4096, 128), 0x2000036BU);
  EXPECT_EQ(append(kSize + 4096, 1024), 0U);
  EXPECT_EQ(append(kSize + 2048, 4096), 0x2000036BU);
  EXPECT_EQ(append(kSize + 3072, 1024), 0U);
  EXPECT_EQ(head().area_count, 2U);
  EXPECT_EQ(append(kSize - 512, 4096), 0U);
  EXPECT_EQ(head().area_count, 1U);
  EXPECT_EQ(head().total, total + 5120);
  expect_one_free_block();
  for (uint32_t i = 1; i <= 10; ++i) {
    EXPECT_EQ(append(kSize + 5120 + i * 1024, 512), i < 10 ? 0U : 0x2000036CU);
  }
}

TEST_F(Dos, TheCheckRepairsWhatItCan) {
  constexpr uint32_t kRepaired = 0x20000371;
  const std::tuple<void (*)(DosHead&), uint32_t, uint32_t> cases[] = {
      {[](DosHead& h) { h.descriptors[1].state = DosState{9}; }, kRepaired, 0},
      {[](DosHead& h) { h.descriptors[1].previous = 7; }, kRepaired, 0},
      {[](DosHead& h) { h.descriptors[0].size += 64; }, kRepaired, 0},
      {[](DosHead& h) { h.descriptors[1].state = DosState::kFree; }, kRepaired, 0},
      {[](DosHead& h) { ++h.total, ++h.free; }, kRepaired, 0},
      {[](DosHead& h) { h.first_spare = 1; }, kRepaired, 0},
      {[](DosHead& h) { h.first_spare = 9; }, kRepaired, 0},
      {[](DosHead& h) { h.descriptors[1].address[1] = 9; }, 0x20000370, 0},
      {[](DosHead& h) { h.descriptors[1].address[0] = 0; }, 0x20000370, 0x20000370},
      {[](DosHead& h) { h.descriptors[2].next = 0; }, 0x20000372, 0x20000372},
      {[](DosHead& h) { h.magic = 0; }, 0x20000366, 0x20000366},
  };
  for (const auto& [damage, first_result, second_result] : cases) {
    create(DosFit::kNext);
    block_of(256);
    block_of(256);
    damage(head());
    EXPECT_EQ(check(), first_result);
    EXPECT_EQ(check(), second_result);
  }
}

TEST_F(Dos, TheSearchDoesNotStartFromADescriptorThatARepairReleased) {
  create(DosFit::kNext);
  block_of(256);
  head().rover = head().descriptors[0].next;
  head().descriptors[0].next = kNoDescriptor;
  EXPECT_EQ(check(), 0x20000371U);
  EXPECT_EQ(head().rover, kNoDescriptor);
  EXPECT_EQ(block_of(256), nullptr);
}

}  // namespace
}  // namespace yrn
