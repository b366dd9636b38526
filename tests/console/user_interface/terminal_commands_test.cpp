// lock, send and free user-interface, each run in a session of its own line while the test types
// the answers, with the fixture's session on the first line as the other terminal.

#include "console/user_interface/terminal_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "../session/hosted_session.h"
#include "console/terminal/lines.h"
#include "support/wait.h"
#include "ui_fixture.h"

namespace yrn::test {
namespace {

// Must differ from 1, the line that the fixture's tty_ session occupies. The free test spells the
// same number as a literal 3U, so the two change together.
constexpr uint32_t kOwnLine = 3;

class TerminalCommands : public UserInterface {
 protected:
  // Runs the handler in a session on the third line while `keys` types its answers there.
  template <typename Keys>
  uint32_t run_here(CfgMsgHandler handler, const Records& records, Keys&& keys) {
    // The handler waits for answers inside its session, so they have to be typed from a second
    // thread. The join comes before the return because the thread refers to `keys` and `own_`.
    std::thread typist([&] { keys(own_); });
    // No test expects 99, so a handler that never ran cannot pass for one that returned 0 or 1.
    uint32_t result = 99;
    run_as_session(kOwnLine,
                   [&] { result = send_to_handler(handler, records, kOwnLine, 1).result; });
    typist.join();
    return result;
  }

  RecordingLine own_{kOwnLine};
};

TEST_F(TerminalCommands, LockHoldsAgainstWrongAnswersAndOpensForItsPassword) {
  const uint32_t result = run_here(LINE_CfgLock, {{0x1402101, 0U}}, [](RecordingLine& line) {
    ASSERT_TRUE(line.wait_for("\n\rPassword:"));
    line.type("Opal-77\r");
    ASSERT_TRUE(line.wait_for("\n\rAgain:"));
    line.type("Opal-77\r");
    ASSERT_TRUE(line.wait_for("locked !"));
    line.type("x");  // not Enter: the screen again
    ASSERT_TRUE(line.wait_for("locked !"));
    line.type("\r");
    // Three refused answers make one round, and Ctrl-C counts as one of them: after "one", Ctrl-C
    // and "three" the bad-passwords text appears. Here Ctrl-C uses up a try, whereas at the first
    // two questions it abandons the command.
    for (const char* wrong : {"one\r", "\x03", "three\r"}) {
      ASSERT_TRUE(line.wait_for("\n\rPassword:"));
      line.type(wrong);
    }
    ASSERT_TRUE(line.wait_for("\n\r% Bad passwords"));
    // A failed round goes back to the locked screen, so Enter is needed again before the next
    // password question.
    ASSERT_TRUE(line.wait_for("locked !"));
    line.type("\x03");  // Ctrl-C at the wake key locks on
    ASSERT_TRUE(line.wait_for("locked !"));
    line.type("\r");
    ASSERT_TRUE(line.wait_for("\n\rPassword:"));
    line.type("Opal-77\r");
  });
  EXPECT_EQ(result, 0U);
  // The screen keeps all that the line was sent, so these two checks show that neither the right
  // password, typed three times, nor a wrong one was echoed.
  EXPECT_EQ(own_.screen().find("Opal"), std::string::npos);
  EXPECT_EQ(own_.screen().find("three"), std::string::npos);
}

TEST_F(TerminalCommands, LockGivesUpOnCtrlCMismatchAndRefusal) {
  // Ctrl-C at the first two questions is no password.
  run_here(LINE_CfgLock, {{0x1402101, 0U}}, [](RecordingLine& line) {
    ASSERT_TRUE(line.wait_for("\n\rPassword:"));
    line.type("\x03");
  });
  run_here(LINE_CfgLock, {{0x1402101, 0U}}, [](RecordingLine& line) {
    ASSERT_TRUE(line.wait_for("\n\rPassword:"));
    line.type("abc\r");
    ASSERT_TRUE(line.wait_for("\n\rAgain:"));
    line.type("\x03");
  });
  run_here(LINE_CfgLock, {{0x1402101, 0U}}, [](RecordingLine& line) {
    ASSERT_TRUE(line.wait_for("\n\rPassword:"));
    line.type("abc\r");
    ASSERT_TRUE(line.wait_for("\n\rAgain:"));
    line.type("abd\r");
    ASSERT_TRUE(line.wait_for("\r\nPasswords do not match."));
  });
  // Covers all three runs above: none of them got as far as the locked screen.
  EXPECT_EQ(own_.screen().find("locked !"), std::string::npos);
  // The flag belongs to the line's record and not to a session, so it is set before the run and
  // put back after it. The refusal comes without any password question.
  LINE_GetLine(kOwnLine)->ulLockable = 0;
  run_here(LINE_CfgLock, {{0x1402101, 0U}}, [](RecordingLine& line) {
    ASSERT_TRUE(line.wait_for(" \n\r% The 'lock' command is not permitted from this terminal"));
  });
  LINE_GetLine(kOwnLine)->ulLockable = 1;
}

TEST_F(TerminalCommands, ALockedTerminalLeavesTheLoopWhenItsSessionIsStopped) {
  const uint32_t result = run_here(LINE_CfgLock, {{0x1402101, 0U}}, [](RecordingLine& line) {
    ASSERT_TRUE(line.wait_for("\n\rPassword:"));
    line.type("abc\r");
    ASSERT_TRUE(line.wait_for("\n\rAgain:"));
    line.type("abc\r");
    ASSERT_TRUE(line.wait_for("locked !"));
    // No key is typed after this, so the handler can return only because its session was stopped.
    EXPECT_EQ(EXEC_StopTask(kOwnLine), 0U);
  });
  EXPECT_EQ(result, 0U);
}

TEST_F(TerminalCommands, SendReachesEveryTerminalInUseOrOneLine) {
  const std::string from = LINE_GetLine(kOwnLine)->szLineName;
  run_here(LINE_CfgSend, {{0x1402001, 0U}}, [](RecordingLine& line) {
    ASSERT_TRUE(line.wait_for("abort with CTRL+C:\r\n"));
    line.type("Back at noon\r");
    ASSERT_TRUE(line.wait_for("\r\nSend message? [Y/N]"));
    line.type("y\r");
  });
  EXPECT_TRUE(tty_.wait_for("\n\r\n\r***\n\r***\n\r***Message from " + from +
                            " to all terminals:\n\r***\n\rBack at noon\n\r\n\r"))
      << tty_.screen();
  // The sender's own terminal is among "all terminals". The stars are part of the search so that
  // an echo of the typed words alone would not satisfy it.
  EXPECT_NE(own_.screen().find("***\n\rBack at noon\n\r\n\r"), std::string::npos);

  const std::string to = LINE_GetLine(1)->szLineName;
  run_here(LINE_CfgSend, {{0x1402002, std::string("tty")}, {0x1402003, 1U}},
           [](RecordingLine& line) {
             ASSERT_TRUE(line.wait_for("abort with CTRL+C:\r\n"));
             line.type("Just you\r");
             ASSERT_TRUE(line.wait_for("\r\nSend message? [Y/N]"));
             line.type("y\r");
           });
  EXPECT_TRUE(tty_.wait_for("Message from " + from + " to " + to + "\n\r***\n\rJust you\n\r\n\r"))
      << tty_.screen();

  // Answered N: nothing goes.
  run_here(LINE_CfgSend, {{0x1402001, 0U}}, [](RecordingLine& line) {
    ASSERT_TRUE(line.wait_for("abort with CTRL+C:\r\n"));
    line.type("Never mind\r");
    ASSERT_TRUE(line.wait_for("\r\nSend message? [Y/N]"));
    line.type("n\r");
  });
  EXPECT_EQ(own_.screen().find("***\n\rNever mind"), std::string::npos);
  // An unknown line type is refused with 1 before any question, so the typist has nothing to
  // answer.
  EXPECT_EQ(run_here(LINE_CfgSend, {{0x1402002, std::string("qq")}, {0x1402003, 1U}},
                     [](RecordingLine&) {}),
            1U);
  run_here(LINE_CfgSend, {{0x1402002, std::string("tty")}, {0x1402003, 9U}},
           [](RecordingLine& line) { ASSERT_TRUE(line.wait_for("No physical hardware support")); });
}

TEST_F(TerminalCommands, FreeEndsAnotherLinesSessionButNotItsOwn) {
  // tty 3 is the line that the command itself runs on, so it is refused without the Y/N question.
  run_here(LINE_CfgFreeUserInterface, {{0x1401901, std::string("tty")}, {0x1401902, 3U}},
           [](RecordingLine& line) {
             ASSERT_TRUE(line.wait_for("\n\r% Not allowed to clear current UI!"));
           });
  const std::string name = LINE_GetLine(1)->szLineName;
  const uint32_t result =
      run_here(LINE_CfgFreeUserInterface, {{0x1401901, std::string("tty")}, {0x1401902, 1U}},
               [&name](RecordingLine& line) {
                 ASSERT_TRUE(line.wait_for("\r\nAre you sure to free user-interface " + name +
                                           " \r\n[Y/N] "));
                 line.type("y\r");
                 ASSERT_TRUE(line.wait_for("\r\n [OK]"));
               });
  EXPECT_EQ(result, 0U);
  // Polled and not read once, which allows the freed session to end after the handler has
  // answered.
  EXPECT_TRUE(eventually([] { return line_session(1) == nullptr; }));
}

}  // namespace
}  // namespace yrn::test
