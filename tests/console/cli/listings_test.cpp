// The listing of what the command trees cost: nodes and commands of each view type, and the
// totals, on the debug sink.

#include <gtest/gtest.h>

#include <string>

#include "cli_fixture.h"
#include "console/cli/builtin_commands.h"
#include "console/cli/templates.h"
#include "console/terminal/lines.h"
#include "support/library/debug_sink.h"

namespace yrn::test {
namespace {

class CostMemory : public CommandLineTest {};

// Compares the whole listing for a view type with the two commands "show clock" and "show version"
// and for one with none. The node counts are read from the trees, so the test does not depend on
// how many nodes a command takes.
TEST_F(CostMemory, CountsTheNodesAndCommandsOfEachViewTypeAndTheirMemory) {
  ASSERT_EQ(CLI_CreateCmdTemplet("two", nullptr, kViewTop), kCliOk);
  ASSERT_EQ(CLI_CreateCmdTemplet("none", nullptr, kViewTop), kCliOk);
  ASSERT_EQ(define("show"), kCliOk);
  ASSERT_EQ(define("clock"), kCliOk);
  ASSERT_EQ(define("version"), kCliOk);
  ASSERT_EQ(CLI_InstallCmd("two", " $1 $2 ", 1, *elements, nullptr, nullptr, 0, 0), kCliOk);
  ASSERT_EQ(CLI_InstallCmd("two", " $1 $3 ", 1, *elements, nullptr, nullptr, 0, 0), kCliOk);
  const CmdTemplet& two = *CLI_FindCmdTemplet("two");
  const CmdTemplet& none = *CLI_FindCmdTemplet("none");
  // Counted before the recorder below exists, so nothing these calls print gets into the compared
  // text.
  EXPECT_EQ(CLI_CountCmdAntitypes(kCfgFileTerminal, two), 2U);
  EXPECT_EQ(CLI_CountCmdAntitypes(kCfgFileTerminal, none), 0U);

  const uint32_t two_nodes = CLI_VectorCount(*two.nodes);
  const uint32_t none_nodes = CLI_VectorCount(*none.nodes);
  const std::string rule(60, '_');
  // The sections follow the order in which the types were created. "Uncompiled error!" stands
  // between the two counts of "none", which still reports 0 commands. The memory is 52 for each
  // node plus 108 for each descriptor: 5 nodes and 3 descriptors would give 260 + 324 = 584 Bytes.
  const std::string expected =
      "\r\n" + rule + "\r\n" + std::to_string(two.index) +
      ". two command templet:\r\n    Total of command elements is " + std::to_string(two_nodes) +
      ".\r\n    Total of command antitypes is 2.\r\n" + std::to_string(none.index) +
      ". none command templet:\r\n    Total of command elements is " + std::to_string(none_nodes) +
      ".\r\nUncompiled error! \r\n\r\n    Total of command antitypes is 0.\r\n" + rule +
      "\r\n Total of command elements is " + std::to_string(two_nodes + none_nodes) +
      ".\r\n Total of command antitypes is 2.\r\n Total of costs memory is " +
      std::to_string((two_nodes + none_nodes) * 52 + descriptor_count() * 108) + " Bytes.";
  const DebugSinkRecorder sink;
  EXPECT_EQ(CLI_ShowCostMemory(nullptr, kCfgFileTerminal), 1U);
  std::string shown;
  for (const std::string& text : sink.taken()) shown += text;
  EXPECT_EQ(shown, expected);
}

// Without a session neither the listed commands nor the question between two view types reach
// the terminal, and the unanswered question goes on; the view type without commands ends the
// listing before the third.
TEST_F(CostMemory, TheListingOfEveryViewTypeGoesOnUnansweredAndEndsAtOneWithoutCommands) {
  // The order of creation matters: "none" has to lie between the two types with commands. "after"
  // gets a command of its own, so its missing header shows that the listing stopped and not that
  // there was nothing to list.
  ASSERT_EQ(CLI_CreateCmdTemplet("two", nullptr, kViewTop), kCliOk);
  ASSERT_EQ(CLI_CreateCmdTemplet("none", nullptr, kViewTop), kCliOk);
  ASSERT_EQ(CLI_CreateCmdTemplet("after", nullptr, kViewTop), kCliOk);
  ASSERT_EQ(define("show"), kCliOk);
  ASSERT_EQ(define("clock"), kCliOk);
  ASSERT_EQ(CLI_InstallCmd("two", " $1 $2 ", 1, *elements, nullptr, nullptr, 0, 0), kCliOk);
  ASSERT_EQ(CLI_InstallCmd("after", " $1 $2 ", 1, *elements, nullptr, nullptr, 0, 0), kCliOk);

  const DebugSinkRecorder sink;
  EXPECT_EQ(CLI_ShowAllAntitypes(nullptr, kCfgFileTerminal), 1U);
  std::string shown;
  for (const std::string& text : sink.taken()) shown += text;
  // The headers do reach the sink, unlike the commands, so their positions prove which types were
  // visited and in which order.
  const size_t first = shown.find("\r\ntwo include these command antitypes:\r\n");
  const size_t second =
      shown.find("\r\nnone include these command antitypes:\r\n\r\nUncompiled error! \r\n");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(shown.find("after include"), std::string::npos);
  EXPECT_EQ(shown.find("show clock"), std::string::npos);
}

}  // namespace
}  // namespace yrn::test
