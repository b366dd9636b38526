#include <gtest/gtest.h>

#include <memory>

#include "console/terminal/lines.h"
#include "console/terminal/session.h"
#include "support/library/debug_sink.h"

namespace yrn {
namespace {

// The idle counter by input state, on a session whose line does not exist (no line table here).
TEST(TerminalIdle, EachStateCountsTowardsItsOwnLimit) {
  struct Case {
    uint32_t state;
    uint32_t prompt_limit_s;
    uint32_t idle_ms;
    uint32_t reached;
    uint32_t idle_after;
  };
  constexpr Case kCases[] = {
      {kInputPrompt, 1, 800, 0, 1000},
      {kInputPrompt, 1, 1000, 1, 1000},
      {kInputFixedLength, 0, 4'000'000, 0, 4'000'000},  // a limit of 0 never expires
      {kInputUserName, 0, 599'800, 0, 600'000},
      {kInputPassword, 0, 600'000, 1, 600'000},
      {kInputCommand, 0, 0, 1, 0},  // a command state without its line has reached its limit
  };
  const test::DebugSinkRecorder sink;
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.state);
    auto session = std::make_shared<ExecSession>();
    session->ulLineIndex = kLineCount;
    session->ulInputState = row.state;
    session->ulIdleMs = row.idle_ms;
    EXPECT_EQ(EXEC_IdleCheck(*session, row.prompt_limit_s, 200), row.reached);
    EXPECT_EQ(session->ulIdleMs, row.idle_after);
  }
  EXPECT_EQ(sink.taken().size(), 1);  // the lost line is reported
}

}  // namespace
}  // namespace yrn
