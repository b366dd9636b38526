// The user-interface section of the configuration and the canonical command texts that the
// configuring handlers keep for lines without hardware.

#include "console/user_interface/config_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/password_cipher.h"
#include "console/config_file/current_config.h"
#include "os/memory/allocate.h"
#include "section_text.h"
#include "ui_fixture.h"

namespace yrn::test {
namespace {

// The section text while TTY 1 and VTY 0 to 4 are present with default settings. The privilege
// level is written even at its default, so each run has a command below its header. Tests compare
// against this byte for byte or search for it, so a change to the fixture's present lines needs a
// change here.
constexpr const char* kDefaultTail =
    "\r\nuser-interface tty 1\r\n user privilege level 0"
    "\r\nuser-interface vty 0 4\r\n user privilege level 0";

TEST_F(UserInterface, WritesOneHeaderPerRunOfEqualLinesAndOnlyWhatDiffersFromTheDefaults) {
  EXPECT_EQ(section(), kDefaultTail) << "absent lines add nothing";
  // A non-null start value shows that the builder itself sets the pointer to null for a section
  // name that is not its own. It is no real address and must not be read or freed.
  char* other = reinterpret_cast<char*>(1);
  EXPECT_EQ(LINE_BuildRun("system", other), 0U);
  EXPECT_EQ(other, nullptr);

  // The maximum is a count, while the header names line numbers from 0, so 3 gives "vty 0 2". A
  // maximum other than the default also adds its own line ahead of the first header.
  g_ulMaxVtyUser = 3;
  EXPECT_EQ(section(),
            "\r\nuser-interface maximum-vty 3"
            "\r\nuser-interface tty 1\r\n user privilege level 0"
            "\r\nuser-interface vty 0 2\r\n user privilege level 0");
  // The limit is a global, and the expectations below need all five VTY lines and no "maximum-vty"
  // line.
  g_ulMaxVtyUser = kLineDefaultMaxVty;

  Line& vty2 = *LINE_GetLine(kLineFirstVty + 2);
  vty2.ulSpeed = 19200;
  vty2.ulStopbits = kLineStopTwo;
  vty2.ulLoginMode = kLoginNone;
  vty2.ulShellDisable = 1;
  vty2.ulProtocolInbound = 1;
  vty2.usBatchRun = 1;
  // ulScreenLength stays untouched, so the 40 expected below comes from this saved value, with
  // usBatchRun set.
  vty2.usSavedScreenLength = 40;
  // One differing line splits the run 0 to 4 into 0 1, 2 and 3 4, and a run of one line is headed
  // by a single number. The commands come in the builder's own order, not in the order of the
  // assignments above.
  EXPECT_EQ(section(),
            "\r\nuser-interface tty 1\r\n user privilege level 0"
            "\r\nuser-interface vty 0 1\r\n user privilege level 0"
            "\r\nuser-interface vty 2\r\n authentication-mode none\r\n user privilege level 0"
            "\r\n undo shell\r\n stopbits 2\r\n speed 19200\r\n screen-length 40"
            "\r\n protocol inbound telnet"
            "\r\nuser-interface vty 3 4\r\n user privilege level 0");
  // VTY 3 was not changed, so a copy of it supplies the default values. Once VTY 2 equals its
  // neighbours again, the three runs must join into one.
  const Line defaults = *LINE_GetLine(kLineFirstVty + 3);
  vty2.ulSpeed = defaults.ulSpeed;
  vty2.ulStopbits = defaults.ulStopbits;
  vty2.ulLoginMode = defaults.ulLoginMode;
  vty2.ulShellDisable = 0;
  vty2.ulProtocolInbound = 0;
  vty2.usBatchRun = 0;
  vty2.usSavedScreenLength = defaults.usSavedScreenLength;
  EXPECT_EQ(section(), kDefaultTail);
}

TEST_F(UserInterface, WritesEveryPasswordAsItsCipherText) {
  Line& vty0 = *LINE_GetLine(kLineFirstVty);
  for (const int32_t form : {kLinePasswordSimple, kLinePasswordCipher}) {
    // Sixteen characters is the longest password accepted; the 17-character one further down is
    // refused.
    std::strcpy(vty0.szPassword, "Secret-16chars!!");
    vty0.ulPasswordEncrypt = form;
    // A new string in each round keeps the searches below from matching text built for the
    // previous form.
    std::string text;
    EXPECT_EQ(LINE_BuildLineConfig(&vty0, text), 0U);
    const std::string cipher = LINE_CipherOf("Secret-16chars!!");
    // LINE_CipherOf returns an empty string when it refuses a password. Without this check, the
    // search below would then succeed on the bare command words.
    ASSERT_EQ(cipher.size(), kPasswordCipherLength);
    EXPECT_NE(text.find("\r\n set authentication password cipher " + cipher), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Secret-16chars"), std::string::npos) << text;
    ClearPassword clear{};
    EXPECT_EQ(VOS_PasswordDecryptEx(cipher, clear), 0U);
    EXPECT_STREQ(clear.data(), "Secret-16chars!!");
  }
  vty0.szPassword[0] = '\0';
  vty0.ulPasswordEncrypt = kLinePasswordUnset;
  // Each of these breaks a different rule: no characters at all, a blank, 17 characters, and a
  // control character.
  for (const char* refused : {"", "with blank", "seventeen-chars!!", "tab\there"}) {
    EXPECT_TRUE(LINE_CipherOf(refused).empty()) << refused;
  }
}

TEST_F(UserInterface, KeepsTheWholeTextOfManyDifferingLinesWithLongCommands) {
  // Starts at 2 because TTY 1 is already present through the fixture.
  for (uint32_t index = 2; index <= kLineTtyCount; ++index) LINE_GetLine(index)->ulPresent = 1;
  for (uint32_t index = 1; index <= kLineTtyCount; ++index) {
    const std::string command =
        "display interface " + std::string(200, 'a' + index % 26) + std::to_string(index);
    std::strcpy(LINE_GetLine(index)->szAutoCommand, command.c_str());
  }
  const std::string text = section();
  EXPECT_GT(text.size(), 32U * 200U);
  for (uint32_t index = 1; index <= kLineTtyCount; ++index) {
    const std::string command =
        "display interface " + std::string(200, 'a' + index % 26) + std::to_string(index);
    // The line break after the number keeps "tty 1" from matching "tty 10", and the number that
    // ends the command shows that its tail was not cut off.
    EXPECT_NE(text.find("\r\nuser-interface tty " + std::to_string(index) +
                        "\r\n user privilege level 0\r\n auto-execute command " + command),
              std::string::npos)
        << index;
  }
  EXPECT_TRUE(text.ends_with("\r\nuser-interface vty 0 4\r\n user privilege level 0"));
  for (uint32_t index = 1; index <= kLineTtyCount; ++index) {
    LINE_GetLine(index)->szAutoCommand[0] = '\0';
    // The fixture's own terminal sits on this line, so it stays present.
    if (index != tty_.line()) LINE_GetLine(index)->ulPresent = 0;
  }
}

TEST_F(UserInterface, BuildsEachCommandsCanonicalFormOrRefusesItsValue) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; every
    // argument is written inside the call.
    uint32_t (*build)();
    uint32_t result;
    std::string text;
  };
  // The first argument of most builders asks for the undo form when it is 1, but the redirect and
  // auto-answer builders take an enable flag, where 0 gives undo. A password given as cipher text
  // is kept when it is a full cipher; the 10-character one is enciphered as if it were clear text,
  // and the 17-character one is refused.
  const Case cases[] = {
      {"shell", [] { return LINE_BuildShellCmd(0); }, 0, "\r\n shell "},
      {"undo shell", [] { return LINE_BuildShellCmd(1); }, 0, "\r\n undo shell "},
      {"auth", [] { return LINE_BuildAuthModeCmd(1); }, 0, "\r\n authentication-mode password "},
      {"auth 3", [] { return LINE_BuildAuthModeCmd(3); }, 1, ""},
      {"auto-execute", [] { return LINE_BuildAutoExecuteCmd(0, "display users"); }, 0,
       "\r\n auto-execute command display users"},
      {"undo auto-execute", [] { return LINE_BuildAutoExecuteCmd(1, ""); }, 0,
       "\r\n undo auto-execute command "},
      {"auto-execute 257", [] { return LINE_BuildAutoExecuteCmd(0, std::string(257, 'x')); }, 1,
       ""},
      {"idle", [] { return LINE_BuildIdleTimeoutCmd(0, 35791, 59); }, 0,
       "\r\n idle-timeout 35791 59"},
      {"idle 35792", [] { return LINE_BuildIdleTimeoutCmd(0, 35792, 0); }, 1, ""},
      {"speed", [] { return LINE_BuildSpeedCmd(0, 115200); }, 0, "\r\n speed 115200"},
      {"speed 2400", [] { return LINE_BuildSpeedCmd(0, 2400); }, 1, ""},
      {"undo speed", [] { return LINE_BuildSpeedCmd(1, 9600); }, 0, "\r\n undo speed"},
      {"stopbits", [] { return LINE_BuildStopbitsCmd(0, kLineStopTwo); }, 0, "\r\n stopbit 2"},
      {"stopbits 213", [] { return LINE_BuildStopbitsCmd(0, 213); }, 1, ""},
      {"parity", [] { return LINE_BuildParityCmd(0, kLineParityEven); }, 0, "\r\n parity even"},
      {"undo flow", [] { return LINE_BuildFlowControlCmd(1, kLineFlowHardware); }, 0,
       "\r\n undo flow-control"},
      {"databits", [] { return LINE_BuildDatabitsCmd(0, kLineDataSeven); }, 0, "\r\n databits 7"},
      {"history 257", [] { return LINE_BuildHistorySizeCmd(0, 257); }, 1, ""},
      {"privilege", [] { return LINE_BuildPrivilegeCmd(0, 3); }, 0, "\r\n user privilege level 3"},
      {"screen", [] { return LINE_BuildScreenLengthCmd(0, 512); }, 0, "\r\n screen-length 512"},
      {"lockable", [] { return LINE_BuildLockableCmd(1); }, 0, "\r\n undo lockable"},
      {"protocol", [] { return LINE_BuildProtocolCmd(2); }, 0, "\r\n protocol inbound ssh"},
      {"protocol 3", [] { return LINE_BuildProtocolCmd(3); }, 1, ""},
      {"redirect", [] { return LINE_BuildRedirectCmd(0); }, 0, "\r\n undo redirect "},
      {"modem", [] { return LINE_BuildModemCmd(0, 1); }, 0, "\r\n modem call-in"},
      {"undo modem both", [] { return LINE_BuildModemCmd(1, 3); }, 0, "\r\n undo modem both"},
      {"modem 2", [] { return LINE_BuildModemCmd(0, 2); }, 1, ""},
      {"undo modem 0", [] { return LINE_BuildModemCmd(1, 0); }, 0, "\r\n undo modem "},
      {"auto-answer", [] { return LINE_BuildAutoAnswerCmd(0); }, 0, "\r\n undo modem auto-answer"},
      {"modem timer", [] { return LINE_BuildModemTimerCmd(30); }, 0, "\r\n modem timer answer 30"},
      {"modem timer -1", [] { return LINE_BuildModemTimerCmd(-1); }, 1, ""},
      {"acl", [] { return LINE_BuildAclCmd(0, 1, 2001); }, 0, "\r\n acl 2001 inbound"},
      {"undo acl", [] { return LINE_BuildAclCmd(1, 2, 2001); }, 0, "\r\n undo acl outbound"},
      {"undo password", [] { return LINE_BuildPasswordCmd(1, kLinePasswordUnset, ""); }, 0,
       "\r\n undo set authentication password"},
      {"simple password", [] { return LINE_BuildPasswordCmd(0, kLinePasswordSimple, "abc"); }, 0,
       "\r\n set authentication password cipher " + LINE_CipherOf("abc")},
      {"simple 17",
       [] { return LINE_BuildPasswordCmd(0, kLinePasswordSimple, "a234567890123456x"); }, 1, ""},
      {"simple blank", [] { return LINE_BuildPasswordCmd(0, kLinePasswordSimple, "a b"); }, 1, ""},
      {"cipher short", [] { return LINE_BuildPasswordCmd(0, kLinePasswordCipher, "0123456789"); },
       0, "\r\n set authentication password cipher " + LINE_CipherOf("0123456789")},
      {"cipher 17",
       [] { return LINE_BuildPasswordCmd(0, kLinePasswordCipher, "a234567890123456x"); }, 1, ""},
      {"cipher", [] { return LINE_BuildPasswordCmd(0, kLinePasswordCipher, LINE_CipherOf("abc")); },
       0, "\r\n set authentication password cipher " + LINE_CipherOf("abc")},
  };
  for (const Case& c : cases) {
    // Old text put in first shows that a build replaces what was pending rather than adding to it,
    // and that a refused value leaves the text empty instead of stale.
    LINE_PendingCmd() = "left over";
    EXPECT_EQ(c.build(), c.result) << c.name;
    EXPECT_EQ(LINE_PendingCmd(), c.text) << c.name;
  }
}

TEST_F(UserInterface, ShowsTheLinesInTheCurrentConfiguration) {
  std::vector<char> buffer(kCfgTextLimit, '\0');
  // The text starts at length 0 with the buffer's full size as its limit; the length after the
  // build marks how much of the buffer to read.
  CfmText text{buffer.data(), 0, kCfgTextLimit};
  ASSERT_EQ(CFM_BuildCfgText(text), 0U);
  const std::string shown(buffer.data(), text.length);
  // The "#" right after the tail shows that the section ends with the VTY lines. A search is used
  // because the configuration can hold other sections around it.
  EXPECT_NE(shown.find(std::string(kDefaultTail) + "\r\n#"), std::string::npos) << shown;
}

}  // namespace
}  // namespace yrn::test
