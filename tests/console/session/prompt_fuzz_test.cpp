// Random bytes into every kind of prompt: the session comes back to the command state after each,
// nothing overruns (the sanitizer builds watch), and the screen does not depend on how the bytes
// were split into deliveries.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "console/terminal/login.h"
#include "console/terminal/paging.h"
#include "console/terminal/prompts.h"
#include "console/terminal/session_access.h"
#include "hosted_session.h"
#include "os/kernel/events.h"
#include "support/library/recording_line.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr uint32_t kLine = 1;
constexpr std::array<char, kExecQuitCharacters> kQuit = {'%', 'y', '#', '!', '&'};

struct LineTable {
  LineTable() {
    start_os();
    EXPECT_EQ(LINE_Init(), 0U);
  }
};

class PromptFuzzTest : public testing::Test {
 protected:
  // Waits until the session has taken every byte typed so far.
  void drained() const {
    ASSERT_TRUE(eventually([] {
      const auto session = line_session(kLine);
      return !session || exec_ring_waiting(*session) == 0;
    }));
  }

  LineTable table;
  RecordingLine line{kLine};
};

// One prompt of each kind in turn, with the answer bounded by its buffer.
void ask_one(uint32_t turn) {
  std::array<char, 257> answer{};
  switch (turn % 6) {
    case 0:
      EXEC_GetInput(kLine, std::span(answer.data(), 33), 32, 2, 30);  // user name
      break;
    case 1:
      EXEC_GetInput(kLine, std::span(answer.data(), 17), 16, kExecPromptNoEcho, 30);
      break;
    case 2:
      EXEC_GetYesNo(kLine, std::span(answer.data(), 2), 1, 10, 30);
      break;
    case 3:
      EXEC_MorePrompt(kLine);
      break;
    case 4:
      EXEC_GetInput(kLine, answer, 256, 0, 30);
      break;
    default:
      EXEC_GetInputUntil(kLine, answer, 256, 0, 30, kQuit);
      break;
  }
}

TEST_F(PromptFuzzTest, RandomBytesLeaveEveryPromptInTheCommandState) {
  std::mt19937 random(20261229);
  std::atomic<bool> typed_all{false};
  std::atomic<bool> done{false};
  std::thread typist([&] {
    ASSERT_TRUE(eventually([] { return line_session(kLine) != nullptr; }));
    std::string bytes;
    for (int i = 0; i < 4000; ++i) bytes += static_cast<char>(random() % 256);
    // IAC sequences, a paste of 3000 bytes, TAB, Ctrl-V and CR among them.
    bytes += "\xff\xfb\x01\xff\xfd\x03\xff\xfa\x18\x00\xff\xf0";
    bytes += std::string(3000, 'p') + "\t\x16\r\x1b<\x1b>\x16\x16\r";
    for (size_t at = 0; at < bytes.size(); at += 500) {
      line.type(std::string_view(bytes).substr(at, 500));
      drained();
    }
    typed_all = true;
    while (!done) {
      line.type("y\r");
      drained();
    }
  });
  run_as_session(kLine, [&] {
    for (uint32_t turn = 0; !(typed_all && exec_ring_waiting(*line_session(kLine)) == 0); ++turn) {
      ask_one(turn);
      // A Ctrl-] among the bytes asked for the end, which only the executive's main loop makes.
      uint32_t stop = 0;
      VOS_Ev_Read(kExecEvStop, stop, kVosNoWait);
      const auto session = line_session(kLine);
      EXPECT_EQ(session->ulInputState.load(), kInputCommand);
      EXPECT_EQ(session->ulMaxInput, kExecCmdBufSize);
      EXPECT_FALSE(session->no_echo.load());
      EXPECT_LT(std::strlen(session->szCmdBuf), kExecCmdBufSize);
    }
    done = true;
  });
  typist.join();
}

// A prompt with one quit character leaves its other slots 0; a NUL typed before Enter is no quit
// character, so Enter goes into the text and keeps its last character.
TEST_F(PromptFuzzTest, ATypedNulIsNoQuitCharacter) {
  static constexpr std::array<char, kExecQuitCharacters> kPercentOnly = {'%', 0, 0, 0, 0};
  std::thread typist([&] {
    ASSERT_TRUE(eventually([] {
      const auto session = line_session(kLine);
      return session && session->ulInputState.load() != kInputCommand;
    }));
    line.type(std::string_view("ab\0\r", 4));
    drained();
    line.type("cd%\r");
  });
  run_as_session(kLine, [&] {
    std::array<char, 257> answer{};
    EXPECT_EQ(EXEC_GetInputUntil(kLine, answer, 256, 0, 30, kPercentOnly), kExecAnswered);
    EXPECT_STREQ(answer.data(), "ab\r\ncd");
  });
  typist.join();
}

// The login speaks the session's language: its prompts and time-outs leave in GBK for a Chinese
// session and in English again once the language is set back.
TEST_F(PromptFuzzTest, TheLoginSpeaksTheSessionsLanguage) {
  run_as_session(kLine, [&] {
    ExecSession& session = *line_session(kLine);
    ASSERT_EQ(EXEC_SetLanguage(kLine, kExecChinese), 0U);
    session.ulInputState = kInputUserName;
    EXPECT_EQ(EXEC_LoginPrompt(session), 0U);
    session.ulInputState = kInputPassword;
    EXPECT_EQ(EXEC_LoginTimeoutMsg(session), 0U);
    EXPECT_STREQ(EXEC_RightsNotice(kLine), exec_gbk_text(g_astLoginMsg[kRowRightsNotice].chinese));
    ASSERT_EQ(EXEC_SetLanguage(kLine, kExecEnglish), 0U);
    EXPECT_EQ(EXEC_LoginPrompt(session), 0U);
    session.ulInputState = kInputCommand;
  });
  EXPECT_EQ(line.screen(), std::string(exec_gbk_text("\r\n用户名:")) +
                               exec_gbk_text("\r\n% 密码:  超时!") + "\r\nPassword:");
}

TEST_F(PromptFuzzTest, TheScreenIsTheSameWhereverTheBytesAreSplit) {
  std::string stream = "show ip route";
  stream +=
      "\x01\x06\x06x\x05 brief\x1b[D\x1b[D\x08\x7f\x1b"
      "b\x1b<\x1b"
      "f\x1b>\x16";
  stream +=
      "\x02\x02\x17\x19\x1b[C\x1bp\x1bn\x1b"
      "d\x18 again\x1b"
      "B\x1bOx";
  stream += std::string(40, 'w') + "\x01\x1bn\x1bp\x05\r";
  std::string expected;
  for (size_t split = 0; split <= stream.size(); ++split) {
    const size_t before = line.screen().size();
    std::array<char, 257> answer{};
    std::thread typist([&] {
      ASSERT_TRUE(eventually([] {
        const auto session = line_session(kLine);
        return session && session->ulInputState == kInputPrompt;
      }));
      line.type(std::string_view(stream).substr(0, split));
      line.type(std::string_view(stream).substr(split));
    });
    run_as_session(kLine, [&] { EXEC_GetInput(kLine, answer, 200, 0, 30); });
    typist.join();
    const std::string screen = line.screen().substr(before);
    if (split == 0) expected = screen;
    EXPECT_EQ(screen, expected) << "split at " << split;
  }
  EXPECT_FALSE(expected.empty());
}

}  // namespace
}  // namespace yrn::test
