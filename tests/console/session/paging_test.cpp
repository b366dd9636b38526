// Paging with the More prompt and the output filters, judged by GNU grep and sed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal/paging.h"
#include "hosted_session.h"
#include "support/library/recording_line.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

// Displays numbered or configuration-like rows on a recorded terminal line and compares what
// reached the screen with an expected list. Where a display stops at the More prompt, a second
// thread plays the user: it waits for the prompt and types the keys, while the main thread runs
// the display inside a hosted session. That thread is joined before the results are compared. The
// filter comparison turns paging off instead, and runs the same pattern over the same rows through
// the display and through a shell command.
constexpr uint32_t kLine = 1;

// The line table, made before the test's line.
struct LineTable {
  LineTable() {
    start_os();
    EXPECT_EQ(LINE_Init(), 0U);
  }
};

class PagingTest : public testing::Test {
 protected:
  // The numbers of the "line N" rows that reached the screen, in order.
  static std::vector<int> numbers_shown(const std::string& screen) {
    std::vector<int> numbers;
    const std::regex row("line ([0-9]+)\r\n");
    // The row is searched for anywhere in the text rather than matched as a whole line, so the
    // More prompts and whatever the screen holds between rows are skipped.
    for (auto it = std::sregex_iterator(screen.begin(), screen.end(), row);
         it != std::sregex_iterator(); ++it) {
      numbers.push_back(std::stoi((*it)[1]));
    }
    return numbers;
  }

  // Both ends are included: range(50, 72) gives 23 numbers. A last below first gives an empty
  // list.
  static std::vector<int> range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
  }

  // Members are built in the order they are declared, so the table must stay above the line, or
  // the line would be made before LINE_Init has run.
  LineTable table;
  RecordingLine line{kLine};
};

TEST_F(PagingTest, EnterShowsOneMoreLineAndSpaceAPageOfTwentyThree) {
  int stopped_at = 0;
  std::thread keys([&] {
    ASSERT_TRUE(line.wait_for("---- More ----"));
    EXPECT_EQ(numbers_shown(line.screen()), range(1, 23));
    line.type("\r");
    ASSERT_TRUE(line.wait_for("---- More ----"));
    line.type(" ");
    ASSERT_TRUE(line.wait_for("---- More ----"));
    line.type("q");
  });
  run_as_session(kLine, [&] {
    // Both variables live outside the loop, so that the 100 calls continue one display instead of
    // each starting its own.
    uint32_t lines = 0;
    uint32_t screen_length = kExecNewDisplay;
    for (int n = 1; n <= 100 && stopped_at == 0; ++n) {
      const std::string text = "line " + std::to_string(n) + "\r\n";
      if (EXEC_OutStringMore(kLine, text, lines, screen_length) != kExecGoOn) stopped_at = n;
    }
  });
  keys.join();
  // The prompts come after row 23, after row 24 (Enter adds one) and after row 47 (Space adds 23).
  // The call that shows row 47 is also the one that gets the q, so that row is on the screen
  // although its call does not return kExecGoOn.
  EXPECT_EQ(stopped_at, 47);
  EXPECT_EQ(numbers_shown(line.screen()), range(1, 47));
}

TEST_F(PagingTest, TheMoreKeysFilterTheRestOfTheDisplay) {
  std::string text;
  for (int n = 1; n <= 100; ++n) text += "line " + std::to_string(n) + "\r\n";
  struct Case {
    const char* keys;  // typed at the second More prompt, after Enter at the first
    std::vector<int> expected_after;
    bool another_page;  // the display stops at a third More prompt
  };
  // Rows 1 to 24 are out when the keys are typed, so each filter sees rows 25 to 100. "+7" keeps
  // the 17 rows with a 7, too few for another prompt; "-[0-8]" drops every row holding such a
  // digit, which leaves 99; "/50" starts at row 50 and fills a page of 23, up to 72.
  const std::vector<Case> cases = {
      {"+7\r", {27, 37, 47, 57, 67, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 87, 97}, false},
      {"-[0-8]\r", {99}, false},
      {"/50\r", range(50, 72), true},
      {" ", range(25, 47), true},
  };
  for (const Case& one : cases) {
    // The screen keeps the output of earlier cases, so the rows of this case are read from this
    // offset on.
    const size_t before = line.screen().size();
    line.take_new();
    std::thread keys([&] {
      ASSERT_TRUE(line.wait_for("---- More ----"));
      line.type("\r");
      ASSERT_TRUE(line.wait_for("---- More ----"));
      line.type(one.keys);
      // With no third prompt to come, waiting for one would only fail, so the thread ends here.
      if (!one.another_page) return;
      ASSERT_TRUE(line.wait_for("---- More ----"));
      line.type("q");
    });
    uint32_t result = kExecGoOn;
    run_as_session(kLine, [&] {
      uint32_t screen_length = kExecNewDisplay;
      // The filter state is made afresh for each case, so a filter typed at one case's prompt does
      // not carry over to the next.
      uint32_t filter_kind = kExecFilterNone;
      uint32_t more_kind = kExecFilterNone;
      std::array<char, kExecMoreTextSize> more_text{};
      result = EXEC_FilterOutput(kLine, text, screen_length, "", filter_kind, more_text, more_kind);
    });
    keys.join();
    std::vector<int> expected = range(1, 24);
    expected.insert(expected.end(), one.expected_after.begin(), one.expected_after.end());
    EXPECT_EQ(numbers_shown(line.screen().substr(before)), expected) << one.keys;
    EXPECT_EQ(result, one.another_page ? kExecStop : kExecGoOn);
  }
}

// The lines that a GNU tool prints for the given text file.
std::vector<std::string> tool_lines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  std::string all;
  std::array<char, 4096> buffer{};
  while (const size_t got = fread(buffer.data(), 1, buffer.size(), pipe))
    all.append(buffer.data(), got);
  // The exit status is dropped on purpose of the comparison: grep also exits with 1 when no line
  // matches, as with "zzz", and an empty list is then the right answer.
  pclose(pipe);
  size_t at = 0;
  while (at < all.size()) {
    const size_t end = all.find('\n', at);
    // When the last line has no newline, end is npos and the count is huge; substr cuts it at the
    // end of the text.
    lines.push_back(all.substr(at, end - at));
    at = end == std::string::npos ? all.size() : end + 1;
  }
  return lines;
}

std::vector<std::string> screen_lines(const std::string& screen) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < screen.size()) {
    const size_t end = screen.find("\r\n", at);
    // Text after the last line end is not a finished row and is left out.
    if (end == std::string::npos) break;
    lines.push_back(screen.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST_F(PagingTest, FiltersShowTheLinesThatGrepAndSedShow) {
  // No thread types keys in this test, so the display must run through without a More prompt.
  LINE_GetLine(kLine)->ulScreenLength = 0;
  const std::vector<std::string> rows = {"interface Ethernet0/0",
                                         " ip address 10.1.1.1 255.255.255.0",
                                         "#",
                                         "sysname Brennix",
                                         "user-interface vty 0 4",
                                         " authentication-mode password",
                                         "abcabc",
                                         "xyz 42",
                                         "ospf 1",
                                         " area 0.0.0.0",
                                         "  network 10.0.0.0 0.255.255.255",
                                         "return",
                                         "ab",
                                         "b4",
                                         "deny ip any",
                                         "permit tcp 80",
                                         "vlan 10",
                                         "end"};
  std::string text;
  for (const std::string& row : rows) text += row + "\r\n";
  const TempDir scratch;  // of this run alone: whole runs go side by side
  const std::string file = scratch / "filter_rows.txt";
  {
    // The inner block closes the stream, which flushes the rows to disk before a tool reads them.
    std::ofstream out(file);
    // The file gets bare newlines, unlike the display's text: a carriage return before the newline
    // would keep patterns such as "0$" from matching in grep.
    for (const std::string& row : rows) out << row << "\n";
  }
  // Each pattern is pasted between single quotes, and for sed between slashes, so a new one must
  // contain neither character. As an example, "4$|^v" includes "user-interface vty 0 4", "b4" and
  // "vlan 10".
  const std::vector<std::string> patterns = {
      "a",     "^ ",     "0$",  "[0-9]+\\.[0-9]+", "(ab)+", "x|y", "^[a-z]+$",
      "o{2}",  "net.*0", "^#$", "[^a-z ]",         "ip",    "^u",  "e(n|r)d?",
      "4$|^v", "zzz",    "t+c", "b[0-9]"};
  struct Kind {
    uint32_t filter;
    std::string before;  // the command up to the pattern
    std::string after;   // from the pattern to the file
  };
  // With -n, sed prints just the range from the first match to the last line: "^u" gives the 14
  // rows from "user-interface vty 0 4" to "end". The single quotes also keep the shell from
  // expanding $p.
  const std::vector<Kind> kinds = {{kExecFilterInclude, "grep -E '", "' "},
                                   {kExecFilterExclude, "grep -vE '", "' "},
                                   {kExecFilterBegin, "sed -E -n '/", "/,$p' "}};
  for (const std::string& pattern : patterns) {
    for (const Kind& kind : kinds) {
      const std::string command = kind.before + pattern + kind.after + file;
      // Discards earlier output, so that the take_new after the run returns the rows of this
      // pattern and kind alone.
      line.take_new();
      run_as_session(kLine, [&] {
        uint32_t screen_length = kExecNewDisplay;
        uint32_t filter_kind = kind.filter;
        uint32_t more_kind = kExecFilterNone;
        std::array<char, kExecMoreTextSize> more_text{};
        EXPECT_EQ(EXEC_FilterOutput(kLine, text, screen_length, pattern, filter_kind, more_text,
                                    more_kind),
                  kExecGoOn);
      });
      EXPECT_EQ(screen_lines(line.take_new()), tool_lines(command)) << command;
    }
  }
}

TEST_F(PagingTest, ABadPatternIsReportedAndStopsTheDisplay) {
  run_as_session(kLine, [&] {
    uint32_t screen_length = kExecNewDisplay;
    uint32_t filter_kind = kExecFilterInclude;
    uint32_t more_kind = kExecFilterNone;
    std::array<char, kExecMoreTextSize> more_text{};
    // The group in "(" is never closed, so the pattern is refused and the display stops even
    // though there is a row to show.
    EXPECT_EQ(
        EXEC_FilterOutput(kLine, "a\r\n", screen_length, "(", filter_kind, more_text, more_kind),
        kExecStop);
    // A single row of 1100 characters stops the display as well, here with the filter set back to
    // none.
    const std::string long_line(1100, 'x');
    filter_kind = kExecFilterNone;
    EXPECT_EQ(EXEC_FilterOutput(kLine, long_line + "\r\n", screen_length, "", filter_kind,
                                more_text, more_kind),
              kExecStop);
  });
  EXPECT_THAT(line.screen(), testing::HasSubstr("% Error: match string"));
}

}  // namespace
}  // namespace yrn::test
