// What the environment's start leaves of the command line.

#include <gtest/gtest.h>
#include <yrn/environment.h>

namespace yrn::test {

void expect_start_up_view_tree();

namespace {

TEST(StartUp, BuildsTheViewTreeBeforeTheServiceTasks) {
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  expect_start_up_view_tree();
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

}  // namespace
}  // namespace yrn::test
