/*
 * Calls the terminal output functions on line indexes that have no session and looks at what
 * reaches the debug sink, which a DebugSinkRecorder collects. The plain calls must return 0 and
 * leave the sink empty, while the ToLog calls must return 0 and pass their text on uncut. The last
 * test needs no line: it fills the output buffer of a local ExecSession and empties it once by
 * flush and once by discard.
 */
#include "console/terminal/output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "console/terminal/lines.h"
#include "console/terminal/session.h"
#include "support/library/debug_sink.h"

namespace yrn {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr ExecMsgRow kBusy = {111, "\r\n System is busy", "\r\n 系统正忙", " "};
constexpr ExecMsgRow kWithoutText = {0, nullptr, nullptr, nullptr};

// Both ends of the line table, an index inside it, the first index past it and the
// pseudo-terminal.
constexpr uint32_t kLines[] = {0, 33, kLineCount - 1, kLineCount, kCfgFileTerminal};

TEST(TerminalOutput, WritesNothingToALineWithoutSession) {
  const test::DebugSinkRecorder sink;
  for (const uint32_t line : kLines) {
    EXPECT_EQ(EXEC_OutString(line, "text"), 0);
    EXPECT_EQ(EXEC_OutString(line, ""), 0);
    EXPECT_EQ(EXEC_OutText(line, &kBusy), 0);
  }
  EXPECT_THAT(sink.taken(), IsEmpty());
}

TEST(TerminalOutput, DisplayOutputReachesTheDebugSinkWhole) {
  const test::DebugSinkRecorder sink;
  std::string display;
  // The text grows to at least 5000 bytes, so a copy cut at a smaller fixed size would fail the
  // comparison below.
  for (int row = 0; display.size() < 5000; ++row)
    display += "\r\n interface " + std::to_string(row);
  for (const uint32_t line : kLines) EXPECT_EQ(EXEC_OutStringToLog(line, display), 0);
  const std::vector<std::string> texts = sink.taken();
  ASSERT_EQ(texts.size(), std::size(kLines));
  for (const std::string& text : texts) EXPECT_EQ(text, display);
}

TEST(TerminalOutput, RowsGoToTheSinkInEnglish) {
  const test::DebugSinkRecorder sink;
  EXPECT_EQ(EXEC_OutTextToLog(kCfgFileTerminal, &kBusy), 0);
  // A row without texts and a null row still return 0 and add nothing, which leaves the text of
  // kBusy as the sink's one element.
  EXPECT_EQ(EXEC_OutTextToLog(3, &kWithoutText), 0);
  EXPECT_EQ(EXEC_OutTextToLog(3, nullptr), 0);
  EXPECT_EQ(EXEC_OutText(3, nullptr), 0);
  EXPECT_THAT(sink.taken(), ElementsAre("\r\n System is busy"));
}

// A line redrawn after help or completion passes through the output buffer whole, passwords and
// all: however the buffer is emptied, it keeps nothing of it.
TEST(TerminalOutput, TheOutputBufferKeepsNothingOfWhatItHeld) {
  constexpr std::string_view kRedrawn = "\r\n<yrn>set authentication password simple Qz7-Opal";
  for (const bool flushed : {true, false}) {
    SCOPED_TRACE(flushed);
    ExecSession session;
    session.ulLineIndex = kLineCount;  // no line: the flush drops what it holds
    exec_buffer_output(session, kRedrawn);
    ASSERT_EQ(session.ulOutLen, kRedrawn.size());
    if (flushed) {
      EXPECT_EQ(EXEC_FlushOutput(session), 1U);
    } else {
      exec_discard_output(session);
    }
    EXPECT_EQ(session.ulOutLen, 0U);
    // The whole array is checked, because resetting ulOutLen alone would leave the password's
    // bytes behind.
    EXPECT_TRUE(std::all_of(std::begin(session.szOutBuf), std::end(session.szOutBuf),
                            [](char byte) { return byte == 0; }));
  }
}

}  // namespace
}  // namespace yrn
