/*
 * Exercises the log and trap buffers as bounded stores: what a channel lets in, what leaves when
 * room runs out or the size shrinks, and what a walk sees while other tasks change them. The
 * fixture builds the lock and both buffers before each of its tests, and the log buffer then
 * already holds the restart entry, which the expected counts include. Entries go in through the
 * add calls and come out through walks, whose visitor returns false to stop. The state snapshots
 * keep two losses apart: overwritten entries made way for newer ones, dropped entries for a
 * smaller size.
 */
#include "log/info_buffers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "log/channels.h"
#include "log/info_task.h"
#include "os/kernel/semaphores.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"

namespace yrn {
namespace {

// The upper 16 bits of an id name the module, the next four bits the kind (1 for logs, 2 for
// traps) and the low 12 bits the number. Both items here are number 1 of module 0x03920000.
constexpr uint32_t kLogItem = 0x3921001;
constexpr uint32_t kTrapItem = 0x3922001;

class Buffers : public testing::Test {
 protected:
  // The lock comes before the buffers because log buffer calls fail without it, as the last test
  // shows with IC_LogBufSetSize. The restart text is likewise made before IC_LogBufInit.
  void SetUp() override {
    test::start_os();
    ASSERT_EQ(IC_MaskInit(), 0);
    ASSERT_EQ(IC_LogBufCreateLock(), 0U);
    IC_MakeRestartInfo();
    IC_LogBufInit(kIcBufferSize, kIcBufferSize);
    IC_TrapBufInit(kIcBufferSize, kIcBufferSize);
  }

  // The default level 5 is the highest that the log buffer's channel 4 takes, so these entries
  // enter unless a test asks for another level.
  static void add_logs(int count, uint8_t level = 5) {
    for (int i = 0; i < count; ++i) {
      const std::string text = "log " + std::to_string(i);
      IC_LogBufAdd(kLogItem, "SOCKET", 0, level, "MNEM", text.c_str(), text.c_str());
    }
  }

  static std::vector<std::string> log_texts() {
    std::vector<std::string> texts;
    walk_log_buffer([&texts](const IcBufEntry& entry) {
      texts.push_back(entry.english);
      return true;
    });
    return texts;
  }
};

TEST_F(Buffers, TheLogBufferStartsWithTheRestartEntryAlone) {
  std::vector<IcBufEntry> entries;
  EXPECT_TRUE(walk_log_buffer([&entries](const IcBufEntry& entry) {
    entries.push_back(entry);
    return true;
  }));
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].info_id, 0U);
  EXPECT_EQ(entries[0].level, 7);
  EXPECT_STREQ(entries[0].module_name.data(), "IC");
  EXPECT_EQ(entries[0].mnemonic, "SYS_RESTART");
  EXPECT_TRUE(entries[0].english.starts_with("\r\nSystem restarted --\r\n"));
  const IcBufferState state = log_buffer_state();
  EXPECT_EQ(state.channel, kLogBufferChannel);
  EXPECT_EQ(state.current, 1U);
  EXPECT_EQ(trap_buffer_state().current, 0U);
  EXPECT_EQ(trap_buffer_state().channel, kTrapBufferChannel);
}

// The restart entry and log 0 to log 4 make six entries. With size 3 from the start, three are
// overwritten and log 2 is the oldest left. Shrinking to 2 afterwards drops four and leaves log 3
// and log 4, and shrinking to 0 drops all six.
TEST_F(Buffers, SizesOverwriteDropAndStopWhatIsKept) {
  const struct {
    uint32_t size_before;  // set before five adds to the restart entry
    uint32_t size_after;   // set after them
    uint32_t dropped, overwritten, current;
    const char* oldest;
  } cases[] = {
      {3, 3, 0, 3, 3, "log 2"},
      {kIcBufferSize, 2, 4, 0, 2, "log 3"},
      {kIcBufferSize, 0, 6, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size_before << " then " << c.size_after);
    // Initializing again zeroes the counters and puts the restart entry back, so each case starts
    // from one entry.
    IC_LogBufInit(kIcBufferSize, kIcBufferSize);
    ASSERT_EQ(IC_LogBufSetSize(c.size_before), 0U);
    add_logs(5);
    ASSERT_EQ(IC_LogBufSetSize(c.size_after), 0U);
    const IcBufferState state = log_buffer_state();
    EXPECT_EQ(state.dropped, c.dropped);
    EXPECT_EQ(state.overwritten, c.overwritten);
    EXPECT_EQ(state.current, c.current);
    const std::vector<std::string> texts = log_texts();
    ASSERT_EQ(texts.size(), c.current);
    if (c.oldest) {
      EXPECT_EQ(texts.front(), c.oldest);
      EXPECT_EQ(texts.back(), "log 4");
    }
  }
  // The last case left the size at 0, which the next three checks rely on: an add leaves nothing
  // behind, and a refused size does not change the current one.
  add_logs(1);
  EXPECT_EQ(log_buffer_state().current, 0U) << "size 0 keeps nothing";
  EXPECT_EQ(IC_LogBufSetSize(kIcBufferSize + 1), kIcBufferTooLarge);
  EXPECT_EQ(log_buffer_state().actual_size, 0U);
}

TEST_F(Buffers, ClearKeepsTheCountersAndResetZeroesThem) {
  // With room for two, the restart entry and three logs overwrite two entries. That 2 has to
  // outlive the clear and vanish with the reset.
  ASSERT_EQ(IC_LogBufSetSize(2), 0U);
  add_logs(3);
  IC_LogBufClear();
  EXPECT_EQ(log_buffer_state().current, 0U);
  EXPECT_EQ(log_buffer_state().overwritten, 2U);
  add_logs(1);
  IC_LogBufReset();
  const IcBufferState state = log_buffer_state();
  EXPECT_EQ(state.current, 0U);
  EXPECT_EQ(state.overwritten, 0U);
  EXPECT_EQ(state.dropped, 0U);
}

// Entries that are refused count neither as dropped nor as overwritten. The log buffer ends with
// two entries: the restart entry and the level 6 log added after the switch to channel 2. The
// final add has no Chinese text and stays out.
TEST_F(Buffers, OnlyWhatTheChannelLetsThroughEnters) {
  add_logs(1, 6);  // channel 4 takes log items up to 5
  IC_LogBufSetEnabled(false);
  add_logs(1, 1);
  IC_LogBufSetEnabled(true);
  IC_LogBufSetChannel(2);
  add_logs(1, 6);
  IC_LogBufAdd(kLogItem, "SOCKET", 0, 1, "MNEM", nullptr, "en");
  EXPECT_EQ(log_buffer_state().current, 2U);

  // Each row but the last has one reason to be refused: a null text, level 6, the restart item's
  // id 0 at level 7, or a log id offered to the trap buffer. The last row enters with its module
  // name cut to eight characters.
  const struct {
    uint32_t info_id;
    const char* module;
    const char* mnemonic;
    const char* chinese;
    const char* english;
    uint8_t level;
  } traps[] = {
      {kTrapItem, nullptr, "M", "zh", "en", 1}, {kTrapItem, "M", nullptr, "zh", "en", 1},
      {kTrapItem, "M", "M", nullptr, "en", 1},  {kTrapItem, "M", "M", "zh", nullptr, 1},
      {kTrapItem, "M", "M", "zh", "en", 6},     {0, "IC", "SYS_RESTART", "zh", "en", 7},
      {kLogItem, "M", "M", "zh", "en", 1},      {kTrapItem, "OVERLONGNAME", "M", "zh", "en", 5},
  };
  for (const auto& c : traps) {
    IC_TrapBufAdd(c.info_id, c.module, 0, c.level, c.mnemonic, c.chinese, c.english);
  }
  IcBufferState state = trap_buffer_state();
  EXPECT_EQ(state.current, 1U) << "only the last passes channel 3";
  EXPECT_EQ(state.dropped, 0U);
  walk_trap_buffer([](const IcBufEntry& entry) {
    EXPECT_STREQ(entry.module_name.data(), "OVERLONG");
    return true;
  });

  // One entry is already there, so two more in a buffer of two overwrite exactly one.
  ASSERT_EQ(IC_TrapBufSetSize(2), 0U);
  for (int i = 0; i < 2; ++i) IC_TrapBufAdd(kTrapItem, "M", 0, 1, "M", "zh", "en");
  state = trap_buffer_state();
  EXPECT_EQ(state.overwritten, 1U);
  EXPECT_EQ(state.current, 2U);
}

TEST_F(Buffers, AWalkGoesOnPastEntriesRemovedWhileItWasAway) {
  add_logs(4);
  std::vector<std::string> seen;
  // The visitor changes the buffer that is being walked. It has seen the restart entry and log 0
  // when the size falls to 1, which leaves log 3 alone, so the third visit has to jump there.
  EXPECT_TRUE(walk_log_buffer([&seen](const IcBufEntry& entry) {
    seen.push_back(entry.english);
    if (seen.size() == 2) IC_LogBufSetSize(1);  // drops the one being written and the next two
    return true;
  }));
  ASSERT_EQ(seen.size(), 3);
  EXPECT_EQ(seen[2], "log 3");
  EXPECT_FALSE(walk_log_buffer([](const IcBufEntry&) { return false; }));
}

// Four tasks add to both buffers while two walk them, one of which stalls on the restart entry as
// a display at its "More" prompt would, and a fifth resizes and clears.
TEST_F(Buffers, AddsResizesClearsAndWalksRunTogether) {
  constexpr int kAdds = 300;
  std::atomic<bool> stalled{false};
  std::atomic<bool> release{false};
  std::atomic<int> adders_done{0};
  std::vector<std::unique_ptr<test::TestTask>> walkers;
  for (int t = 0; t < 2; ++t) {
    walkers.push_back(std::make_unique<test::TestTask>([&, t] {
      const BufferVisit visit = [&, t](const IcBufEntry& entry) {
        // The exchange returns false just once, so the first walker stalls on a single entry and
        // then walks on normally. It waits there for all four adders, which would time out if a
        // walk kept the buffers locked during a visit.
        if (t == 0 && !stalled.exchange(true)) {
          EXPECT_TRUE(test::eventually([&] { return adders_done == 4; }))
              << "an add waited for a walk";
        }
        return !entry.english.empty();
      };
      while (!release) {
        walk_log_buffer(visit);
        walk_trap_buffer(visit);
      }
    }));
    if (t == 0) {
      // The stall has to be in place before the adders start, or they could finish without ever
      // meeting a walk that is held up.
      ASSERT_TRUE(test::eventually([&] { return stalled.load(); }));
    }
  }
  std::vector<std::unique_ptr<test::TestTask>> others;
  for (int t = 0; t < 4; ++t) {
    others.push_back(std::make_unique<test::TestTask>([&adders_done, t] {
      for (int i = 0; i < kAdds; ++i) {
        const std::string text = std::to_string(t) + ":" + std::to_string(i);
        IC_LogBufAdd(kLogItem, "SOCKET", 0, 1, "MNEM", text.c_str(), text.c_str());
        IC_TrapBufAdd(kTrapItem, "SOCKET", 0, 1, "MNEM", text.c_str(), text.c_str());
      }
      ++adders_done;
    }));
  }
  others.push_back(std::make_unique<test::TestTask>([&release] {
    for (uint32_t round = 0; !release; ++round) {
      // The log size runs from 0 to 49 and the trap size from 50 down to 1, so the log buffer also
      // passes through the size that keeps nothing.
      IC_LogBufSetSize(round % 50);
      IC_TrapBufSetSize(50 - round % 50);
      if (round % 7 == 0) IC_LogBufClear();
      if (round % 11 == 0) IC_TrapBufReset();
    }
  }));
  // The first four tasks end by themselves. The resizer and the walkers loop until release is set,
  // so joining them earlier would never return.
  for (int t = 0; t < 4; ++t) others[t]->join();
  release = true;
  for (auto& task : others) task->join();
  for (auto& task : walkers) task->join();
  EXPECT_EQ(adders_done, 4);
  EXPECT_LE(log_buffer_state().current, log_buffer_state().actual_size);
  EXPECT_LE(trap_buffer_state().current, trap_buffer_state().actual_size);
}

// Uses no fixture, since the fixture would create the lock. Deleting it first makes sure that LOGB
// is absent when the add and the resize are tried.
TEST(LogBufferLock, WithoutLogbTheLogBufferIsLeftAlone) {
  test::start_os();
  IC_LogBufDeleteLock();
  IC_LogBufAdd(kLogItem, "SOCKET", 0, 1, "MNEM", "zh", "en");
  EXPECT_EQ(IC_LogBufSetSize(1), 1U);
  ASSERT_EQ(IC_LogBufCreateLock(), 0U);
  uint32_t semaphore = 0;
  EXPECT_EQ(VOS_Sm_GetID("LOGB", semaphore), 0U);
  IC_LogBufDeleteLock();
  EXPECT_NE(VOS_Sm_GetID("LOGB", semaphore), 0U);
}

}  // namespace
}  // namespace yrn
