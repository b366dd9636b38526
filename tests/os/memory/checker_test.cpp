/*
 * Damages blocks on purpose and checks what the memory checker finds, repairs and says. Checking
 * and reporting are separate steps: a scan notes the damage, and a later reporting pass turns the
 * notes into warnings. That pass is made either by the checker's own task or directly by the test.
 * The fixture routes the warnings into one shared list, guarded by a mutex because the task may
 * add to it while a test reads.
 */
#include "os/memory/checker.h"

#include <mutex>

#include "base/format.h"
#include "os/memory/partitions.h"
#include "os/memory/pool_fixture.h"
#include "os/memory/pool_scan.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace test;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::mutex warnings_mutex;
std::vector<std::string> warnings;

std::vector<std::string> take_warnings() {
  const std::lock_guard lock(warnings_mutex);
  // Empties the list, so each call returns only the warnings since the one before.
  return std::exchange(warnings, {});
}

std::vector<std::string> warnings_of_a_pass() {
  report_memory_damage();
  return take_warnings();
}

class Checker : public ::testing::Test {
 protected:
  Checker() {
    start_os();
    memory_warning_slot.set([](std::string_view text) {
      const std::lock_guard lock(warnings_mutex);
      warnings.emplace_back(text);
    });
  }
};

TEST_F(Checker, TheTaskReportsAnOverrunWithTheBlockBeforeItAndTheScanRepairsIt) {
  uint8_t* const culprit = take(60);
  uint8_t* const victim = take(64);
  // Both blocks sit in 64-byte slices next to each other, so the last 30 bytes land in the
  // victim's head.
  scribble(culprit, 64 + 30);
  // Class 7 means 128-byte slices, so this scan passes over the damage in class 6.
  ASSERT_EQ(VOS_MemCheckSet(CheckAction::kOn, CheckTarget::kRam, 7), 0U);
  EXPECT_EQ(mem_check_hook(), 0U) << "another class";
  ASSERT_EQ(VOS_MemCheckSet(CheckAction::kOn, CheckTarget::kRam, 6), 0U);
  EXPECT_EQ(mem_check_hook(), kRamSlicesDamaged);
  // The scan before has repaired the head, so nothing is left to find.
  EXPECT_EQ(mem_check_hook(), 0U);

  std::vector<std::string> seen;
  ASSERT_TRUE(eventually([&] { return !(seen = take_warnings()).empty(); }));
  // The address is that of the victim's head, but the used length of 60 belongs to the culprit,
  // the block before it.
  const std::string where = format_text("address : 0x%lx", address_of(victim) - sizeof(SliceHead));
  EXPECT_THAT(
      seen, ElementsAre(
                AllOf(HasSubstr(where + "\r\nMemory type : RAM SLICE; Block Size = 64"),
                      HasSubstr("ID : 0x123; Sub Moudle ID : 0x4\r\nLength : 64; Length used : 60"),
                      HasSubstr("checker_test.cpp\r\nLine number : "))));
}

TEST_F(Checker, SwitchesStartAndEndTheTaskAsOftenAsWanted) {
  EXPECT_EQ(VOS_MemCheckSet(CheckAction::kOn, CheckTarget::kRaw, 0, 77), 1U);
  EXPECT_EQ(VOS_MemCheckSet(CheckAction::kOff, CheckTarget{4}), 1U);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(VOS_MemCheckSet(CheckAction::kOn, CheckTarget::kAll), 0U);
    ASSERT_EQ(VOS_MemCheckSet(CheckAction::kOn, CheckTarget::kSram, kCheckHeadsOnly), 0U);
    ASSERT_EQ(VOS_MemCheckSet(CheckAction::kOff, CheckTarget::kRaw), 0U);
    EXPECT_NE(VOS_GetTaskID("MemC"), kNoTask);
    EXPECT_THAT(
        VOS_MemCheckShowStatus(),
        AllOf(HasSubstr("0(Check all task)\r\nRAM Check Status : ON(Check Slice)"),
              HasSubstr("  4096 bytes slice : ON\r\nSRAM Check Status : ON(Check Group Only)"
                        "\r\nRAW Check Status : OFF")));
    ASSERT_EQ(VOS_MemCheckSet(CheckAction::kOff, CheckTarget::kAll), 0U);
    EXPECT_FALSE(mem_check_hook);
    // Round 0 does not wait, so the next switch-on may meet a task that is still ending.
    if (round > 0) {
      ASSERT_TRUE(eventually([] { return VOS_GetTaskID("MemC") == kNoTask; }));
    }
  }
}

TEST_F(Checker, LastingDamageIsReportedOnceAndAgainAfterItWasForgotten) {
  take(4800);
  // Raw blocks are placed downwards, so the second lies below the first and its 4 extra bytes hit
  // the first one's head.
  scribble(take(4800), 4800 + 4);
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_TRUE(VOS_CheckRawSlices());
    // Raw damage is not repaired and each scan finds it again, but only the first pass warns.
    EXPECT_EQ(warnings_of_a_pass().size(), pass == 0 ? 1U : 0U);
  }
  // No scan came before this pass, so it has nothing noted and forgets the old damage. The next
  // scan counts as a new find.
  EXPECT_THAT(warnings_of_a_pass(), IsEmpty());
  EXPECT_TRUE(VOS_CheckRawSlices());
  EXPECT_THAT(warnings_of_a_pass(),
              ElementsAre(AllOf(HasSubstr("RAW SLICE"), HasSubstr("Length used : 4800"))));
}

TEST_F(Checker, FindsAWriteAfterFreeAndADamagedGroupHead) {
  uint8_t* block = take(100);
  uint8_t* const stale = block;
  // Fetched while the block is still allocated, since its head is only meaningful until the free.
  PageGroupHead& group = *head_before<SliceHead>(block)->sh_pPageGroupHead;
  VOS_Free_X(block);
  expect_sound_pool();

  // One byte in a guard word of the free slice is enough. The scan restores it, and the next
  // request gets the same slice.
  scribble(stale + offsetof(FreeWords, sh_ulFreeSafe2), 1);
  EXPECT_EQ(VOS_CheckRamSlices(), kSliceDamage);
  EXPECT_EQ(take(100), stale) << "repaired";
  // More slices in use than the group has is impossible, so the head must be judged damaged.
  group.pg_ulUsedNum = group.pg_ulSliceNum + 1;
  EXPECT_EQ(VOS_MemCheckOnSwitch(), kRamHeadsDamaged);
  EXPECT_THAT(warnings_of_a_pass(),
              ElementsAre(HasSubstr("RAM SLICE; Block Size = 128"), HasSubstr("PAGE GROUP HEAD")));
}

}  // namespace
}  // namespace yrn
