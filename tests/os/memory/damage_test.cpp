// What the allocation and free roads make of a caller's mistakes.

#include "os/memory/dump.h"
#include "os/memory/errors.h"
#include "os/memory/partitions.h"
#include "os/memory/pool_fixture.h"
#include "os/memory/statistics.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

using namespace test;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class Damage : public ::testing::Test {
 protected:
  Damage() { build_pool(); }

  // The pointer comes by value, so a free clears only this copy and the caller can use the stale
  // address again.
  static std::string console_of_free(uint8_t* block, uint32_t result) {
    return console_of([&] { EXPECT_EQ(VOS_Free_X(block), result); });
  }
  static std::string console_of_refusal(size_t size, uint32_t error) {
    std::string text = console_of([size] { EXPECT_EQ(take(size), nullptr); });
    EXPECT_EQ(VOS_GetErrorNo(), error);
    return text;
  }
};

// The owner and file are those of a block taken with the defaults. Victims that get another owner
// thus show that the culprit is blamed, not the block being freed.
const auto kBlamesThisFile = AllOf(HasSubstr("Memory cross the border!!!"), HasSubstr("0x01230004"),
                                   HasSubstr("damage_test.cpp"));

TEST_F(Damage, AnOverrunOfASliceIsBlamedOnItFromEitherSide) {
  uint8_t* const culprit = take(512);
  uint8_t* const victim = take(512, 0x07770000);
  // Four bytes reach into the victim's head. The dump must show the percent signs as they are and
  // not treat them as a format.
  scribble(culprit, 512 + 4, '%');
  EXPECT_THAT(console_of_free(victim, kMemOk), AllOf(kBlamesThisFile, HasSubstr("%%%%")));
  EXPECT_THAT(console_of_refusal(512, 0x2000039D), kBlamesThisFile);
  EXPECT_THAT(console_of_free(culprit, kMemOk), kBlamesThisFile);
}

TEST_F(Damage, ABlockWhoseHeadIsGoneIsNotFreed) {
  uint8_t* const culprit = take(512);
  uint8_t* const victim = take(512);
  scribble(culprit, 512 + 16);
  // 16 damaged bytes of the head are too many for the free to go on, unlike the 4 in the test
  // before.
  EXPECT_THAT(console_of_free(victim, 0x20000398),
              AllOf(kBlamesThisFile, HasSubstr("Bad slice found when free in file")));
  // Now the whole head is overwritten, so even its type is unknown: the free and the reference
  // count each refuse with their own code.
  scribble(culprit, 512 + sizeof(SliceHead), 7);
  EXPECT_THAT(console_of_free(victim, kMemBadBlock), kBlamesThisFile);
  EXPECT_EQ(VOS_GetErrorNo(), 0x200003A0U);
  EXPECT_EQ(VOS_Mem_IncRef_X(victim), kMemBadType);
}

TEST_F(Damage, AnOverrunIntoTheNextPageGroupIsFound) {
  std::vector<uint8_t*> blocks(8);
  for (uint8_t*& block : blocks) block = take(4096);
  // Four such blocks fill a group, so block 3 ends the first and block 4 begins the second. The
  // length runs from block 3 up to 4 bytes into the second group's head.
  scribble(blocks[3],
           start_of(head_before<SliceHead>(blocks[4])->sh_pPageGroupHead) + 4 - blocks[3]);
  EXPECT_THAT(console_of_free(blocks[3], kMemOk), kBlamesThisFile);
}

TEST_F(Damage, AnOverrunOfARawSliceIsFoundWhateverItsLength) {
  // A raw head has 64 bytes. Up to 56 damaged bytes still let the victim be freed, 60 give an
  // error, and 64 leave no recognizable block. The victim is taken first because later raw blocks
  // lie below earlier ones.
  for (const auto& [beyond, victim_result] :
       {std::pair{4, kMemOk}, {56, kMemOk}, {60, 0x2000039EU}, {64, kMemBadBlock}}) {
    build_pool();
    uint8_t* const victim = take(4800, 0x07770000);
    uint8_t* const culprit = take(4800);
    scribble(culprit, 4800 + beyond);
    EXPECT_THAT(console_of_free(victim, victim_result), kBlamesThisFile) << beyond;
    EXPECT_THAT(console_of_free(culprit, kMemOk), kBlamesThisFile) << beyond;
    // Whatever was damaged, the raw area must still serve the next request.
    console_of([] { EXPECT_NE(take(20000), nullptr); });
  }
}

TEST_F(Damage, AWriteAfterFreeFailsTheNextAllocationWhicheverWordItHits) {
  // Each offset hits a different 8-byte word that the free slice keeps at its start.
  for (const size_t offset : {0, 8, 16, 24}) {
    build_pool();
    uint8_t* const block = take(100);
    console_of_free(block, kMemOk);
    scribble(block + offset, 4);
    EXPECT_THAT(console_of_refusal(100, 0x200003A1),
                StartsWith("\r\nSlice Memory is rewritten!!!:\r\n"));
    EXPECT_EQ(VOS_GetMallocFailCount(), 1U);
    // 200 bytes belong to another class, which the damaged 128-byte slice must not block.
    EXPECT_NE(take(200), nullptr);
  }
}

TEST_F(Damage, AFreeDoesNotFollowLinksThatWereOverwritten) {
  for (const size_t offset : {8, 16}) {
    build_pool();
    std::array<uint8_t*, 4> group{};
    for (uint8_t*& block : group) block = take(4096);
    // Three of the group's four slices become free and linked; freeing the fourth empties the
    // group and would take them off their list.
    for (const size_t i : {0, 1, 2}) console_of_free(group[i], kMemOk);
    // Damaging both the first and the last freed slice covers the links at either end of the list.
    scribble(group[0] + offset, 8);
    scribble(group[2] + offset, 8);
    EXPECT_THAT(console_of_free(group[3], kMemOk), HasSubstr("Slice Memory is rewritten!!!"));
  }
}

TEST_F(Damage, ASecondFreeIsReportedWithItsTaskAndChangesNothing) {
  start_os();
  uint8_t* const slice = take(100);
  console_of_free(slice, kMemOk);
  TestTask(
      [slice] {
        // The second free still answers kMemOk; only the printed report and the error number tell
        // of it. A named task is used so that the report has a name to show.
        EXPECT_THAT(console_of_free(slice, kMemOk),
                    AllOf(StartsWith("\r\nRe-Free or free a bad memory block in file "),
                          HasSubstr("Task name : oops \r\nFunc Callstack :")));
      },
      "oops")
      .join();
  EXPECT_EQ(VOS_GetErrorNo(), 0x200003A3U);

  // The first block stays as a free slice above the second, so its head survives and a repeated
  // free is only logged. The second one borders the unassigned area and merges into it, so its
  // repeated free gets an error.
  uint8_t* const raw = take(9000);
  uint8_t* const lowest = take(9000);
  console_of_free(raw, kMemOk);
  EXPECT_THAT(debug_log_of([raw] { console_of_free(raw, kMemOk); }), HasSubstr("Re-free or free"));
  console_of_free(lowest, kMemOk);
  console_of_free(lowest, 0x2000039E);
  expect_sound_pool();
}

TEST_F(Damage, ASecondFreeAfterTheLastGroupWentBackIsRefused) {
  std::vector<uint8_t*> group(4);
  for (uint8_t*& block : group) block = take(4096);
  uint8_t* const stale = group[0];
  // All four blocks of the group go back, and with them its pages, so the stale address no longer
  // lies in a page group.
  free_all(group);
  const std::string log = debug_log_of([stale] {
    EXPECT_THAT(console_of_free(stale, 0x20000398), HasSubstr("Task name : INTR or OS task"));
  });
  EXPECT_THAT(log, HasSubstr("Free a wrong memory block"));
  expect_empty_pool();
}

TEST(Dumps, PadTheLastLineOfHex) {
  const auto* bytes = reinterpret_cast<const uint8_t*>("0123456789abcdefA%\x01\x80");
  // Of the 20 bytes, 16 fill the first line. The other 4 leave 12 columns of three blanks each,
  // and the two unprintable bytes appear as dots.
  EXPECT_THAT(console_of([bytes] { VOS_DumpMemHex(bytes, 20); }),
              EndsWith(":  41 25 01 80 " + std::string(12 * 3, ' ') + " A%..\r\n"));
}

#ifdef YRN_ASAN
// The volatile access keeps the compiler from dropping a write whose result is not used.
void write_at(void* block, size_t offset) { static_cast<volatile uint8_t*>(block)[offset] = 1; }

TEST(Poison, LetsTheSanitizerSeeOverrunsAndStaleWrites) {
  build_pool();
  // 100 and 5001 end before their slice does, so the padding itself must be poisoned; 128 and 4800
  // fill theirs, and the next byte is already beyond it.
  for (const size_t size : {100, 128, 4800, 5001}) {
    uint8_t* const upper = take(size);
    uint8_t* const lower = take(size);
    // The write happens in a child process, so the pool here stays intact for the steps that
    // follow.
    EXPECT_DEATH(write_at(upper, size), "use-after-poison");
    EXPECT_DEATH(write_at(lower, size), "use-after-poison");
    uint8_t* variable = upper;
    VOS_Free_X(variable);
    EXPECT_DEATH(write_at(upper, 0), "use-after-poison");
  }
  EXPECT_DEATH(write_at(VOS_MiniMalloc_X(kOwner, 24), 24), "use-after-poison");
  EXPECT_DEATH(write_at(VOS_RawMallocAlign_X(kOwner, {}, 24, 64), 24), "use-after-poison");
}

TEST(Poison, CoversThePartitionsAndSmallBlocksFromTheRawArea) {
  build_pool(3);
  for (const uint8_t partition : {kStaticPartition, kDosPartition}) {
    SCOPED_TRACE(partition);
    auto* const block = static_cast<uint8_t*>(VOS_MemAlloc(kOwner, partition, 24));
    auto* const next = static_cast<uint8_t*>(VOS_MemAlloc(kOwner, partition, 24));
    // Byte 23 is the last that belongs to the caller; a poison that began too early would stop the
    // test here.
    write_at(block, 23);
    EXPECT_DEATH(write_at(block, 24), "use-after-poison");
    EXPECT_DEATH(write_at(block, 300), "use-after-poison");
    EXPECT_DEATH(write_at(next, 24), "use-after-poison");
  }
  auto* const freed = static_cast<uint8_t*>(VOS_MemAlloc(kOwner, kDosPartition, 24));
  ASSERT_EQ(VOS_MemFree(kOwner, freed), 0U);
  EXPECT_DEATH(write_at(freed, 0), "use-after-poison");

  uint8_t* block = nullptr;
  // Uses up the page groups until a 20-byte request falls through to the raw area. There 20 is
  // rounded up to 32, and byte 20 must be poisoned all the same.
  do {
    block = take(20);
    ASSERT_NE(block, nullptr);
  } while (type_of(block) != BlockType::kRaw);
  write_at(block, 19);
  EXPECT_DEATH(write_at(block, 20), "use-after-poison");
}
#endif

}  // namespace
}  // namespace yrn
