#include "host/held_wakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace yrn {
namespace {

void count(const void* counter) { ++*static_cast<int*>(const_cast<void*>(counter)); }

TEST(HeldWakes, EachIsGivenOnceHoweverManyThereAre) {
  std::array<int, 20> woken{};
  hold_wakes();
  for (int& counter : woken) give_wake({count, &counter});
  EXPECT_EQ(woken[0], 0);
  release_wakes();
  EXPECT_EQ(std::ranges::count(woken, 1), std::ssize(woken));

  give_wake({count, &woken[0]});
  EXPECT_EQ(woken[0], 2);
  hold_wakes();
  release_wakes();
  EXPECT_EQ(woken[0], 2);
}

}  // namespace
}  // namespace yrn
