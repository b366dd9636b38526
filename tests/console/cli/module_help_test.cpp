// Help after a module word of "display debugging", asked on the words alone: the module's check
// and the items that may follow must come from the words helped on, not from whatever the
// terminal's input line last held.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cli/help.h"
#include "console/cli/input_line.h"
#include "console/cli/views.h"
#include "console/cli/words.h"
#include "log/debug_switches.h"
#include "log/interface_selection.h"
#include "support/library/recording_terminal.h"

namespace yrn::test {
namespace {

void no_switch() {}
void no_display(std::string&, uint32_t, uint32_t, uintptr_t&, uint32_t) {}

struct Asked {
  uint32_t result;
  uint32_t error_index;
  std::vector<std::string> keywords;
};

// Helps on the words (a partial last word when `partial` is given) in the terminal's view, with
// `line` standing in its input line; the line is left as it was.
Asked ask(RecordingTerminal& terminal, const std::string& line, const std::string& words_text,
          const char* partial = nullptr) {
  Asked asked{};
  terminal.run([&] {
    CliTermState& state = terminal.state();
    CLI_SetInputLine(state.terminal, line);
    CliVector* words = CLI_SplitLine(words_text);
    ASSERT_NE(words, nullptr);
    CliVector* help = nullptr;
    asked.error_index = kCliNone;
    const uint32_t view_type = state.view->view_type;
    asked.result =
        partial == nullptr
            ? CLI_HelpNextWords(*words, view_type, &help, state, asked.error_index)
            : CLI_HelpPartialWord(*words, view_type, partial, &help, state, asked.error_index);
    EXPECT_EQ(std::string(state.input_line), line);
    CLI_FreeWordVec(words);
    if (help == nullptr) return;
    CLI_SortHelpList(*help);
    CLI_VectorForEach<CmdHelpItem>(
        *help, [&](const CmdHelpItem* item) { asked.keywords.emplace_back(item->keyword); });
    CLI_FreeHelpList(help);
  });
  return asked;
}

TEST(ModuleWordHelp, OffersWhatMayFollowAModuleWhateverTheInputLineHolds) {
  RecordingTerminal terminal;
  IF_SELECT_TYPE_S selection{};
  ASSERT_EQ(IF_InitSelectType(&selection), 0U);
  ASSERT_EQ(IC_RegDebugSwitch(0x3920000, "SOCKET", &selection, no_switch, no_switch, no_display),
            0U);
  ASSERT_EQ(IC_RegDebugSwitch(0x3930000, "PLAIN", nullptr, no_switch, no_switch, no_display), 0U);
  using Words = std::vector<std::string>;
  // The typed form, and the same words while the line holds another command or nothing.
  for (const std::string line :
       {"display debugging socket ?", "display debugging", "", "interface loopback1"}) {
    SCOPED_TRACE(line);
    const Asked next = ask(terminal, line, "display debugging socket");
    EXPECT_EQ(next.result, 15U);
    EXPECT_EQ(next.keywords, (Words{"interface", "<cr>"}));
    // The module's items, whichever beginning of "interface" is asked.
    const Asked partial = ask(terminal, line, "display debugging socket", "i");
    EXPECT_EQ(partial.keywords, (Words{"interface", "<cr>"}));
    EXPECT_NE(partial.result, 2U);
    // A module without interface debugging is followed by the end of the line alone.
    const Asked plain = ask(terminal, line, "display debugging plain");
    EXPECT_EQ(plain.result, 15U);
    EXPECT_EQ(plain.keywords, Words{"<cr>"});
  }
  // A word that names no module is still refused at its place.
  const Asked unknown = ask(terminal, "", "display debugging nosuch");
  EXPECT_EQ(unknown.result, 2U);
  EXPECT_EQ(unknown.error_index, 2U);
}

}  // namespace
}  // namespace yrn::test
