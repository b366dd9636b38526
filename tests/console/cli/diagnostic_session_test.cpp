// "display diagnostic-information" typed on a session: the run takes the terminal through the
// display commands and brings it back to the view and prompt in which the command was typed.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../session/session_fixture.h"
#include "console/cli/term_state.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/lines.h"
#include "console/user_interface/config_text.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

// A session at level 3 on a recording TTY line.
class DiagnosticSession : public SessionTest {
 protected:
  DiagnosticSession() {
    LINE_GetLine(tty_.line())->ulPrivilege = 3;
    tty_.watch([this](std::string_view bytes) {
      if (saving_during_run_.load() &&
          bytes.find("===display clock===") != std::string_view::npos) {
        save_from_another_task();
      }
    });
    open(tty_);
    tty_.take_new();
  }

  // The view and prompt name of the line's terminal.
  std::string where() const {
    const CliTermState* state = EXEC_GetCliState(tty_.line());
    if (state == nullptr || state->view == nullptr) return "none";
    return std::string(state->view->name) + " " + state->view_name;
  }

  // The line's text in the configuration, as a save in another task builds it while the line's
  // session is inside the run.
  void save_from_another_task() {
    std::string text;
    std::thread([this, &text] { LINE_BuildLineConfig(LINE_GetLine(tty_.line()), text); }).join();
    const std::lock_guard lock(mutex_);
    saved_.push_back(text);
  }
  std::vector<std::string> saved() const {
    const std::lock_guard lock(mutex_);
    return saved_;
  }

  RecordingLine tty_{1};
  std::atomic<bool> saving_during_run_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> saved_;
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

// The run turns paging off on its own line; a save meanwhile still writes the length configured.
TEST_F(DiagnosticSession, ASaveDuringTheRunWritesTheConfiguredScreenLength) {
  run(tty_, "system-view\r", kSystemPrompt);
  run(tty_, "user-interface tty 1\r", "[Brennix-ui-tty1]");
  run(tty_, "screen-length 30\r", "[Brennix-ui-tty1]");
  saving_during_run_ = true;
  tty_.type("display diagnostic-information\r");
  ASSERT_TRUE(eventually([this] { return !saved().empty(); })) << tty_.screen();
  ASSERT_TRUE(eventually([this] { return tty_.screen().ends_with("[Brennix-ui-tty1]"); }));
  saving_during_run_ = false;
  for (const std::string& text : saved()) {
    EXPECT_NE(text.find("\r\n screen-length 30"), std::string::npos) << text;
    EXPECT_EQ(text.find("screen-length 0"), std::string::npos) << text;
  }
  std::string after;
  LINE_BuildLineConfig(LINE_GetLine(tty_.line()), after);
  EXPECT_NE(after.find("\r\n screen-length 30"), std::string::npos) << after;
}

}  // namespace
}  // namespace yrn::test
