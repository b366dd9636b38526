// The Chinese help texts of the user-interface commands leave in GBK that converts back to their
// sources.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cli/gbk_round_trip.h"
#include "console/user_interface/commands.h"

namespace yrn::test {
namespace {

TEST(UserInterfaceTexts, EveryChineseHelpTextLeavesInGbkThatConvertsBackToItsSource) {
  std::vector<std::string> sources;
  for (const CliMessageRow& row : line_cmd_help()) {
    ASSERT_NE(row.chinese, nullptr) << row.row;
    sources.emplace_back(row.chinese);
  }
  EXPECT_EQ(sources.size(), kLineCmdHelpRows);
  EXPECT_EQ(through_iconv(sources), sources);
}

}  // namespace
}  // namespace yrn::test
