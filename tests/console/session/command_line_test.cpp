// The command line's table of typed lines run through a session on a recording TTY line, as a
// person types them: the records each line sends, the caret and report of a failure under the
// typed line, the prompt of the view the line leads into, the help listing that "?" shows and the
// line that TAB completes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "console/cli/command_line.h"
#include "console/cli/device_settings.h"
#include "console/cli/views.h"
#include "console/terminal/cli_states.h"
#include "console/typed_lines/typed_line_table.h"
#include "session_fixture.h"

namespace yrn::test {
namespace {

class SessionCommandLine : public SessionTest {
 protected:
  SessionCommandLine() {
    install_test_module();
    LINE_GetLine(1)->ulPrivilege = 3;  // the module's commands are at level 2
    open(line);
  }

  // The view instance in which the session stands, read while it waits for a key.
  std::string view() const {
    const CliTermState* state = EXEC_GetCliState(line.line());
    return state == nullptr || state->view == nullptr ? std::string() : state->view->name;
  }

  // Types the keys, then a comment whose refusal shows that the session has finished with them,
  // and gives what the keys brought to the screen, up to the comment's echo.
  std::string settle(std::string_view keys) {
    static std::atomic<int> marks{0};
    const std::string mark = "#mark" + std::to_string(++marks);
    const size_t before = line.screen().size();
    line.type(keys);
    line.type(mark + "\r");
    EXPECT_TRUE(eventually([&] {
      const std::string screen = line.screen();
      const size_t at = screen.find(mark, before);
      return at != std::string::npos && screen.find("position.", at) != std::string::npos &&
             (screen.ends_with(">") || screen.ends_with("]"));
    })) << line.screen();
    const std::string screen = line.screen();
    return screen.substr(before, screen.find(mark, before) - before);
  }

  // The prompt that the screen ends with.
  std::string prompt() const {
    const std::string screen = line.screen();
    const size_t start = screen.rfind('\n');
    return start == std::string::npos ? screen : screen.substr(start + 1);
  }

  // Moves the session into the view with the commands that lead there.
  void stand_in(const std::string& wanted) {
    if (view() == wanted) return;
    if (view() != "monitor") settle("return\r");
    if (wanted != "monitor") settle("system-view\r");
    if (wanted == kChildView) settle("tmod enter\r");
    if (wanted == "hidecmd") settle("_hidecmd\r");
    ASSERT_EQ(view(), wanted);
  }

  Records records() {
    Records records;
    for (TestModule* module : {&direct, &queued}) {
      for (PlaneExchange& exchange : module->taken()) {
        EXPECT_EQ(exchange.terminal, line.line());
        records.insert(records.end(), exchange.records.begin(), exchange.records.end());
      }
    }
    return records;
  }

  // The caret's column under the typed line, counted after the prompt, and whether the report
  // follows it; nothing when no caret was shown.
  static std::optional<size_t> caret_column(const std::string& shown, const std::string& prompt,
                                            uint32_t result) {
    const size_t caret = shown.find('^');
    if (caret == std::string::npos) return std::nullopt;
    const size_t start = shown.rfind("\r\n", caret);
    EXPECT_NE(start, std::string::npos) << shown;
    const std::string blanks = shown.substr(start + 2, caret - start - 2);
    EXPECT_EQ(blanks.find_first_not_of(' '), std::string::npos) << shown;
    EXPECT_GE(blanks.size(), prompt.size()) << shown;
    EXPECT_NE(shown.find(kCliMatchMessages[result].english, caret), std::string::npos) << shown;
    return blanks.size() - prompt.size();
  }

  RecordingLine line{1};
  TestModule direct{kDirect, ModuleMode::kDirect};
  TestModule queued{kQueued, ModuleMode::kQueue};
};

// The prompt of each view the table leads into, with the system name as it now stands.
std::string prompt_of(const std::string& view) {
  const std::string name = CLI_GetSysname();
  if (view == "monitor") return "<" + name + ">";
  if (view == "system") return "[" + name + "]";
  return "[" + name + "-" + view + "]";
}

// The editor inserts only the bytes 32 to 126: a TAB completes, a byte of 128 or more is dropped.
bool typed_as_it_stands(std::string_view line) {
  return std::ranges::all_of(line, [](char c) { return c >= ' ' && c <= '~'; });
}

TEST_F(SessionCommandLine, EachLineOfTheTableGivesItsRecordsCaretsAndPrompts) {
  size_t typed = 0;
  for (const LineRow& row : line_rows()) {
    if (!typed_as_it_stands(row.line)) continue;
    stand_in(row.view);
    SCOPED_TRACE(std::string(row.view) + ": " + row.line);
    const std::string before = prompt();
    records();
    const std::string shown = settle(std::string(row.line) + "\r");
    EXPECT_EQ(records(), row.records);
    const std::optional<size_t> column =
        caret_column(shown, before, row.failure.value_or(kGradeUnrecognized));
    if (row.failure.has_value()) {
      EXPECT_EQ(column, row.column) << shown;
    } else {
      EXPECT_FALSE(column.has_value()) << shown;
    }
    const std::string after = row.view_after == nullptr ? row.view : row.view_after;
    EXPECT_EQ(view(), after);
    EXPECT_TRUE(shown.ends_with("\r\n" + prompt_of(after))) << shown;
    ++typed;
  }
  EXPECT_EQ(typed, line_rows().size() - 3) << "two rows hold a TAB, one a byte of 128 or more";
}

TEST_F(SessionCommandLine, QuestionMarkListsTheTablesHelpItemsAndSendsNothing) {
  for (const HelpRow& row : help_rows()) {
    stand_in(row.view);
    SCOPED_TRACE(row.line);
    const std::string before = prompt();
    // Ctrl-X clears the line that the listing gives back.
    const std::string shown = settle(std::string(row.line) + "\x18");
    // The items as whole words in order, one a line or, for a begun word, in a row.
    size_t at = shown.find('?');
    for (const std::string& item : row.help.items) {
      do {
        at = shown.find(" " + item, at == std::string::npos ? at : at + 1);
      } while (at != std::string::npos && at + item.size() + 1 < shown.size() &&
               std::string_view(" \r").find(shown[at + item.size() + 1]) == std::string::npos);
      ASSERT_NE(at, std::string::npos) << item << " in order\n" << shown;
    }
    // The listing gives the line back, without its "?", under a new prompt.
    const std::string given_back =
        before + std::string(row.line).substr(0, std::strlen(row.line) - 1);
    const size_t back = shown.find("\n" + given_back);
    ASSERT_NE(back, std::string::npos) << shown;
    // And nothing else: an item with its description a line, two blanks in, and one that has
    // none in a row, three blanks in; a description goes on further in.
    if (!row.help.items.empty()) {
      std::istringstream listing(shown.substr(shown.find('?'), back - shown.find('?')));
      size_t count = 0;
      for (std::string part; std::getline(listing, part);) {
        const size_t indent = part.find_first_not_of(' ');
        if (indent == 2) ++count;
        if (indent != 3) continue;
        std::istringstream words(part);
        for (std::string word; words >> word;) ++count;
      }
      EXPECT_EQ(count, row.help.items.size()) << shown;
    }
    const bool reported = row.help.result <= kGradeAmbiguous && row.help.result != kGradeIncomplete;
    EXPECT_EQ(caret_column(shown, before, row.help.result).has_value(), reported) << shown;
    EXPECT_TRUE(records().empty());
  }
}

// "all" of "_list antitypes all" has no help row: once the hidden commands are shown, "?" offers
// it with no text, and the session goes on.
TEST_F(SessionCommandLine, QuestionMarkOffersAnElementWithoutAHelpRowWithNoText) {
  stand_in("hidecmd");
  settle("_debugging cmdline visible-commands\r");
  const std::string shown = settle("_list antitypes ?\x18");
  settle("undo _debugging cmdline visible-commands\r");
  const size_t at = shown.find("\n  all");
  ASSERT_NE(at, std::string::npos) << shown;
  const size_t end = shown.find("\r\n", at + 1);
  ASSERT_NE(end, std::string::npos) << shown;
  const std::string after_keyword = shown.substr(at + 6, end - at - 6);
  EXPECT_EQ(after_keyword.find_first_not_of(' '), std::string::npos) << shown;
  EXPECT_EQ(view(), "hidecmd");
}

// Every element that the console installs names a help row inside its table, or none.
TEST_F(SessionCommandLine, EveryInstalledElementsHelpRowLiesInsideItsTable) {
  size_t elements = 0;
  size_t with_rows = 0;
  CLI_VectorForEach<const CmdTemplet>(*command_line().view_types, [&](const CmdTemplet* type) {
    CLI_VectorForEach<const CmdElement>(*type->nodes, [&](const CmdElement* node) {
      if (!node->is_element() || node->descriptor == nullptr) return;
      ++elements;
      const CmdWordDesc& desc = *node->descriptor;
      if (desc.help_table == nullptr) return;
      ++with_rows;
      EXPECT_LT(desc.help_index, desc.help_rows)
          << type->name << ": " << desc.text << " names row " << desc.help_index;
    });
  });
  EXPECT_GT(with_rows, 100U);
  EXPECT_GT(elements, with_rows);  // "all" and the "<cr>" ends have none
}

TEST_F(SessionCommandLine, TabCompletesTheTablesLinesOnTheScreen) {
  for (const TabRow& row : tab_rows()) {
    stand_in(row.view);
    SCOPED_TRACE(row.typed);
    const size_t before = line.screen().size();
    line.type(row.typed);
    EXPECT_TRUE(eventually([&] {
      const std::string screen = line.screen();
      return screen.size() > before && screen.ends_with(row.completed);
    })) << line.screen();
    settle("\x18");
  }
  EXPECT_TRUE(records().empty());
}

}  // namespace
}  // namespace yrn::test
