// The access settings over ranges of lines: their values, refusals, traces, the pending text of
// absent lines, and the pre-checks' refusals.

#include "console/user_interface/access_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/password_cipher.h"
#include "console/cli/view_changes.h"
#include "console/terminal/session.h"
#include "console/terminal/text_tables.h"
#include "console/user_interface/config_text.h"
#include "console/user_interface/pending_config.h"
#include "os/memory/allocate.h"
#include "ui_fixture.h"

namespace yrn::test {
namespace {

const std::string kVtys = "ui-vty0-4";

std::string line_text(size_t row) {
  return EXEC_GetTextTablesByLang(kExecEnglish)[kExecLineTexts][row];
}

// A session's write may wait for its reader as long as the line's idle limit, and the displays of
// the lines, the settings of other terminals and the build of the configuration wait for the
// lines' semaphore: the settings commands write their refusals and traces once it is let go.
TEST_F(UserInterface, SettingsWriteToTheirTerminalOnlyOutsideTheLinesSemaphore) {
  RecordingLine watched(2);
  std::atomic<int> writes{0};
  std::atomic<int> under_semaphore{0};
  watched.watch([&](std::string_view /*bytes*/) {
    ++writes;
    if (line_cfg_lock_held_here()) ++under_semaphore;
  });
  open(watched);
  watched.take_new();
  g_ulLineDebug = 1;
  struct Case {
    uint32_t range_oid;
    Records records;
    std::string shown;
  };
  const Case cases[] = {
      {0x1400301, {{0x1400302, 0U}, {0x1400303, std::string("seventeen-chars!!")}}, line_text(5)},
      {0x1400501, {{0x1400502, 5U}}, "User-interface index = 38"},  // a trace
      {0x1400801, {{0x1400802, 115200U}}, line_text(8)},
  };
  for (const Case& c : cases) {
    Records records = c.records;
    records.insert(records.begin(), {c.range_oid, kVtys});
    const int before = writes.load();
    EXPECT_EQ(send_to_handler(LINE_CfgMsgProc, records, watched.line(), 1).result, 0U);
    EXPECT_GT(writes.load(), before) << c.shown;
    const std::string shown = watched.take_new();
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
  }
  EXPECT_EQ(under_semaphore.load(), 0) << "of " << writes.load() << " writes";
}

TEST_F(UserInterface, SetsPasswordsOnlyInFormsThatReplay) {
  const auto set = [this](Records records) {
    records.insert(records.begin(), {0x1400301, kVtys});
    return send(LINE_CfgMsgProc, records).result;
  };
  const Line& vty0 = *LINE_GetLine(kLineFirstVty);
  const Line& vty4 = *LINE_GetLine(kLineFirstVty + 4);
  EXPECT_EQ(set({{0x1400302, 0U}, {0x1400303, std::string("Visible-16chars!")}}), 0U);
  EXPECT_STREQ(vty0.szPassword, "Visible-16chars!");
  EXPECT_STREQ(vty4.szPassword, "Visible-16chars!");
  EXPECT_EQ(vty4.ulPasswordEncrypt, kLinePasswordSimple);
  EXPECT_EQ(LINE_PendingCmd(),
            "\r\n set authentication password cipher " + LINE_CipherOf("Visible-16chars!"));

  const std::string cipher = LINE_CipherOf("other");
  EXPECT_EQ(set({{0x1400302, 7U}, {0x1400303, cipher}}), 0U);
  EXPECT_STREQ(vty0.szPassword, "other");
  EXPECT_EQ(vty0.ulPasswordEncrypt, kLinePasswordCipher);
  EXPECT_TRUE(tty_.take_new().empty());
  // A shorter text given as cipher is the password as it stands, and is written back as cipher.
  EXPECT_EQ(set({{0x1400302, 7U}, {0x1400303, std::string("0123456789")}}), 0U);
  EXPECT_STREQ(vty0.szPassword, "0123456789");
  EXPECT_EQ(vty0.ulPasswordEncrypt, kLinePasswordCipher);
  EXPECT_EQ(LINE_PendingCmd(),
            "\r\n set authentication password cipher " + LINE_CipherOf("0123456789"));
  EXPECT_EQ(set({{0x1400302, 7U}, {0x1400303, cipher}}), 0U);
  EXPECT_TRUE(tty_.take_new().empty());

  struct Refusal {
    uint32_t form;
    std::string text;
    std::string answer;
  };
  std::string broken = cipher;
  broken[3] = broken[3] == 'A' ? 'B' : 'A';
  const Refusal refusals[] = {
      {0, "seventeen-chars!!", line_text(5)},
      {7, "seventeen-chars!!", line_text(5)},
      {7, "with blank", "\r\n% The password must have 1 to 16 visible characters and no blank\r\n"},
      {7, std::string(24, '\x7f'), line_text(7)},
      {0, "with blank", "\r\n% The password must have 1 to 16 visible characters and no blank\r\n"},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(set({{0x1400302, r.form}, {0x1400303, r.text}}), 0U) << r.text;
    EXPECT_EQ(tty_.take_new(), r.answer) << r.text;
    EXPECT_STREQ(vty0.szPassword, "other") << r.text;
  }
  EXPECT_EQ(set({{0x1400303, std::string()}, {0x1400304, 1U}}), 0U);
  for (uint32_t n = 0; n < 5; ++n) {
    EXPECT_STREQ(LINE_GetLine(kLineFirstVty + n)->szPassword, "");
    EXPECT_EQ(LINE_GetLine(kLineFirstVty + n)->ulPasswordEncrypt, kLinePasswordUnset);
  }
}

TEST_F(UserInterface, SetsModesPrivilegesAndProtocolsWithTheirTypeDefaultsAndRefusals) {
  Line& console = *LINE_GetLine(0);
  Line& aux = *LINE_GetLine(33);
  console.ulPresent = aux.ulPresent = 1;
  Line& vty2 = *LINE_GetLine(kLineFirstVty + 2);

  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1400201, kVtys}, {0x1400202, 0U}}).result, 0U);
  EXPECT_EQ(vty2.ulLoginMode, kLoginNone);
  for (const auto& [range, mode] : {std::pair{kVtys, kLoginPassword},
                                    {std::string("ui-tty1"), kLoginPassword},
                                    {std::string("ui-aux0"), kLoginNone}}) {
    EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1400201, range}, {0x1400205, 1U}}).result, 0U);
    const LineRange parsed = [&] {
      LineRange r;
      LINE_ParseRangeName(range, r);
      return r;
    }();
    EXPECT_EQ(
        LINE_GetLine(LINE_GetAbsIndex(parsed.ulLineTypeIndex, parsed.ulFirstNumber))->ulLoginMode,
        mode)
        << range;
  }

  for (const auto& [range, level] : {std::pair{std::string("ui-console0"), 3U}, {kVtys, 0U}}) {
    EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1400701, range}, {0x1400702, 2U}}).result, 0U);
    EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1400701, range}, {0x1400703, 1U}}).result, 0U);
    EXPECT_EQ(LINE_PendingCmd(), "\r\n undo user privilege level");
  }
  EXPECT_EQ(console.ulPrivilege, 3U);
  EXPECT_EQ(vty2.ulPrivilege, 0U);

  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1402801, std::string("ui-tty1")}, {0x1402803, 1U}}).result,
            0U);
  EXPECT_EQ(tty_.take_new(), line_text(15));
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1402801, kVtys}, {0x1402804, 1U}}).result, 0U);
  EXPECT_EQ(tty_.take_new(), line_text(16)) << "no line is in mode aaa";
  vty2.ulProtocolInbound = kLineProtocolSsh;
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1400201, kVtys}, {0x1400204, 1U}}).result, 0U);
  EXPECT_EQ(tty_.take_new(), line_text(17));
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1402801, kVtys}, {0x1402803, 1U}}).result, 0U);
  EXPECT_EQ(vty2.ulProtocolInbound, kLineProtocolTelnet);
  EXPECT_TRUE(tty_.take_new().empty());
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1402801, kVtys}, {0x1402802, 1U}}).result, 0U);
  EXPECT_EQ(vty2.ulProtocolInbound, kLineProtocolAll);
  console.ulPresent = aux.ulPresent = 0;
}

TEST_F(UserInterface, TakesTheLockOnceForShellAndTracesOnlyWhatIsNoSecret) {
  Line& vty0 = *LINE_GetLine(kLineFirstVty);
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1400401, kVtys}, {0x1400402, 1U}, {0x1400402, 1U}}).result,
            0U);
  EXPECT_EQ(vty0.ulShellDisable, 1U);
  EXPECT_EQ(LINE_PendingCmd(), "\r\n undo shell ");
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1400401, kVtys}, {0x1400402, 0U}}).result, 0U)
      << "the lock was released once";
  EXPECT_EQ(vty0.ulShellDisable, 0U);
  EXPECT_EQ(LINE_PendingCmd(), "\r\n shell ");

  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1401801, 0U}}).result, 0U);
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1401501, std::string("ui-vty0-1")}, {0x1401502, 1U}}).result,
            0U);
  EXPECT_EQ(tty_.take_new(),
            "\r\nUser-interface index = 34  Lock enable = 0\r\n"
            "\r\nUser-interface index = 35  Lock enable = 0\r\n");
  EXPECT_EQ(vty0.ulLockable, 0U);
  EXPECT_EQ(
      send(LINE_CfgMsgProc, {{0x1400301, kVtys}, {0x1400302, 0U}, {0x1400303, std::string("abc")}})
          .result,
      0U);
  EXPECT_EQ(
      send(LINE_CfgMsgProc, {{0x1401401, kVtys}, {0x1401402, std::string("display users")}}).result,
      0U);
  EXPECT_TRUE(tty_.take_new().empty());
  EXPECT_STREQ(vty0.szAutoCommand, "display users");
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1401501, std::string("ui-vty0-1")}, {0x1401502, 0U}}).result,
            0U);
  EXPECT_EQ(vty0.ulLockable, 1U);
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1401401, kVtys}, {0x1401402, std::string(256, 'x')}}).result,
            1U);
  EXPECT_STREQ(vty0.szAutoCommand, "display users");
}

TEST_F(UserInterface, KeepsTheConfigurationFilesCommandsForAnAbsentLineAsPendingText) {
  Line& tty5 = *LINE_GetLine(5);
  ASSERT_EQ(tty5.ulPresent, 0U);
  const Records speedless = {{0x1401401, std::string("ui-tty5")},
                             {0x1401402, std::string("display users")}};
  EXPECT_EQ(send(LINE_CfgMsgProc, speedless).result, 0U);
  EXPECT_EQ(tty5.pszPending, nullptr) << "a real terminal leaves an absent line alone";
  EXPECT_EQ(send(LINE_CfgMsgProc, speedless, kCfgFileTerminal).result, 0U);
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1400401, std::string("ui-tty5")}, {0x1400402, 1U}},
                 kCfgFileTerminal)
                .result,
            0U);
  ASSERT_NE(tty5.pszPending, nullptr);
  EXPECT_STREQ(tty5.pszPending, "\r\n auto-execute command display users\r\n undo shell ");
  EXPECT_STREQ(tty5.szAutoCommand, "");

  EXPECT_EQ(LINE_AppendPending(&tty5, std::string(2048, 'x')), 1U);
  EXPECT_EQ(LINE_AppendPending(LINE_GetLine(kLineFirstVty), "x"), 1U);
  VOS_Free_X(tty5.pszPending);
  tty5.ulPendingSize = 0;
  EXPECT_EQ(LINE_AppendPending(&tty5, std::string(1500, 'a')), 0U);
  EXPECT_EQ(LINE_AppendPending(&tty5, std::string(1500, 'b')), 0U);
  EXPECT_EQ(tty5.ulPendingSize, 3001U);
  EXPECT_EQ(std::string(tty5.pszPending), std::string(1500, 'a') + std::string(1500, 'b'));
  VOS_Free_X(tty5.pszPending);
  tty5.ulPendingSize = 0;
}

TEST_F(UserInterface, PreChecksRefuseTheConsoleAndTheTypingLineItself) {
  EXPECT_EQ(LINE_CheckUndoShell(nullptr, tty_.line()), 1U) << "outside the view";
  EXPECT_TRUE(tty_.take_new().empty());
  ASSERT_EQ(CLI_EnterCmdModeWithName(tty_.line(), "user-interface", "ui-tty1"), 0U);
  EXPECT_EQ(LINE_CheckUndoShell(nullptr, tty_.line()), 1U);
  EXPECT_EQ(tty_.take_new(), "\r\n % Not allowed to disable current user interface!");
  ASSERT_EQ(CLI_EnterCmdModeWithName(tty_.line(), "user-interface", "ui-console0"), 0U);
  EXPECT_EQ(LINE_CheckAutoExecute(nullptr, tty_.line()), 1U);
  EXPECT_EQ(tty_.take_new(), "\r\n% Not support this command on ui-console0 !");
  ASSERT_EQ(CLI_EnterCmdModeWithName(tty_.line(), "user-interface", "ui0-1"), 0U);
  EXPECT_EQ(LINE_CheckUndoShell(nullptr, tty_.line()), 1U);
  EXPECT_EQ(tty_.take_new(), "\r\n% Not support this command on user-interface 0 !");
}

// A stop of the line's session reads the lock switch while a command sets it: no field is
// written by one task and read by the other unguarded (TSan). The stops go on until the session
// has ended.
TEST_F(UserInterface, StopsALinesSessionWhileACommandSetsItsLockSwitch) {
  std::atomic<bool> ended{false};
  std::thread setter([&ended] {
    for (uint32_t round = 0; round < 1000 && !ended.load(); ++round) {
      send(LINE_CfgMsgProc, {{0x1401501, std::string("ui-tty1")}, {0x1401502, round % 2}});
    }
  });
  EXPECT_TRUE(eventually([this] { return EXEC_StopTask(tty_.line()) != 0; }));
  ended = true;
  setter.join();
  EXPECT_EQ(line_session(tty_.line()), nullptr);
}

// A login checked while a command switches the line's password between two values of the full
// length: only the old or the new one is let in, never a part of one.
TEST_F(UserInterface, ALoginComparesAgainstAWholePasswordWhileACommandSwitchesIt) {
  constexpr uint32_t kSwitches = 100'000;
  const std::array<std::string, 2> passwords{"Alpha-Password-1", "Bravo-Password-2"};
  const auto set_password = [](const std::string& text) {
    return send(LINE_CfgMsgProc,
                {{0x1400301, std::string("ui-vty0")}, {0x1400302, 0U}, {0x1400303, text}})
        .result;
  };
  ASSERT_EQ(set_password(passwords[0]), 0U);
  struct Answer {
    std::string text;
    bool right;
    uint64_t accepted = 0;
  };
  std::vector<Answer> answers{{"", false},          {"Bravo-Pa", false},
                              {"Alpha-Pa", false},  {"Alpha-Password-2", false},
                              {passwords[0], true}, {passwords[1], true}};
  auto session = std::make_shared<ExecSession>();
  session->ulLineIndex = kLineFirstVty;
  session->ulTermKind = kTermVty;
  std::atomic<bool> switching{true};
  std::thread checker([&] {
    while (switching.load()) {
      for (Answer& answer : answers) {
        std::strncpy(session->szPassword, answer.text.c_str(), sizeof session->szPassword - 1);
        if (EXEC_CheckPassword(*session) == 0) ++answer.accepted;
      }
    }
  });
  for (uint32_t n = 0; n < kSwitches; ++n) {
    if (set_password(passwords[(n + 1) % 2]) != 0) {
      ADD_FAILURE() << "switch " << n << " refused";
      break;
    }
  }
  switching = false;
  checker.join();
  for (const Answer& answer : answers) {
    if (!answer.right) {
      EXPECT_EQ(answer.accepted, 0U) << '"' << answer.text << '"';
    }
  }
  // The last switch set the first password again.
  std::strncpy(session->szPassword, passwords[0].c_str(), sizeof session->szPassword - 1);
  EXPECT_EQ(EXEC_CheckPassword(*session), 0U);
  std::strncpy(session->szPassword, passwords[1].c_str(), sizeof session->szPassword - 1);
  EXPECT_EQ(EXEC_CheckPassword(*session), 1U);
}

}  // namespace
}  // namespace yrn::test
