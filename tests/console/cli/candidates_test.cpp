// The matcher's candidates: their start and expansion along the trees, the TEXT fallback, the
// command maps, the owning module and the replay's dispatch decision.

#include "console/cli/candidates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "console/cli/tree_walk.h"
#include "console/config_file/sections.h"
#include "os/memory/level.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

using Names = std::vector<std::string>;

class Candidates : public CommandLineTest {
 protected:
  Candidates() {
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    for (const char* word : {"display", "ip", "version", "brief", "interface", "controller",
                             "channel-set", "return", "TEXT"}) {
      EXPECT_EQ(define(word, 0x1500100 + elements->used), kCliOk);
    }
    install("system", "$1 $2");
    install("system", "$1 $3");
    install("cli_8f", "$1 $4");
    system = CLI_FindCmdTemplet("system")->index;
  }

  void install(const char* view_type, const char* text) const {
    ASSERT_EQ(CLI_InstallCmd(view_type, text, 0, *elements, nullptr, nullptr, 0, 0), kCliOk);
  }

  static Names names(const CliVector& candidates) {
    Names texts;
    CLI_VectorForEach<CmdCandidate>(candidates, [&](const CmdCandidate* candidate) {
      std::string text;
      CLI_VectorForEach<CmdElement>(*candidate->path, [&](const CmdElement* element) {
        text += std::string(text.empty() ? "" : " ") + element->descriptor->text;
      });
      texts.push_back(text + "@" + CLI_GetCmdTemplet(candidate->view_type)->name);
    });
    return texts;
  }

  uint32_t system = 0;
};

TEST_F(Candidates, FollowTheTreesOfTheirOwnViewTypeToTheEnd) {
  const ExpectNoPoolLeak no_leak;
  CliVector* candidates = CLI_StartCandidates(system);
  ASSERT_NE(candidates, nullptr);
  EXPECT_EQ(names(*candidates), (Names{"display@system", "display@cli_8f"}));
  ASSERT_EQ(CLI_ExpandCandidates(candidates, system), 0U);
  EXPECT_EQ(names(*candidates),
            (Names{"display ip@system", "display version@system", "display brief@cli_8f"}));
  ASSERT_EQ(CLI_ExpandCandidates(candidates, system), 0U);
  EXPECT_EQ(names(*candidates), (Names{"display ip <cr>@system", "display version <cr>@system",
                                       "display brief <cr>@cli_8f"}));
  CLI_VectorForEach<CmdCandidate>(*candidates, [](const CmdCandidate* candidate) {
    EXPECT_EQ(CLI_CandidateComplete(*candidate), 1U);
  });
  const auto* last = CLI_VectorSlot<CmdCandidate>(*candidates, 1);
  EXPECT_EQ(CLI_VectorSlot<CmdElement>(*last->path, 2)->oid, 1U);
  EXPECT_EQ(last->slot, 1U);

  EXPECT_EQ(CLI_ExpandCandidates(candidates, system), 1U);
  EXPECT_EQ(names(*candidates).size(), 3U);
  CLI_FreeCandidates(candidates);
  EXPECT_EQ(candidates, nullptr);
}

TEST_F(Candidates, StayAsTheyWereWhenMemoryRunsOut) {
  CliVector* candidates = CLI_StartCandidates(system);
  ASSERT_NE(candidates, nullptr);
  ASSERT_EQ(CLI_ExpandCandidates(candidates, system), 0U);
  const Names before = names(*candidates);
  for (uint32_t successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    const uint32_t blocks = pool_blocks_in_use();
    uint32_t result = 0;
    uint32_t refused = 0;
    {
      const FailingAllocations failing(successes, 1);
      result = CLI_ExpandCandidates(candidates, system);
      refused = failing.refused();
    }
    if (refused == 0) {
      EXPECT_EQ(result, 0U);
      break;
    }
    ASSERT_EQ(result, 1U);
    EXPECT_EQ(names(*candidates), before);
    EXPECT_EQ(pool_blocks_in_use(), blocks);
  }
  CLI_FreeCandidates(candidates);

  for (uint32_t successes = 0;; ++successes) {
    const ExpectNoPoolLeak no_leak;
    const FailingAllocations failing(successes, 1);
    CliVector* started = CLI_StartCandidates(system);
    if (failing.refused() == 0) {
      ASSERT_NE(started, nullptr);
      CLI_FreeCandidates(started);
      break;
    }
    EXPECT_EQ(started, nullptr);
  }
}

TEST_F(Candidates, KeepOnlyTheTextsThatBeganAtTheLatestWord) {
  const ExpectNoPoolLeak no_leak;
  CliVector* candidates = CLI_StartCandidates(system);
  ASSERT_NE(candidates, nullptr);
  LineMatchRec record{};
  auto* first = CLI_VectorSlot<CmdCandidate>(*candidates, 0);
  auto* second = CLI_VectorSlot<CmdCandidate>(*candidates, 1);
  first->text_start = 1;
  ASSERT_EQ(CLI_SaveTextCandidates(*candidates, record, 1), 0U);
  EXPECT_EQ(CLI_VectorCount(*record.saved), 1U);
  first->text_start = kCliNone;
  second->text_start = 3;
  ASSERT_EQ(CLI_SaveTextCandidates(*candidates, record, 3), 0U);
  ASSERT_EQ(CLI_VectorCount(*record.saved), 1U);
  CLI_VectorForEach<CmdCandidate>(
      *record.saved, [](const CmdCandidate* saved) { EXPECT_EQ(saved->text_start, 3U); });
  EXPECT_EQ(record.word, 3U);
  // An older word saves nothing more.
  first->text_start = 2;
  ASSERT_EQ(CLI_SaveTextCandidates(*candidates, record, 2), 0U);
  EXPECT_EQ(CLI_VectorCount(*record.saved), 1U);
  CLI_FreeLineMatchRec(record);
  CLI_FreeCandidates(candidates);
}

TEST_F(Candidates, AskTheMapOfTheViewOrOfItsNamesakeInCli8f) {
  CliVector* candidates = CLI_StartCandidates(system);
  ASSERT_NE(candidates, nullptr);
  const CmdElement& own =
      *CLI_VectorSlot<CmdElement>(*CLI_VectorSlot<CmdCandidate>(*candidates, 0)->path, 0);
  const CmdElement& every =
      *CLI_VectorSlot<CmdElement>(*CLI_VectorSlot<CmdCandidate>(*candidates, 1)->path, 0);
  CmdMode& mode = *CLI_FindCmdMode("system");
  EXPECT_TRUE(CLI_IsCmdEnabled(mode, own));
  mode.enable_map[own.index / 8] &= static_cast<uint8_t>(~(1U << (own.index % 8)));
  EXPECT_FALSE(CLI_IsCmdEnabled(mode, own));
  // Without a namesake in cli_8f, and whatever the view's own map says.
  mode.enable_map[every.index / 8] = 0;
  EXPECT_TRUE(CLI_IsCmdEnabled(mode, every));
  CmdMode& namesake = *CLI_GetGlobalCmdMode("system");
  namesake.enable_map[every.index / 8] = 0;
  EXPECT_FALSE(CLI_IsCmdEnabled(mode, every));
  CmdElement far = own;
  far.index = kViewEnableMapBytes * 8;
  std::memset(mode.enable_map, 0, sizeof mode.enable_map);
  EXPECT_TRUE(CLI_IsCmdEnabled(mode, far));
  CLI_FreeCandidates(candidates);
}

TEST_F(Candidates, FindTheModuleOfACommand) {
  CliVector* path = CLI_VectorInit(1);
  uint32_t module = 0;
  EXPECT_EQ(CLI_GetCmdModule(*path, nullptr, module), 1U);
  CmdElement silent = *element(1);
  silent.oid = kCliNone;
  CLI_VectorSetIndex(*path, 0, &silent);
  CLI_VectorSetIndex(*path, 1, element(2));
  ASSERT_EQ(CLI_GetCmdModule(*path, nullptr, module), 0U);
  EXPECT_EQ(module, 0x1500000U);
  CliVector* extended = CLI_VectorInit(1);
  ASSERT_EQ(CLI_DefineExtendCmdElement(kExtendTerminal, 0x500102, *extended, 0, "", "", 0, 0),
            kCliOk);
  ASSERT_EQ(CLI_GetCmdModule(*path, extended, module), 0U);
  EXPECT_EQ(module, 0x500000U);
  CLI_FreeExtendCmdElementVec(extended);
  CLI_VectorFree(path);
}

struct Dispatch {
  uint32_t state;
  const char* view;
  size_t first;
  uint32_t action;
};

TEST_F(Candidates, DecideWhatAReplayedCommandDoes) {
  ASSERT_EQ(CLI_CreateCmdTemplet("controller-view", nullptr, kViewController), kCliOk);
  CLI_CreateCmdMode("controller-view", "E1 0/0", kCliNone);
  CliTermState state{};
  std::strcpy(state.input_line, "interface Ethernet0/0");
  // Elements: 2 ip, 5 interface, 6 controller, 7 channel-set, 8 return.
  const Dispatch cases[] = {
      {kCfgStateFirstPass, "system", 5, kRecoverySendHeld},
      {kCfgStateFirstPass, "system", 6, kRecoverySend},
      {kCfgStateFirstPass, "system", 2, kRecoverySkip},
      {kCfgStateFirstPass, "E1 0/0", 7, kRecoverySend},
      {kCfgStateFirstPass, "E1 0/0", 6, kRecoverySkip},
      {kCfgStateSecondPass, "system", 8, kRecoverySkip},
      {kCfgStateSecondPass, "system", 5, kRecoverySendInterface},
      {kCfgStateSecondPass, "system", 2, kRecoverySend},
      {kCfgStateSecondPass, "E1 0/0", 7, kRecoverySkip},
      {kCfgStateSecondPass, "E1 0/0", 2, kRecoverySendHeld},
      {kCfgStateRecovered, "system", 5, kRecoverySend},
  };
  CliVector* path = CLI_VectorInit(1);
  CmdCandidate candidate{.path = path};
  for (const Dispatch& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.view << " $" << c.first);
    CFM_SetCfgState(c.state);
    state.view = CLI_FindCmdMode(c.view);
    CLI_VectorSetIndex(*path, 0, element(c.first));
    CLI_ClearHeldCmdText();
    EXPECT_EQ(CLI_CheckRecoveryDispatch(candidate, state), c.action);
    EXPECT_EQ(CLI_HeldCmdText(), c.action == kRecoverySendHeld && c.state == kCfgStateFirstPass
                                     ? "interface Ethernet0/0"
                                     : "");
  }
  CLI_VectorFree(path);
}

}  // namespace
}  // namespace yrn::test
