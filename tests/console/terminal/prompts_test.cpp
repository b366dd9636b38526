/*
 * Puts three prompt calls to two lines without a session and expects kExecPromptTimedOut from
 * them, with the caller's answer buffer left as it was.
 */
#include "console/terminal/prompts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "console/terminal/lines.h"
#include "support/library/debug_sink.h"

namespace yrn {
namespace {

using testing::HasSubstr;

constexpr std::array<char, kExecQuitCharacters> kPercent = {'%', 0, 0, 0, 0};

TEST(TerminalPrompts, ALineWithoutSessionCannotBeAsked) {
  const test::DebugSinkRecorder sink;
  // The four bytes not named here are zero, so the array can be compared as a C string.
  std::array<char, 8> answer = {'k', 'e', 'p', 't'};
  for (const uint32_t line : {0U, kCfgFileTerminal}) {
    EXPECT_EQ(EXEC_GetInputUntil(line, answer, 7, 0, 30, kPercent), kExecPromptTimedOut);
    EXPECT_EQ(EXEC_Confirm(line), kExecPromptTimedOut);
    EXPECT_EQ(EXEC_GetInput(line, answer, 7, kExecPromptNoEcho, 30), kExecPromptTimedOut);
  }
  EXPECT_STREQ(answer.data(), "kept");
  // Only the two prompts that expect a session report its absence.
  const std::vector<std::string> reports = sink.taken();
  // Two lines times two reporting prompts make four reports.
  ASSERT_EQ(reports.size(), 4);
  for (const std::string& report : reports) EXPECT_THAT(report, HasSubstr("prompts.cpp"));
}

}  // namespace
}  // namespace yrn
