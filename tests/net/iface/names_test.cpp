#include "net/iface/names.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/library/os_fixture.h"

namespace yrn {
namespace {

struct Split {
  std::string_view name;
  std::string_view word;  // empty: refused
  std::string_view numbers;
};

TEST(InterfaceNames, SplitOffTheTypeWordBeforeTheTrailingNumbers) {
  test::start_os();
  constexpr Split kCases[] = {
      {"Virtual-Template12", "Virtual-Template", "12"},
      {"E1 0/0", "E1 ", "0/0"},
      {"E10/0", "E", "10/0"},
      {"Serial0/0:1.2", "Serial", "0/0:1.2"},
      {"Ethernet", "Ethernet", ""},
      {"0/0", "", "0/0"},
      {"", "", ""},
  };
  for (const Split& split : kCases) {
    std::array<char, 48> word{};
    word.fill('x');
    uint32_t length = 99;
    std::string_view name = split.name;
    const uint32_t result = IF_GetIfTypeWord(name, word, 47, length);
    EXPECT_EQ(result, split.word.empty() ? 1U : 0U) << split.name;
    EXPECT_EQ(std::string_view(word.data()), split.word) << split.name;
    EXPECT_EQ(length, split.word.size()) << split.name;
    EXPECT_EQ(name, split.word.empty() ? split.name : split.numbers) << split.name;
  }
}

TEST(InterfaceNames, RefuseATypeWordAboveTheMaximumWithoutWritingPastIt) {
  test::start_os();
  std::array<char, 9> word{};
  uint32_t length = 7;
  std::string_view name = "Ethernet0/1";
  EXPECT_EQ(IF_GetIfTypeWord(name, std::span(word).first(8), 7, length), 1U);
  EXPECT_EQ(length, 0U);
  EXPECT_EQ(name, "Ethernet0/1");
  EXPECT_EQ(word[1], '\0');
  EXPECT_EQ(IF_GetIfTypeWord(name, word, 8, length), 0U);
  EXPECT_STREQ(word.data(), "Ethernet");
}

struct Order {
  std::string_view a;
  std::string_view b;
  uint32_t a_first;
};

TEST(InterfaceNames, OrderByTypeWordThenNumberByNumber) {
  test::start_os();
  constexpr Order kCases[] = {
      {"Ethernet0/2", "Ethernet0/10", 1},
      {"Ethernet0/10", "Ethernet0/2", 0},
      {"Ethernet0/1", "Ethernet0/1", 0},
      {"Serial0/0.1", "Serial0/0:1", 1},
      {"Serial0/0:1", "Serial0/0/1", 1},
      {"Serial0/0.1", "Serial0/0/1", 1},
      {"Serial0/0/1", "Serial0/0:1", 0},
      {"GigabitEthernet0/0", "Serial0/0", 1},
      {"Serial0/0", "Atm0", 0},
      {"Atm0", "Ethernet0/1", 1},
      {"Ethernet0/1", "ethernet0/1", 1},  // by byte value
      {"Ethernet0", "Ethernet0/1", 1},
      {"Ethernet0/1", "Ethernet0", 0},
      {"Ethernet0/", "Ethernet0/0", 1},
      {"E1 0/1", "E1 0/0", 0},
      {"system", "user-interface", 1},
      {"user-interface", "user-interface", 0},
      // Compared unsigned: a number above 2^31 is no negative one.
      {"Ethernet1", "Ethernet2147483648", 1},
      {"Ethernet2147483648", "Ethernet1", 0},
  };
  for (const Order& order : kCases) {
    EXPECT_EQ(IF_CompareIfName(order.a, order.b), order.a_first) << order.a << " " << order.b;
  }
}

TEST(InterfaceNames, OrderNumbersTooLongForThirtyTwoBitsWithoutHanging) {
  test::start_os();
  const std::string longer = "Ethernet" + std::string(200, '9');
  EXPECT_EQ(IF_CompareIfName(longer, longer), 0U);
  EXPECT_EQ(IF_CompareIfName("Ethernet4294967295", "Ethernet42949672951"), 1U);
  EXPECT_EQ(IF_CompareIfName("Ethernet42949672951", "Ethernet4294967295"), 0U);
}

}  // namespace
}  // namespace yrn
