// The hand-over of a port line's pending configuration to the configuration-file task, with and
// without that task.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../terminal/placed_line.h"
#include "console/config_file/sections.h"
#include "console/user_interface/pending_config.h"
#include "console/user_interface/ranges.h"
#include "os/memory/allocate.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"
#include "ui_fixture.h"

namespace yrn::test {
namespace {

TEST_F(UserInterface, PostsThePendingConfigurationAndDropsItOnce) {
  Line& tty5 = *LINE_GetLine(5);
  ASSERT_EQ(LINE_AppendPending(&tty5, "\r\n undo shell "), 0U);
  {
    const LineCfgLock lock;
    EXPECT_EQ(LINE_RecoverConfig(&tty5), 0U);
    EXPECT_EQ(tty5.pszPending, nullptr);
    EXPECT_EQ(tty5.ulPendingSize, 0U);
  }
  EXPECT_EQ(LINE_RecoverConfig(LINE_GetLine(kLineFirstVty)), 1U);
  // The line is still without its port when the replay comes: the setting is its pending text
  // again, for the next insertion.
  const auto pending = [&tty5] {
    const LineCfgLock lock;
    return std::string(tty5.pszPending != nullptr ? tty5.pszPending : "");
  };
  ASSERT_TRUE(eventually([&] { return !pending().empty(); }));
  EXPECT_TRUE(eventually([] { return CFM_IsSectionReplaying(kLineRecoverSection) == 0; }));
  EXPECT_EQ(pending(), "\r\n undo shell ");
}

TEST(Recovery, KeepsThePendingConfigurationWhenNoTaskTakesIt) {
  start_os();
  PlacedLine placed(5, 24);
  Line& tty5 = *placed.record();
  tty5.ulLineType = kLineTty;
  ASSERT_EQ(LINE_AppendPending(&tty5, "\r\n speed 19200"), 0U);
  EXPECT_EQ(LINE_RecoverConfig(&tty5), 1U);
  ASSERT_NE(tty5.pszPending, nullptr);
  EXPECT_STREQ(tty5.pszPending, "\r\n speed 19200");
  VOS_Free_X(tty5.pszPending);
}

}  // namespace
}  // namespace yrn::test
