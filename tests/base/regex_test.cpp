/*
 * Pins down the project's regular expression dialect: which patterns match, which are refused, and
 * how a compiled expression is searched from an offset. The fixture puts the process into a
 * multibyte locale and another regex syntax before each test and looks at both afterwards, so a
 * call that leaves its own settings behind fails the test it ran in.
 */
#include "base/regex.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace yrn {
namespace {

using namespace std::string_literals;

// The host program has a multibyte locale and a regex syntax of its own, and must keep both.
class Regex : public testing::Test {
 protected:
  // Both settings are chosen to differ from what the dialect needs: it matches byte by byte and
  // has its own syntax.
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    re_set_syntax(RE_SYNTAX_POSIX_BASIC);
  }
  void TearDown() override {
    EXPECT_EQ(re_syntax_options, RE_SYNTAX_POSIX_BASIC);
    // MB_CUR_MAX is 1 in a single-byte locale, so a larger value shows that the multibyte one is
    // back.
    EXPECT_GT(MB_CUR_MAX, 1U);
  }
};

TEST_F(Regex, SpeaksItsDialect) {
  struct Case {
    std::string pattern;
    std::vector<std::string> matching;
    std::vector<std::string> other;
  };
  // Special characters turn literal where they cannot act: ^ and $ inside a pattern, a leading *
  // or +, and braces that form no valid interval. Back references count opening parentheses, so in
  // ((a)\2\1) the \1 refers to a group still open and is read as the digit 1. An underscore stands
  // for a blank, comma, parenthesis, brace or either end of the text: _100_ finds 100 in "(100)"
  // but not in "2100".
  const Case cases[] = {
      {"", {"", "x"}, {}},
      {"^a.c$", {"abc", "a\nc", "x\nabc\ny"}, {"xabc", "a\0c"s}},
      {"a^b$c", {"a^b$c"}, {"abc"}},
      {"^(ab|c)+d?$", {"abcab", "cd"}, {"d", "abdd"}},
      {"*a|(+b)", {"*a", "+b"}, {"a", "b"}},
      {R"(a\+\(\|\{2})", {"a+(|{2}"}, {"aa"}},
      {"a)", {"a)"}, {"a"}},
      // Intervals.
      {"^a{2}b{1,}c{2,3}$", {"aabcc", "aabbccc"}, {"abcc", "aacc", "aabcccc"}},
      {"a{3,2}", {"a{3,2}"}, {"aaa"}},
      {"a{,2}", {"a{,2}"}, {"a"}},
      {"a{40000}|b{x|c{", {"a{40000}", "b{x", "c{"}, {"abc"}},
      {"{2}", {"{2}"}, {"22"}},
      // Back references and escapes.
      {R"((ab)\1)", {"abab"}, {"ab1"}},
      {R"(((a)\2\1))", {"aa1"}, {"aaa"}},
      {R"(\s\S\d)", {"sSd"}, {" xd"}},
      {R"(\<\w+\W\bx\B)", {"a1 xy"}, {"a1 x", "- xy"}},
      {R"(\`a\')", {"a"}, {"b\na", "a\nb"}},
      // Lists.
      {"[^a-c]", {"d", "\n"}, {"abc"}},
      {R"(^[]{(\]-]+$)", {"]{(-"}, {"\\"}},
      {"[[:alpha:]]", {":]", "[]"}, {"z", "a"}},
      {"[[.a.]]|[[=b=]]", {".]", "=]"}, {"a", "b"}},
      // Bytes, whatever they would be in UTF-8.
      {"^..$", {"\xC3\xA9", "\xB0\xA1"}, {"\xC3\xA9x"}},
      {"[\xB0-\xF7]\xA1+", {"x\xB0\xA1"}, {"\xAF\xA1"}},
      {R"(\w)", {"_"}, {"\xC3\xA9"}},
      // Underscores.
      {"a_b", {"a,b", "a b", "a(b", "a)b", "a{b", "a}b"}, {"ab", "axb", "a_b"}},
      {"_100_", {"100", " 100,", "(100)", "1\n100"}, {"1000", "2100"}},
      {"____1", {"1"}, {"21"}},
      {R"(\_x_)", {"_x_"}, {"_x "}},
      {R"(a_b\_c)", {"", "z"}, {}},  // the quoted '(' leaves a bare "|$|"
      {std::string(241, 'a') + "_", {std::string(241, 'a')}, {}},
      {std::string(300, 'a'), {std::string(300, 'a')}, {std::string(299, 'a')}},
  };
  // 0 means a match and 1 none; -1, for a bad pattern, fails in both loops.
  for (const Case& row : cases) {
    for (const std::string& text : row.matching) {
      EXPECT_EQ(VOS_RegexMatch(row.pattern, text), 0) << row.pattern << " on " << text;
    }
    for (const std::string& text : row.other) {
      EXPECT_EQ(VOS_RegexMatch(row.pattern, text), 1) << row.pattern << " on " << text;
    }
  }
}

TEST_F(Regex, RefusesBadPatterns) {
  // Open groups and lists, a backward range, a trailing backslash and a reference to a missing
  // group. The last two sit just past a limit: four underscores in a row and 241 letters before
  // one are still accepted above.
  for (const std::string& pattern : {"(a"s, "[a"s, "[a\\"s, "[z-a]"s, "a\\"s, "(a)\\2"s, "_____1"s,
                                     std::string(242, 'a') + "_"}) {
    EXPECT_EQ(VOS_RegexMatch(pattern, "a"), -1) << pattern;
  }
}

TEST_F(Regex, ACompiledExpressionIsSearchedWithinBounds) {
  VOS_REGEX_S regex;
  ASSERT_EQ(VOS_RegexCompile("b+c", regex), 0);
  const std::string_view text = "abbcxbc";
  // The result is the offset where the match starts: bbc at 1, and from offset 3 the bc at 5.
  // Cutting the text to six characters removes that last c, so nothing is found.
  EXPECT_EQ(VOS_RegexExec(regex, text), 1);
  EXPECT_EQ(VOS_RegexExec(regex, text, 3), 5);
  EXPECT_EQ(VOS_RegexExec(regex, text.substr(0, 6), 3), kRegexNotFound);

  ASSERT_EQ(VOS_RegexCompile("$", regex), 0);
  // The end of the text is still a valid start, where $ matches; one past it and a negative start
  // find nothing.
  EXPECT_EQ(VOS_RegexExec(regex, text, 7), 7);
  EXPECT_EQ(VOS_RegexExec(regex, text, 8), kRegexNotFound);
  EXPECT_EQ(VOS_RegexExec(regex, text, -1), kRegexNotFound);

  // A failed compilation must leave the object fit to be passed on: searching with it reports a
  // failure, which differs from finding nothing.
  EXPECT_EQ(VOS_RegexCompile("(", regex), -1);
  EXPECT_EQ(VOS_RegexExec(regex, text), kRegexFailed);
}

}  // namespace
}  // namespace yrn
