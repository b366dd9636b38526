// "display diagnostic-information" typed on a session: the run takes the terminal through the
// display commands and brings it back to the view and prompt in which the command was typed.

#include <gtest/gtest.h>

#include <string>

#include "../session/session_fixture.h"
#include "console/cli/term_state.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/lines.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

// A session at level 3 on a recording TTY line.
class DiagnosticSession : public SessionTest {
 protected:
  DiagnosticSession() {
    LINE_GetLine(tty_.line())->ulPrivilege = 3;
    open(tty_);
    tty_.take_new();
  }

  // The view and prompt name of the line's terminal.
  std::string where() const {
    const CliTermState* state = EXEC_GetCliState(tty_.line());
    if (state == nullptr || state->view == nullptr) return "none";
    return std::string(state->view->name) + " " + state->view_name;
  }

  RecordingLine tty_{1};
};

TEST_F(DiagnosticSession, ReturnsToTheViewAndPromptItWasTypedIn) {
  struct Row {
    const char* enter;  // typed before, empty for none
    std::string_view prompt;
    const char* where;
  };
  const Row rows[] = {
      {"", kUserPrompt, "monitor monitor"},
      {"system-view\r", kSystemPrompt, "system system"},
      {"user-interface tty 1\r", "[Brennix-ui-tty1]", "user-interface ui-tty1"},
  };
  Line* line = LINE_GetLine(tty_.line());
  ASSERT_NE(line, nullptr);
  const uint32_t screen_length = line->ulScreenLength;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    if (*row.enter != '\0') run(tty_, row.enter, row.prompt);
    ASSERT_EQ(where(), row.where);
    // The run reads what is typed meanwhile, so the test types nothing more: the run is over when
    // the prompt of its last command, which stands in "monitor", is followed by the prompt of the
    // view the command was typed in.
    const size_t start = tty_.screen().size();
    tty_.type("display diagnostic-information\r");
    ASSERT_TRUE(eventually([&] {
      const std::string screen = tty_.screen();
      const size_t last = screen.find("===display logbuffer===", start);
      if (last == std::string::npos) return false;
      const size_t inner = screen.find(kUserPrompt, last);
      return inner != std::string::npos && screen.ends_with(row.prompt) &&
             screen.size() >= inner + kUserPrompt.size() + row.prompt.size();
    })) << tty_.screen();
    const std::string shown = tty_.take_new();
    EXPECT_NE(shown.find("===display clock==="), std::string::npos) << shown;
    EXPECT_NE(shown.find("===display logbuffer==="), std::string::npos) << shown;
    EXPECT_EQ(shown.find("---- More ----"), std::string::npos) << "paging is off for the run";
    EXPECT_TRUE(shown.ends_with(row.prompt)) << shown;
    EXPECT_EQ(where(), row.where);
    EXPECT_EQ(line->ulScreenLength, screen_length);
    EXPECT_EQ(line->usBatchRun, 0U);
  }
}

}  // namespace
}  // namespace yrn::test
