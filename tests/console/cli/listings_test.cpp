// The listing of what the command trees cost: nodes and commands of each view type, and the
// totals, on the debug sink.

#include <gtest/gtest.h>

#include <string>

#include "../terminal/debug_sink.h"
#include "cli_fixture.h"
#include "console/cli/builtin_commands.h"
#include "console/cli/templates.h"
#include "console/terminal/lines.h"

namespace yrn::test {
namespace {

class CostMemory : public CommandLineTest {};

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
  EXPECT_EQ(CLI_CountCmdAntitypes(two), 2U);
  EXPECT_EQ(CLI_CountCmdAntitypes(none), 0U);

  const uint32_t two_nodes = CLI_VectorCount(*two.nodes);
  const uint32_t none_nodes = CLI_VectorCount(*none.nodes);
  const std::string rule(60, '_');
  const std::string expected =
      "\r\n" + rule + "\r\n" + std::to_string(two.index) +
      ". two command templet:\r\n    Total of command elements is " + std::to_string(two_nodes) +
      ".\r\n    Total of command antitypes is 2.\r\n" + std::to_string(none.index) +
      ". none command templet:\r\n    Total of command elements is " + std::to_string(none_nodes) +
      ".\r\n    Total of command antitypes is 0.\r\n" + rule +
      "\r\n Total of command elements is " + std::to_string(two_nodes + none_nodes) +
      ".\r\n Total of command antitypes is 2.\r\n Total of costs memory is " +
      std::to_string((two_nodes + none_nodes) * 52 + descriptor_count() * 108) + " Bytes.";
  const DebugSinkRecorder sink;
  EXPECT_EQ(CLI_ShowCostMemory(nullptr, kCfgFileTerminal), 1U);
  std::string shown;
  for (const std::string& text : sink.taken()) shown += text;
  EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace yrn::test
