// The diagnostic run, the template listing and the reboot commands as they are typed on the
// configuration file's terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/cli/reboot.h"
#include "console/cli/system_test_items.h"
#include "console/cli/templates.h"
#include "support/library/debug_sink.h"
#include "typed_terminal.h"

namespace yrn::test {
namespace {

// The rule takes its length from the whole banner string, which includes the line breaks at both
// ends, so it is four '=' longer than the middle line that is seen on the terminal. The result
// starts with "\r\n===", and the test below tells banners from other output by that prefix.
std::string banner_of(const std::string& command) {
  const std::string banner = "\r\n  ===============" + command + "===============\r\n";
  const std::string rule(banner.size(), '=');
  return "\r\n" + rule + banner + rule;
}

class DiagnosticRun : public TypedOnCfgTerminal {};

// The run starts in "system" so that the "monitor" expected at the end can only come from the run
// itself.
TEST_F(DiagnosticRun, RunsTheNineCommandsUnderTheirBannersAndEndsInMonitor) {
  enter("system");
  const DebugSinkRecorder sink;
  EXPECT_EQ(CLI_RunSysTestItem(kDisplayDiagId, kCfgFileTerminal), 0U);
  std::vector<std::string> banners;
  std::string clock_output;
  for (const std::string& text : sink.taken()) {
    // Texts that are not banners are kept only while exactly one banner has been seen, which makes
    // them the output of the first command, "display clock".
    if (text.starts_with("\r\n===")) {
      banners.push_back(text);
    } else if (banners.size() == 1) {
      clock_output += text;
    }
  }
  std::vector<std::string> expected;
  for (const char* command :
       {"display clock", "display version", "display current-configuration",
        "display saved-configuration", "display interface", "display controller",
        "display ip interface", "display ip statistics", "display logbuffer"}) {
    expected.push_back(banner_of(command));
  }
  EXPECT_EQ(banners, expected);
  EXPECT_NE(clock_output.find("UTC"), std::string::npos) << "display clock ran: " << clock_output;
  EXPECT_EQ(view(), "monitor");

  // An unknown item gives the same 0 as a known one, so only the empty sink shows that no command
  // ran. This works because taken() above has already emptied the recorder.
  EXPECT_EQ(CLI_RunSysTestItem(0xDD350099, kCfgFileTerminal), 0U);
  EXPECT_TRUE(sink.taken().empty()) << "an unknown item runs nothing";
}

// The listing of a view type of its own, in which the templates are installed.
class Listing : public CommandLineTest {
 protected:
  // Templates name these words by position, from 1: $1 is "display", $2 "ip", $3 "interface", $4
  // "brief", $5 the integer and $6 "undo". A word put in the middle would shift the numbers in the
  // templates below.
  Listing() {
    for (const char* word : {"display", "ip", "interface", "brief", "INTEGER<1-100>", "undo"}) {
      EXPECT_EQ(define(word, 0x1500100 + elements->used), kCliOk);
    }
    EXPECT_EQ(CLI_CreateCmdTemplet("listed", nullptr, kViewTop), kCliOk);
  }
  // A failed ASSERT leaves only this helper. The test goes on with the failure recorded, and the
  // template's text names the command.
  void install(const char* text) {
    ASSERT_EQ(CLI_InstallCmd("listed", text, 0, *elements, nullptr, nullptr, 0, 0), kCliOk) << text;
  }
};

TEST_F(Listing, ListsEachCommandWithItsCountAndStopsPrintingWithThePaging) {
  install(" $1 $2 ");
  install(" $1 $3 [ $4 ] ");
  install(" $6 $3 $5 ");
  install(" $1 $2 { $3 | $4 } $5 ");
  const std::vector<std::string> lines = {
      "\r\n display ip", "\r\n display ip { interface | brief } INTEGER<1-100>",
      "\r\n display interface [ brief ]", "\r\n undo interface INTEGER<1-100>"};
  const CmdTemplet* type = CLI_FindCmdTemplet("listed");
  ASSERT_NE(type, nullptr);
  std::vector<std::string> listed = CLI_CmdTemplateLines(*type);
  std::vector<std::string> sorted_expected = lines;
  // Both sides are sorted because this test checks which lines exist and not their order. "display
  // ip" must appear although it is also the start of a longer command.
  std::sort(listed.begin(), listed.end());
  std::sort(sorted_expected.begin(), sorted_expected.end());
  EXPECT_EQ(listed, sorted_expected);

  // A terminal without session ends the paging at the first line; the count goes on.
  const DebugSinkRecorder sink;
  uint32_t count = 0;
  EXPECT_EQ(CLI_ShowCmdTemplates("listed", kCfgFileTerminal, count, 1), kCliOk);
  EXPECT_EQ(count, 4U);
  EXPECT_EQ(sink.taken(),
            std::vector<std::string>{"\r\nlisted include these command antitypes:\r\n"});
  // The count is set back so that the second 4 comes from this call alone. With 0 as the last
  // argument even the heading is left out, but the commands are still counted.
  count = 0;
  EXPECT_EQ(CLI_ShowCmdTemplates("listed", kCfgFileTerminal, count, 0), kCliOk);
  EXPECT_EQ(count, 4U);
  EXPECT_TRUE(sink.taken().empty());

  EXPECT_EQ(CLI_ShowCmdTemplates("unlisted", kCfgFileTerminal, count, 1), kCliRefused);
}

// The view type exists here but holds no command. The call is refused, the caller's count keeps
// its 7, and the error is printed even though the last argument is 0.
TEST_F(Listing, ATreeWithoutCommandsIsAnError) {
  const DebugSinkRecorder sink;
  uint32_t count = 7;
  EXPECT_EQ(CLI_ShowCmdTemplates("listed", kCfgFileTerminal, count, 0), kCliRefused);
  EXPECT_EQ(count, 7U);
  EXPECT_EQ(sink.taken(), std::vector<std::string>{"\r\nUncompiled error! \r\n"});
}

// The lines are compared unsorted: "ip" comes before "interface", which is the order of installing
// and not that of the alphabet.
TEST_F(Listing, TwoCommandsSharingTheirFirstWordAreTwoLines) {
  install(" $1 $2 ");
  install(" $1 $3 ");
  const CmdTemplet* type = CLI_FindCmdTemplet("listed");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(CLI_CmdTemplateLines(*type),
            (std::vector<std::string>{"\r\n display ip", "\r\n display interface"}));
}

class TypedReboot : public TypedOnCfgTerminal {
 protected:
  TypedReboot() {
    EXPECT_EQ(CLI_RegScheduleRebootCmd(), kCliOk);
    EXPECT_EQ(CLI_RegDisplayRebootCmd(), kCliOk);
    EXPECT_EQ(CLI_RegRebootCmd(), kCliOk);
    // The peers outlive the fixture and the lambdas capture nothing, so they reach the collected
    // texts through the static written().
    reboot_peers().write = [](uint32_t /*terminal*/, std::string_view text) {
      written().emplace_back(text);
      return 0U;
    };
    // Each confirmation is answered with 'n', so a reboot that a test asks for is never put on the
    // schedule.
    reboot_peers().read_key = [](uint32_t /*terminal*/, std::span<char, 2> answer) {
      answer[0] = 'n';
      return 0U;
    };
    enter("monitor");
  }
  ~TypedReboot() override { reboot_peers() = default_reboot_peers(); }

  static std::vector<std::string>& written() {
    static std::vector<std::string> texts;
    return texts;
  }
};

TEST_F(TypedReboot, TheTypedCommandsReachTheirHandlersAndTheTimeIsChecked) {
  // A missing "shell" gives an empty list, so the searches below fail with a message instead of
  // following a null pointer.
  const std::vector<std::string> installed = [] {
    const CmdTemplet* shell = CLI_FindCmdTemplet("shell");
    return shell == nullptr ? std::vector<std::string>{} : CLI_CmdTemplateLines(*shell);
  }();
  for (const char* line :
       {"\r\n schedule reboot at STRING<1-256> [ YYYY/MM/DD ]",
        "\r\n schedule reboot delay STRING<1-256>", "\r\n undo schedule reboot"}) {
    EXPECT_NE(std::find(installed.begin(), installed.end(), line), installed.end())
        << line << testing::PrintToString(installed);
  }
  EXPECT_EQ(std::count_if(installed.begin(), installed.end(),
                          [](const std::string& line) { return line == "\r\n reboot"; }),
            0)
      << "the reboot command is never installed";

  // The list is static and outlives each fixture, so it is emptied before anything is counted.
  written().clear();
  type("schedule reboot at 25:00");  // refused by the time's check, so no message is sent
  type("schedule reboot delay 1:60");
  EXPECT_TRUE(written().empty());
  // A plain number is taken as minutes: 90 is shown as 1 hours and 30 minutes. The 'n' given to
  // the question leaves no schedule, which is why the undo below finds none.
  type("schedule reboot delay 90");
  ASSERT_EQ(written().size(), 1U);
  EXPECT_TRUE(written()[0].starts_with("\r\nReboot system at ")) << written()[0];
  EXPECT_TRUE(written()[0].ends_with("(in 1 hours and 30 minutes)\r\nconfirm?[Y/N]:"))
      << written()[0];
  type("undo schedule reboot");
  EXPECT_EQ(written().back(), "\r\n% No reboot is scheduled. ");
  const DebugSinkRecorder sink;
  type("display schedule reboot");
  EXPECT_TRUE(sink.taken().empty());
  EXPECT_EQ(CLI_GetRebootSchedule().mode, kRebootNone);
}

}  // namespace
}  // namespace yrn::test
