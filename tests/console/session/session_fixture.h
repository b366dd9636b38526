// The running environment with the console started, for sessions on recording lines.
//
// One test a process: the environment starts once in a process, and the console's tables (the
// line types among them) outlive YRN_API_CleanEnv with blocks of the pool that it took down, so a
// second fixture fails to start and crashes in LINE_InitTypeVector. CTest runs every test in a
// process of its own.

#pragma once

#include <gtest/gtest.h>
#include <yrn/environment.h>

#include <string>
#include <string_view>

#include "console/config_file/sections.h"
#include "console/terminal/lines.h"
#include "console/terminal/session.h"
#include "startup/console.h"
#include "support/library/recording_line.h"
#include "support/wait.h"

namespace yrn::test {

inline constexpr std::string_view kUserPrompt = "<Brennix>";
inline constexpr std::string_view kSystemPrompt = "[Brennix]";

class SessionTest : public testing::Test {
 protected:
  SessionTest() {
    EXPECT_EQ(YRN_API_InitEnv(), 0U);
    EXPECT_EQ(start_console(), 0U);
    EXPECT_TRUE(eventually([] { return CFM_IsRecoverFinished() != 0; }));
  }
  ~SessionTest() override {
    if (!cleaned_) {
      EXPECT_EQ(YRN_API_CleanEnv(), 0U);
    }
  }

  // Starts the line's executive with Enter and waits for its first prompt.
  static void open(RecordingLine& line) {
    line.type("\r");
    ASSERT_TRUE(line.wait_for(kUserPrompt)) << line.screen();
    ASSERT_TRUE(line_session(line.line()) != nullptr);
  }

  // Types a line and waits for the prompt that follows it.
  static std::string run(RecordingLine& line, std::string_view typed,
                         std::string_view prompt = kUserPrompt) {
    line.type(typed);
    EXPECT_TRUE(line.wait_for(prompt)) << line.screen();
    return line.take_new();
  }

  bool cleaned_ = false;  // the test ended the environment itself
};

}  // namespace yrn::test
