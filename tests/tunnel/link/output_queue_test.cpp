#include <gtest/gtest.h>

#include "os/memory/level.h"
#include "support/library/os_fixture.h"
#include "tunnel/link/output_buffer.h"

namespace yrn {
namespace {

// Capitals are placed at the front, small letters at the back, and '.' takes the head. A digit
// takes a run of that many bytes off the queue, which the dots then take first.
std::string play(std::string_view script) {
  OutputQueue queue;
  OutputRun run;
  std::string taken;
  for (const char step : script) {
    if (step == '.') {
      const OutputIOBufPtr head = run.empty() ? queue.pop() : run.pop();
      taken += head ? text_of(head->data()) : "-";
    } else if (isdigit(step)) {
      queue.take(run, step - '0');
    } else {
      queue.push(copy_into_output_buffer(bytes_at(&step, 1),
                                         isupper(step) ? Placement::kFront : Placement::kBack));
    }
  }
  return taken;
}

TEST(OutputQueue, FrontBuffersOvertakeDataButNotEachOther) {
  test::start_os();
  const auto blocks = pool_blocks_in_use();
  EXPECT_EQ(play("abXcY......"), "XYabc-");
  EXPECT_EQ(play("XaY.Z..."), "XYZa");
  EXPECT_EQ(play("X.aY..b."), "XYab");
  EXPECT_EQ(play("aX.Y.bcZ"), "XY");
  EXPECT_EQ(pool_blocks_in_use(), blocks);
}

TEST(OutputQueue, WhatIsTakenInARunKeepsItsOrderAndIsOvertakenByNothing) {
  test::start_os();
  const auto blocks = pool_blocks_in_use();
  EXPECT_EQ(play("abXc2Y....."), "XaYbc");
  EXPECT_EQ(play("Xab9YcZ......."), "XabYZc-");
  EXPECT_EQ(play("ab0Xc...."), "aXbc");
  EXPECT_EQ(play("abc1.2Y.Z..d."), "abcYZ");
  EXPECT_EQ(play("aX2b0Y......"), "XabY--");
  EXPECT_EQ(pool_blocks_in_use(), blocks);
}

}  // namespace
}  // namespace yrn
