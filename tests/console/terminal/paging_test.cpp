/*
 * Checks what the paging calls answer for lines without a session. The display calls take the
 * state of a display, such as its remaining lines and its screen length, by reference, so the
 * tests look at those variables as well as at the result. The last test makes pool allocations
 * fail to reach the path where a text cannot be copied.
 */
#include "console/terminal/paging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "console/terminal/placed_line.h"
#include "support/library/debug_sink.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

using testing::IsEmpty;

TEST(TerminalLines, ScreenLengthComesFromTheLine) {
  const test::PlacedLine paged(1, 24);
  // A stored length of 0 is reported as kExecNoPaging, while an index without a record gives
  // kExecNoScreen.
  const test::PlacedLine unpaged(34, 0);
  EXPECT_EQ(EXEC_GetScreenLength(1), 24);
  EXPECT_EQ(EXEC_GetScreenLength(34), kExecNoPaging);
  EXPECT_EQ(EXEC_GetScreenLength(0), kExecNoScreen);
  EXPECT_EQ(EXEC_GetScreenLength(kCfgFileTerminal), kExecNoScreen);
}

TEST(TerminalPaging, ADisplayStopsAtOnceWithoutSession) {
  test::start_os();
  const test::DebugSinkRecorder sink;
  const test::ExpectNoPoolLeak no_leak;
  uint32_t lines = 5;
  uint32_t screen_length = kExecNewDisplay;
  uint32_t filter_kind = kExecFilterInclude;
  uint32_t more_kind = kExecFilterNone;
  std::array<char, kExecMoreTextSize> more_text{};
  for (const uint32_t line : {0U, kCfgFileTerminal}) {
    EXPECT_EQ(EXEC_OutStringMore(line, "\r\n line", lines, screen_length), kExecStop);
    EXPECT_EQ(EXEC_OutStringFilter(line, "  \t\r\n text", screen_length, "te", filter_kind,
                                   more_text, more_kind, ""),
              kExecStop);
    EXPECT_EQ(EXEC_FilterOutput(line, "\r\n text", screen_length, "te", filter_kind, more_text,
                                more_kind),
              kExecStop);
  }
  // A stopped call must leave the caller's state at its starting values.
  EXPECT_EQ(lines, 5);
  EXPECT_EQ(screen_length, kExecNewDisplay);
  EXPECT_EQ(filter_kind, kExecFilterInclude);
  EXPECT_THAT(sink.taken(), IsEmpty());
}

// A stopped display goes on without being written; a copy that cannot be made stops it.
TEST(TerminalPaging, AFilteredTextIsCopiedFromThePool) {
  test::start_os();
  uint32_t screen_length = kExecNewDisplay;
  uint32_t filter_kind = kExecFilterNone;
  uint32_t more_kind = kExecFilterNone;
  std::array<char, kExecMoreTextSize> more_text{};
  const auto filter = [&](std::string_view stop_text) {
    return EXEC_OutStringFilter(0, " text", screen_length, "", filter_kind, more_text, more_kind,
                                stop_text);
  };
  {
    // The leak check has its own scope, so it ends before allocations start to fail.
    const test::ExpectNoPoolLeak no_leak;
    EXPECT_EQ(filter("stop"), kExecGoOn);
  }
  const test::FailingAllocations no_memory;
  EXPECT_EQ(filter("stop"), kExecStop);
  // One refusal shows that the failed copy caused the stop and was not tried again.
  EXPECT_EQ(no_memory.refused(), 1);
}

}  // namespace
}  // namespace yrn
