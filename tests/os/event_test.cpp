/*
 * Exercises the event bits that each task owns: a write sets bits in a task, and a read by that
 * task takes the wanted ones and leaves the rest. A table covers the modes of reading, and the
 * later tests cover a read that blocks, callers that are not tasks, and writers that race with
 * time-outs.
 */
#include "os/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/library/os_fixture.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;
using test::TestTask;

TEST(Events, AReadTakesTheWantedBitsThatArePresent) {
  // A failed read still takes the wanted bits it finds: with 0x5 pending and 0x6 wanted it
  // receives 0x4 and leaves 0x1. Wanting 0 takes whatever is pending. Without kEventAny,
  // kEventNoWait asks for all the bits.
  const struct {
    uint32_t pending, wanted, mode, result, received, left;
  } cases[] = {
      {0x8001, 0x2A001, kEventAny, VOS_OK, 0x8001, 0},
      {0x7, 0x3, kEventWaitAll, VOS_OK, 0x3, 0x4},
      {0x5, 0, kEventWaitAll, VOS_OK, 0x5, 0},
      {0x5, 0x4, kEventNoWait, VOS_OK, 0x4, 0x1},
      {0x5, 0x6, kEventNoWait, kEventNotPending, 0x4, 0x1},
      {0x1, 0x6, kEventNoWait | kEventAny, kEventNotPending, 0, 0x1},
      {0x5, 0x6, kEventWaitAll, kEventTimedOut, 0x4, 0x1},
      {0x1, 0x6, kEventAny, kEventTimedOut, 0, 0x1},
  };
  test::run_in_task([&] {
    for (const auto& row : cases) {
      SCOPED_TRACE(&row - cases);
      uint32_t events = 0;
      VOS_EventWrite(VOS_GetCurrentTaskID(), row.pending);
      EXPECT_EQ(VOS_EventRead(row.wanted, row.mode, 1, events), row.result);
      EXPECT_EQ(events, row.received);
      // Empties the task for the next row. Wanting 0 returns at once even when nothing is pending,
      // despite the endless time-out.
      VOS_EventRead(0, kEventWaitAll, kWaitForever, events);
      EXPECT_EQ(events, row.left);
    }
  });
}

TEST(Events, AnAllOfReadWaitsForTheLastBitAndLeavesRepeatsPending) {
  TestTask task([] {
    uint32_t events = 0;
    EXPECT_EQ(VOS_EventRead(0x3, kEventWaitAll, kWaitForever, events), VOS_OK);
    EXPECT_EQ(events, 0x3U);
    EXPECT_EQ(VOS_EventRead(0x1, kEventNoWait, 0, events), VOS_OK);
  });
  // The second 0x1 arrives while the read already holds that bit, so it stays pending for the read
  // after it. Without the wait for a blocked reader, the two could merge into one.
  for (const uint32_t bit : {0x1, 0x1, 0x2}) {
    task.wait_until_blocked();
    EXPECT_STREQ(VOS_GetTaskStatusString(task.id()), "eventblock");
    VOS_EventWrite(task.id(), bit);
  }
  task.join();
}

TEST(Events, OnlyTasksHaveThem) {
  test::start_os();
  uint32_t events = 0;
  // The test's own thread is no task, so it has no events to read, and kSelf below names nobody.
  EXPECT_EQ(VOS_EventRead(1, kEventNoWait, 0, events), kEventBadTask);
  for (const TaskId id : {kSelf, TaskId{7}, kMaxTasks + 1, kNoTask}) {
    EXPECT_EQ(VOS_EventWrite(id, 1), kEventBadTask);
  }
}

// Each writer sends its bit again only when the reader has counted it, so one lost bit hangs the
// test and one stale wake-up shows as a count too many or an empty success.
TEST(Events, WritersRacingShortTimeOutsLoseNothing) {
  constexpr uint32_t kWriters = 4;
  constexpr uint32_t kRounds = 400;
  std::array<std::atomic<uint32_t>, kWriters> counted{};

  TestTask reader([&] {
    for (uint32_t total = 0; total < kWriters * kRounds;) {
      uint32_t events = 0;
      const uint32_t result = VOS_EventRead(0xF, kEventAny, 1, events);
      // Success and received bits must go together: a time-out brings none, and a success at least
      // one.
      EXPECT_EQ(result, events != 0 ? VOS_OK : kEventTimedOut);
      for (uint32_t writer = 0; writer < kWriters; ++writer) {
        if (!(events & 1U << writer)) continue;
        ++total;
        ++counted[writer];
        counted[writer].notify_all();
      }
    }
  });
  std::vector<std::jthread> writers;
  for (uint32_t writer = 0; writer < kWriters; ++writer) {
    writers.emplace_back([&, writer] {
      for (uint32_t round = 0; round < kRounds; ++round) {
        // Pauses of 0 to 2.4 ms let the writes fall before, during and after the reader's short
        // time-outs.
        std::this_thread::sleep_for(round % 7 * 400us);
        EXPECT_EQ(VOS_EventWrite(reader.id(), 1U << writer), VOS_OK);
        // Returns once the count differs from the round, even if the notification came before the
        // wait.
        counted[writer].wait(round);
      }
    });
  }
  reader.join();
  for (const auto& count : counted) EXPECT_EQ(count, kRounds);
}

}  // namespace
}  // namespace yrn
