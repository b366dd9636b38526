/*
 * Runs VOS_sscanf over tables of input and format, and checks the number of items it reports
 * together with what it stored. Destinations are filled with a marker first, so a write that
 * should not have happened shows up too.
 */
#include "base/scan.h"

#include <gtest/gtest.h>

namespace yrn {
namespace {

TEST(Scan, ReadsNumbers) {
  // A row that gives no second value thereby demands that the second variable was not written.
  constexpr int32_t kUntouched = 77;
  // The count leaves out %n and skipped fields. It is -1 when the input ends before the first
  // conversion, but 0 when something unfit is there, such as a lone minus. %x takes the 0x prefix
  // only without a sign: "-0x1F" stops after "-0", so %n stores 2. In "12345", %2d takes 12, %*1d
  // skips 3 and %u reads 45.
  const struct {
    const char* input;
    const char* format;
    int32_t items;
    int32_t first;
    int32_t second = kUntouched;
  } cases[] = {
      {"10.300", "%d.%d", 2, 10, 300},
      {" \t-12xyz", "%ld%n", 1, -12, 5},
      {"0x1F 017", "%i %i", 2, 31, 15},
      {"0x1F", "%x", 1, 31},
      {"-0x1F", "%x%n", 1, 0, 2},
      {"0xg", "%x%n", 1, 0, 1},
      {"178", "%o%d", 2, 15, 8},
      {"12345", "%2d%*1d%u", 2, 12, 45},
      {"-99999999999", "%d", 1, INT32_MIN},
      {"5%6", "%d%%%d", 2, 5, 6},
      {"12 ab", "%d %f", 1, 12},
      {"1,2", "%d.%d", 1, 1},
      {"1", "%d %d", 1, 1},
      {"1 2", "%d %", 1, 1},
      {"abc", "%d", 0, kUntouched},
      {"-", "%d", 0, kUntouched},
      {"  ", "%d", -1, kUntouched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " as " + c.format);
    int32_t first = kUntouched;
    int32_t second = kUntouched;
    EXPECT_EQ(VOS_sscanf(c.input, c.format, &first, &second), c.items);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
  // %hu stores 16 bits: 65537 becomes 1, and the neighbouring 9 must survive.
  uint16_t halves[2] = {0, 9};
  EXPECT_EQ(VOS_sscanf("65537", "%hu", halves), 1);
  EXPECT_EQ(halves[0], 1);
  EXPECT_EQ(halves[1], 9);
}

TEST(Scan, ReadsTexts) {
  // %c neither skips blanks nor adds a terminator, so the markers follow " b". In a list a leading
  // ] is literal, a backward range such as z-a means its three characters, and a list left open
  // runs to the end of the format.
  const struct {
    const char* input;
    const char* format;
    const char* text;
  } cases[] = {
      {"  one two", "%s", "one"},
      {"abcdef", "%2s", "ab"},
      {" b", "%5c", " b####"},
      {"cab-", "%[a-c]", "cab"},
      {"]a]b", "%[]a]", "]a]"},
      {"a-b", "%[a-]", "a-"},
      {"z-ab", "%[z-a]", "z-a"},
      {"k=v;w", "%*[^=]=%[^;]", "v"},
      {"\xE0\xE1x", "%[\xE0-\xEF", "\xE0\xE1"},
  };
  for (const auto& c : cases) {
    char text[] = "######";
    EXPECT_EQ(VOS_sscanf(c.input, c.format, text), 1) << c.format;
    EXPECT_STREQ(text, c.text) << c.format;
  }
  // Nothing matches, so nothing is stored and the null destination is not touched.
  EXPECT_EQ(VOS_sscanf("x", "%[a-c]", nullptr), 0);
}

}  // namespace
}  // namespace yrn
