// The statistics, displays and reports, over a few known blocks.

#include "os/memory/displays.h"

#include "os/memory/level.h"
#include "os/memory/mini_blocks.h"
#include "os/memory/pool_fixture.h"
#include "os/memory/reports.h"
#include "os/tick_counters.h"

namespace yrn {
namespace {

using namespace test;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::FieldsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;

// The upper half of an owner is the module, here 0x456, and the lower half the sub id, here 1.
constexpr uint32_t kOther = 0x04560001;

class KnownBlocks : public ::testing::Test {
 protected:
  // Leaves three used and one free 128-byte slice, then moves the clock to 500 before taking a
  // 32-byte slice and a raw block. The expected counts, sums and ages below all follow from this
  // sequence, so a change here shifts them.
  KnownBlocks() {
    build_pool(3);
    for (int i = 0; i < 3; ++i) slice_ = take(100);
    uint8_t* freed = take(100);
    VOS_Free_X(freed);
    tick_counters.total = 500;
    take(30, kOther);
    raw_ = VOS_RawMalloc_X(kOwner, "test", 5000);
  }

  uint8_t* slice_ = nullptr;
  void* raw_ = nullptr;
};

TEST_F(KnownBlocks, AreCountedBySizeOwnerPlaceAndAge) {
  EXPECT_EQ(VOS_GetSliceUsedNum(100), 3U);
  EXPECT_EQ(VOS_GetSliceFreeNum(128), 1U);
  EXPECT_EQ(VOS_GetSliceNum(5000), 0U);
  EXPECT_EQ(VOS_GetSliceCount(0, SliceSelector::kUsedOfAnySize), 4U);
  EXPECT_EQ(VOS_GetSliceCount(0, SliceSelector{5}), std::nullopt);
  // Four, not three: the freed slice still counts for its last owner.
  EXPECT_THAT(VOS_SliceCountBySubId(7, 0x123), ElementsAre(FieldsAre(4, 4)));
  EXPECT_THAT(VOS_GetMemByModule().raw, ElementsAre(FieldsAre(0x123, 1, 5008)));
  // Slices count with their full class size, so 100 becomes 128 and 30 becomes 32, while the raw
  // block counts with its used 5000, not the rounded 5008.
  EXPECT_THAT(VOS_MemBytesByModule(),
              ElementsAre(FieldsAre(0x1230000, 3 * 128 + 5000), FieldsAre(0x4560000, 32)));
  // Places, not blocks: the three slices come from one line and the raw block from another.
  EXPECT_THAT(VOS_MemBytesByFileLine(0x123), SizeIs(2));
  // The slices taken before the clock moved read as age 5; the two later blocks fall within 0 to
  // 4.
  EXPECT_THAT(VOS_MemListByAge(5, 5), SizeIs(3));
  EXPECT_EQ(VOS_MemBytesByAge(5, 9).at(0).bytes, 3 * 128U);
  EXPECT_EQ(VOS_MemListByAge(0, 4).back().data, raw_);
  // 5072 is the raw block's rounded length of 5008 plus its 64-byte head.
  EXPECT_EQ(VOS_GetBlkMemFreeArea(), VOS_MemTotalSize() - 3 * kPageSize - 5072);

  EXPECT_EQ(VOS_SetSliceModuleId(slice_, 0x789), 0U);
  // This call accepts slices only. The other one takes raw blocks too, yet it changes just the
  // module: the sub id stays 4 although 9 was passed.
  EXPECT_EQ(VOS_SetSliceModuleId(raw_, 0x789), 1U);
  VOS_SetMemOwnerInfo(raw_, 0x07890009);
  EXPECT_EQ(VOS_Mem_GetInfo(slice_), 0x07890004U);
  EXPECT_EQ(VOS_Mem_GetInfo(raw_), 0x07890004U);

  for (uint32_t line = 0; line < 200; ++line) take(1, kOther, {"elsewhere.cpp", "", line});
  // 201 places belong to this module by now, but the list stops at 170.
  EXPECT_THAT(VOS_MemBytesByFileLine(0x456), SizeIs(170));
}

TEST_F(KnownBlocks, AreDisplayed) {
  const std::string line = "\r\nType: RAM\tSlice: 128\tRef: 1\tLen: 100\tInfo: 1230004";
  EXPECT_EQ(debug_log_of([this] { VOS_ShowMemBlock(slice_); }), line);
  EXPECT_EQ(debug_log_of([this] { VOS_ShowMemBlock(raw_); }), "");
  EXPECT_EQ(debug_log_of([] { VOS_ShowMemByInfo(0x1230000, 4); }),
            line + line + line +
                "\r\nSlice     { Size: 300 \tNum: 3 \tAverage: 100 }"
                "\r\nRaw-Slice { Size: 5000 \tNum: 1 \tAverage: 5000 }"
                "\r\nAll       { Size: 5300 \tNum: 4 \tAverage: 1325 }");
  // Covers all owners: 300 + 5000 + 30 = 5330 bytes in 5 blocks, on average 1066.
  EXPECT_THAT(debug_log_of(VOS_ShowMemUsed), EndsWith("{ Size: 5330 \tNum: 5 \tAverage: 1066 }"));
  // The search goes by the rounded length, but the average is taken from the used one.
  EXPECT_THAT(debug_log_of([] { VOS_ShowMemBySize(5008); }), EndsWith("Num: 1 \tAverage: 5000 }"));
  // With no match the average must be 0 and not a division by zero.
  EXPECT_THAT(debug_log_of([] { VOS_ShowMemByUsedLen(7); }), EndsWith("Num: 0 \tAverage: 0 }"));
  EXPECT_THAT(VOS_ShowRawMemByName("test"), FieldsAre(5000, 1));
  // Counts calls, so the freed slice is included.
  EXPECT_THAT(debug_log_of(VOS_ShowBlkMemCounters), HasSubstr("S7[20]:  Malloc: 4,\tFail: 0[0]"));
  EXPECT_NE(VOS_MiniMalloc_X(kOwner, 24), nullptr);
  EXPECT_THAT(debug_log_of(VOS_MiniMemShow),
              HasSubstr("  24 bytes : used           1  free         125"));
}

TEST_F(KnownBlocks, TheDisplayOfAllSlicesMarksOnlyDamagedOnes) {
  std::vector<uint8_t*> parked(12);
  for (uint8_t*& block : parked) block = take(4096);
  // The last block stays allocated and pins the topmost group, so the empty groups beneath it
  // remain and appear as free slices.
  parked.pop_back();
  free_all(parked);
  EXPECT_THAT(debug_log_of(VOS_ShowMemAll), AllOf(HasSubstr("Ref: 0"), Not(HasSubstr("ad "))));
  // One slot further on lies the freed slice, whose guard words and links are overwritten; the
  // next line damages the head of a used one.
  scribble(slice_ + BlkSlotSize(7), sizeof(FreeWords));
  scribble(slice_ - sizeof(SliceHead), 16);
  EXPECT_THAT(debug_log_of(VOS_ShowMemAll),
              AllOf(HasSubstr("\tBad free slice!"), HasSubstr("Found bad slice when dump.")));
}

TEST_F(KnownBlocks, AreReported) {
  EXPECT_THAT(VOS_ShowMemUsage(UsageMode::kSummary),
              AllOf(HasSubstr("Block Size   128\tFree       1\tUsed       3\tTotal       4"),
                    HasSubstr("Used(Byte) 416 "), HasSubstr("Total Used Size: 5000 bytes  Num: 1"),
                    HasSubstr("System Total Memory(bytes): 3132416")));
  EXPECT_EQ(VOS_ShowMemUsage(UsageMode::kOneOwner, 0x123, 0),
            "\r\nSlice Memory Usage:\r\n    128*3     \t"
            "\r\nRaw Slice Memory Usage:\r\n \tTotal Size: 5000 bytes\tNum: 1 ");
  EXPECT_EQ(std::ranges::count(VOS_ShowMemUsage(UsageMode::kOneSize, 128, 1), '('), 2);
  EXPECT_EQ(VOS_ShowMemUsage(UsageMode{3}), "");
  EXPECT_THAT(VOS_MemUtilizationReport(), EndsWith("Memory Using Percentage Is: 0%"));
  EXPECT_THAT(VOS_ShowRawMemByModule(1000),
              HasSubstr("\r\n[ 123,   1,    1390]   \r\nTotal 0x1390"));
  EXPECT_THAT(VOS_ShowRawMemOfModule(0x123, 1000),
              HasSubstr("0x1390 bytes (0x1388 real)  1  blocks"));
  for (int i = 0; i < 50; ++i) take(5000);
  // With 51 raw blocks of one module, the text must still stay within the limit passed in.
  EXPECT_LT(VOS_ShowRawMemOfModule(0x123, 1000).size(), 1000U);
  EXPECT_EQ(VOS_MemUsedRatio(), 8U);
}

TEST_F(KnownBlocks, TheProbeFindsTheLargestBlockWithoutRaisingAnAlert) {
  uint32_t largest = 0;
  EXPECT_EQ(debug_log_of([&] { largest = VOS_GetLargestRawBlock(); }), "");
  EXPECT_EQ(VOS_GetMallocFailCount(), 0U);
  // One byte more fails and the exact size fits, so the probe's answer is the true limit. The
  // probe must run first, as this refusal itself counts as a failure.
  EXPECT_EQ(take(largest + 1), nullptr);
  EXPECT_NE(take(largest), nullptr);

  std::string text;
  VOS_LargestAvailReport(text);
  EXPECT_THAT(text, HasSubstr("  slice: 0\r\n  raw Block: 0\r\n"));
  // A string that is already 1020 characters long has no room for the report and must keep its
  // length.
  text.resize(1020);
  VOS_LargestAvailReport(text);
  EXPECT_EQ(text.size(), 1020U);
}

}  // namespace
}  // namespace yrn
