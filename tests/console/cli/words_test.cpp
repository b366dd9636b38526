// Splitting lines into words, with quotes and columns, and trimming in place.

#include "console/cli/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

using Words = std::vector<std::string>;

class Splitting : public testing::Test {
 protected:
  Splitting() { start_os(); }

  static Words words_of(std::string_view line) {
    CliVector* words = CLI_SplitLine(line);
    Words texts;
    if (words == nullptr) return texts;
    CLI_VectorForEach<char>(*words, [&](const char* word) { texts.emplace_back(word); });
    CLI_FreeWordVec(words);
    return texts;
  }
};

TEST_F(Splitting, KeepsAQuotedTextWholeOnlyBeforeASpaceOrTheEnd) {
  const ExpectNoPoolLeak no_leak;
  struct Case {
    const char* line;
    Words words;
  };
  const Case cases[] = {
      {"display  ip\r\n", {"display", "ip"}},
      {"word \"a b\" last", {"word", "\"a b\"", "last"}},
      {"say \"a b\"", {"say", "\"a b\""}},
      {"\"a b\"c", {"\"a", "b\"c"}},
      {"\"a b\"\tx", {"\"a", "b\"", "x"}},
      {"\"open b", {"\"open", "b"}},
      {"ab\"c d", {"ab\"c", "d"}},
      {"\t\xB0\xA1 x", {"\xB0\xA1", "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(words_of(c.line), c.words) << c.line;
  EXPECT_EQ(CLI_SplitLine(" \t\r\n "), nullptr);
  EXPECT_EQ(CLI_SplitLine(""), nullptr);
}

TEST_F(Splitting, GivesTheColumnsOfEachWord) {
  const ExpectNoPoolLeak no_leak;
  CliVector* words = CLI_SplitLineWithPos("  sysname \"my box\" x");
  ASSERT_NE(words, nullptr);
  ASSERT_EQ(words->used, 3U);
  struct Expected {
    const char* text;
    uint32_t start, end;
  };
  const Expected expected[] = {{"sysname", 2, 9}, {"\"my box\"", 10, 18}, {"x", 19, 20}};
  for (size_t i = 0; i < 3; ++i) {
    const auto& word = *CLI_VectorSlot<CliWordPos>(*words, i);
    EXPECT_STREQ(word.text, expected[i].text);
    EXPECT_EQ(word.start, expected[i].start);
    EXPECT_EQ(word.end, expected[i].end);
  }
  CLI_FreeWordPosVec(words);
}

TEST_F(Splitting, FreesWhatItMadeWhenMemoryRunsOut) {
  for (uint32_t successes = 0;; ++successes) {
    const ExpectNoPoolLeak no_leak;
    const FailingAllocations failing(successes, 1);
    CliVector* words = CLI_SplitLineWithPos("one two three four five");
    if (failing.refused() == 0) {
      ASSERT_NE(words, nullptr);
      EXPECT_EQ(words->used, 5U);
      CLI_FreeWordPosVec(words);
      break;
    }
    EXPECT_EQ(words, nullptr);
  }
}

TEST_F(Splitting, TrimsAndCutsInPlace) {
  char line[] = "  first second  ";
  EXPECT_STREQ(CLI_KeepFirstWord(line), "first");
  EXPECT_EQ(line[sizeof line - 2], '\0');
  char blanks[] = " \t ";
  EXPECT_EQ(CLI_KeepFirstWord(blanks), blanks);
  EXPECT_STREQ(blanks, " \t ");
  EXPECT_EQ(CLI_Trim(blanks), nullptr);

  char padded[] = "\t name \r\n";
  char* trimmed = CLI_Trim(padded);
  ASSERT_NE(trimmed, nullptr);
  EXPECT_STREQ(trimmed, "name");
  EXPECT_EQ(trimmed, padded + 2);
  char empty[] = "";
  EXPECT_EQ(CLI_TrimRight(empty), nullptr);
  EXPECT_EQ(CLI_SkipBlanks(empty), nullptr);
}

}  // namespace
}  // namespace yrn::test
