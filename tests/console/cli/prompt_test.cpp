// Prompts by view kind, the per-line flags, and a terminal's records leaving with it.

#include "console/cli/prompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli_fixture.h"
#include "console/cli/device_settings.h"
#include "os/memory/allocate.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

// Points one CliTermState at different views and compares the prompt that CLI_BuildPrompt writes
// into a local buffer, then uses the same state for the flag reset and for dropping a terminal's
// access records. CLI_CmdInit runs in the constructor, so the views that the tests look up by name
// exist before a test body starts.
class Prompt : public CommandLineTest {
 protected:
  Prompt() { EXPECT_EQ(CLI_CmdInit(), kCliOk); }

  std::string prompt_in(const char* instance) {
    state.view = CLI_FindCmdMode(instance);
    char prompt[kCliPromptSize];
    const size_t length = CLI_BuildPrompt(state, prompt);
    // The returned length leaves out the terminating zero.
    EXPECT_EQ(length, std::strlen(prompt));
    return prompt;
  }

  CliTermState state{};
};

uint32_t own_prompt(char* prompt) {
  std::strcpy(prompt, "\r\nmine>");
  return 1;
}

TEST_F(Prompt, ShowsTheSystemNameAndTheViewByKind) {
  EXPECT_EQ(prompt_in("monitor"), "\r\n<Brennix>");
  EXPECT_EQ(prompt_in("system"), "\r\n[Brennix]");
  EXPECT_EQ(prompt_in("vrrpgroup"), "\r\n[Brennix-vrrpgroup]");
  CLI_CreateCmdMode("cli_8f", "global", kCliNone);
  EXPECT_EQ(prompt_in("system"), "\r\n[Brennix]");

  // The longest names fit.
  std::memset(cli_device_settings().sysname, 's', kSysnameMax);
  // The fill covers indexes 0 to kSysnameMax - 1, so sysname must have room for kSysnameMax + 1
  // characters.
  cli_device_settings().sysname[kSysnameMax] = '\0';
  const std::string long_view(kViewNameMax, 'v');
  CLI_CreateCmdMode("ethernet", long_view, 0x40);
  EXPECT_EQ(prompt_in(long_view.c_str()),
            "\r\n[" + std::string(kSysnameMax, 's') + "-" + long_view + "]");

  // In this mode the part after the dash comes from state.view_name; the view still decides the
  // bracket form.
  state.prompt_name_mode = kPromptGivenName;
  std::strcpy(state.view_name, "named");
  EXPECT_EQ(prompt_in("vrrpgroup"), "\r\n[" + std::string(kSysnameMax, 's') + "-named]");
}

TEST_F(Prompt, IsEmptyInAnotherTopViewAndTheViewsOwnWhereItHasOne) {
  ASSERT_EQ(CLI_CreateCmdTemplet("bare", nullptr, kViewTop), kCliOk);
  CLI_CreateCmdMode("bare", "bare", kCliNone);
  EXPECT_EQ(prompt_in("bare"), "");
  ASSERT_EQ(CLI_CreateCmdTemplet("own", own_prompt, kViewTop), kCliOk);
  CLI_CreateCmdMode("own", "own", kCliNone);
  EXPECT_EQ(prompt_in("own"), "\r\nmine>");
  state.view = nullptr;
  char prompt[kCliPromptSize];
  EXPECT_EQ(CLI_BuildPrompt(state, prompt), 0U);
}

TEST_F(Prompt, ResetsTheOneShotFlags) {
  state.prompt_enable = 0;
  state.error_report_enable = 0;
  state.complete_blank = 0;
  state.parser_cache_hit = 1;
  CLI_ResetTermFlags(state);
  EXPECT_EQ(state.prompt_enable, 1U);
  EXPECT_EQ(state.error_report_enable, 1U);
  EXPECT_EQ(state.complete_blank, 1U);
  EXPECT_EQ(state.parser_cache_hit, 0U);
}

TEST_F(Prompt, DropsTheRecordsOfATerminalThatGoes) {
  // Declared first, so it is destroyed last, after both removals have had to give back the blocks
  // of all three records.
  const ExpectNoPoolLeak no_leak;
  const auto add = [](const char* instance, uint32_t terminal) {
    auto* record =
        static_cast<UserAccessInfor*>(VOS_Malloc_X(kCliMemAccessInfo, sizeof(UserAccessInfor)));
    *record = UserAccessInfor{.terminal = terminal};
    // The vector takes the pointer itself, so from here the removal has to free the record.
    CLI_VectorSet(*CLI_FindCmdMode(instance)->access, record);
  };
  add("system", 2);
  add("vrrpgroup", 2);
  add("system", 3);
  state.terminal = 2;
  EXPECT_EQ(CLI_RemoveTermAccessInfo(&state), 0U);
  EXPECT_EQ(CLI_GetUserAccessInfor("system", 2), nullptr);
  EXPECT_EQ(CLI_GetUserAccessInfor("vrrpgroup", 2), nullptr);
  EXPECT_NE(CLI_GetUserAccessInfor("system", 3), nullptr);
  // Without this second removal the record of terminal 3 would still be in the pool when no_leak
  // ends.
  state.terminal = 3;
  EXPECT_EQ(CLI_RemoveTermAccessInfo(&state), 0U);
  // A null state is answered with 1, not with the 0 of a removal.
  EXPECT_EQ(CLI_RemoveTermAccessInfo(nullptr), 1U);
}

}  // namespace
}  // namespace yrn::test
