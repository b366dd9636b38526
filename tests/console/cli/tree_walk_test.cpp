// The command-tree walk: what may follow the words typed so far, in the view and in "cli_8f".

#include "console/cli/tree_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.h"
#include "console/cli/templates.h"
#include "console/cli/term_state.h"
#include "console/terminal/lines.h"
#include "support/library/debug_sink.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

using Offers = std::vector<std::string>;

class TreeWalk : public CommandLineTest {
 protected:
  TreeWalk() {
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    for (const char* word : {"display", "ip", "version", "interface", "INTEGER<1-10>", "brief",
                             "verbose", "TEXT", "undo", "all"}) {
      EXPECT_EQ(define(word, 0x1500100 + elements->used), kCliOk);
    }
    system = CLI_FindCmdTemplet("system")->index;
  }

  void install(const char* view_type, const char* text) const {
    ASSERT_EQ(CLI_InstallCmd(view_type, text, 0, *elements, nullptr, nullptr, 0, 0), kCliOk)
        << text;
  }

  static std::string name_of(const CmdElement& element) {
    std::string name = element.descriptor->text;
    if (CLI_IsEndElement(element)) name += "#" + std::to_string(element.oid);
    if (element.cursor != CLI_FindCmdTemplet("system")->index)
      name += "@" + std::string(CLI_GetCmdTemplet(element.cursor)->name);
    return name;
  }

  // Follows the typed words through the offers, then gives the offers after the last one.
  Offers offers_after(const std::vector<std::string>& words) const {
    const ExpectNoPoolLeak no_leak;
    CliVector* path = CLI_VectorInit(1);
    Offers names;
    for (size_t i = 0; i <= words.size(); ++i) {
      CliVector* out = CLI_VectorInit(1);
      CLI_CollectNextElements(*path, system, *out);
      names.clear();
      CmdElement* chosen = nullptr;
      CLI_VectorForEach<CmdElement>(*out, [&](CmdElement* element) {
        names.push_back(name_of(*element));
        if (i < words.size() && chosen == nullptr && words[i] == element->descriptor->text) {
          chosen = element;
        }
      });
      for (size_t a = 0; a < names.size(); ++a) {
        for (size_t b = a + 1; b < names.size(); ++b) EXPECT_NE(names[a], names[b]);
      }
      CLI_VectorForEach<CmdElement>(*out, [](CmdElement* element) {
        if (CLI_IsEndElement(*element)) CLI_FreeEndElement(element);
      });
      CLI_VectorFree(out);
      if (i == words.size()) break;
      if (chosen == nullptr || CLI_IsEndElement(*chosen)) {
        ADD_FAILURE() << "no offer for " << words[i];
        break;
      }
      CLI_VectorSetIndex(*path, path->used, chosen);
    }
    CLI_VectorFree(path);
    return names;
  }

  uint32_t system = 0;
};

TEST_F(TreeWalk, OffersTheFirstWordOfEveryCommandOnceWithoutAnEnd) {
  install("system", "$1 $2");
  install("system", "$1 $3");
  install("system", "$9 $1");
  install("cli_8f", "$1 $6");
  EXPECT_EQ(offers_after({}), (Offers{"display", "undo", "display@cli_8f"}));
}

TEST_F(TreeWalk, OffersTheEndWithTheRecordOfTheCommandThatEndsThere) {
  install("system", "$1 $2");
  install("system", "$1 $3");
  install("system", "$4 [ $5 ]");
  EXPECT_EQ(offers_after({"display"}), (Offers{"ip", "version"}));
  EXPECT_EQ(offers_after({"display", "version"}), (Offers{"<cr>#1"}));
  EXPECT_EQ(offers_after({"interface"}), (Offers{"INTEGER<1-10>", "<cr>#2"}));
  EXPECT_EQ(offers_after({"interface", "INTEGER<1-10>"}), (Offers{"<cr>#2"}));
  EXPECT_EQ(offers_after({"display", "ip"}), (Offers{"<cr>#0"}));
}

TEST_F(TreeWalk, RepeatsAGroupAsItsCountsAllow) {
  install("system", "$9 { $6 | $7 } *");
  install("system", "$10 [ $6 | $7 ] #<2-3>");
  EXPECT_EQ(offers_after({"undo"}), (Offers{"brief", "verbose"}));
  EXPECT_EQ(offers_after({"undo", "brief"}), (Offers{"verbose", "<cr>#0"}));
  EXPECT_EQ(offers_after({"undo", "brief", "verbose"}), (Offers{"<cr>#0"}));
  EXPECT_EQ(offers_after({"all"}), (Offers{"brief", "verbose", "<cr>#1"}));
  EXPECT_EQ(offers_after({"all", "brief"}), (Offers{"brief", "verbose"}));
  EXPECT_EQ(offers_after({"all", "brief", "brief"}), (Offers{"brief", "verbose", "<cr>#1"}));
  EXPECT_EQ(offers_after({"all", "brief", "brief", "verbose"}), (Offers{"<cr>#1"}));
}

TEST_F(TreeWalk, SharesTheWordsAmongNestedRepetitionsAsTheirCountsAllow) {
  install("system", "$1 { { $2 } &<1-3> } &<1-2>");
  install("system", "$9 { { $2 } &<2-3> } &<2-2> $3");
  const auto line = [](const char* first, size_t ips, std::vector<std::string> tail = {}) {
    std::vector<std::string> words{first};
    words.insert(words.end(), ips, "ip");
    words.insert(words.end(), tail.begin(), tail.end());
    return words;
  };
  struct Case {
    std::vector<std::string> words;
    Offers offers;
  };
  const Case cases[] = {
      {line("display", 0), {"ip"}},
      {line("display", 1), {"ip", "<cr>#0"}},
      {line("display", 5), {"ip", "<cr>#0"}},
      {line("display", 6), {"<cr>#0"}},
      {line("undo", 3), {"ip"}},
      {line("undo", 4), {"version", "ip"}},
      {line("undo", 5), {"version", "ip"}},
      {line("undo", 6), {"version"}},
      {line("undo", 5, {"version"}), {"<cr>#1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(offers_after(c.words), c.offers) << c.words.size();
}

TEST_F(TreeWalk, FollowsALongLineThroughNestedRepetitions) {
  install("system", "$1 { { $2 } &<1-40> } &<1-40>");
  install("system", "$4 { { $2 } &<1-40> $3 } &<1-40>");
  std::vector<std::string> words{"display"};
  words.insert(words.end(), 39, "ip");
  EXPECT_EQ(offers_after(words), (Offers{"ip", "<cr>#0"}));

  words = {"interface"};
  for (int group = 0; group < 13; ++group) words.insert(words.end(), {"ip", "ip", "version"});
  EXPECT_EQ(offers_after(words), (Offers{"ip", "<cr>#1"}));
  words.back() = "ip";
  EXPECT_EQ(offers_after(words), (Offers{"version", "ip"}));
}

TEST_F(TreeWalk, FindsNothingPastACompleteCommand) {
  install("system", "$1 $2");
  install("system", "$1 $8");
  EXPECT_EQ(offers_after({"display", "TEXT"}), (Offers{"<cr>#1"}));
  CliVector* path = CLI_VectorInit(1);
  CliVector* out = CLI_VectorInit(1);
  CLI_CollectNextElements(*path, system, *out);
  CLI_VectorSetIndex(*path, 0, out->slots[0]);
  CLI_VectorClear(*out);
  CLI_CollectNextElements(*path, system, *out);
  CLI_VectorSetIndex(*path, 1, out->slots[0]);
  CLI_VectorSetIndex(*path, 2, out->slots[1]);
  CLI_VectorClear(*out);
  CLI_CollectNextElements(*path, system, *out);
  EXPECT_EQ(out->used, 0U);
  CLI_VectorFree(out);
  CLI_VectorFree(path);
}

TEST_F(TreeWalk, StillAsksCli8fInAViewWithoutCommands) {
  install("cli_8f", "$1 $6");
  EXPECT_EQ(offers_after({}), (Offers{"display@cli_8f"}));
  EXPECT_EQ(offers_after({"display"}), (Offers{"brief@cli_8f"}));
}

TEST_F(TreeWalk, CollectsTheNodesOfATreeByKind) {
  install("system", "$1 $2");
  install("system", "$4 [ $5 | $6 ] $7");
  const CmdTemplet& view_type = *CLI_FindCmdTemplet("system");
  const auto texts = [&](uint32_t start, uint32_t stop, uint32_t mode) {
    CliVector* out = CLI_VectorInit(1);
    CLI_CollectTreeNodes(*out, start, view_type.index, stop, mode);
    Offers names;
    CLI_VectorForEach<CmdElement>(*out, [&](const CmdElement* node) {
      names.push_back(node->is_element() ? node->descriptor->text : "branch");
    });
    CLI_VectorFree(out);
    return names;
  };
  EXPECT_EQ(texts(view_type.root, kCliNone, kCollectElements),
            (Offers{"display", "ip", "interface", "INTEGER<1-10>", "brief", "verbose"}));
  EXPECT_EQ(texts(view_type.root, kCliNone, kCollectBranches), (Offers{"branch", "branch"}));
  EXPECT_EQ(texts(view_type.root, kCliNone, kCollectAll).size(), 8U);
  EXPECT_TRUE(texts(view_type.root, kCliNone, 3).empty());  // a mode of neither kind
  const CmdElement& root = *CLI_GetCmdNode(view_type, view_type.root);
  const uint32_t interface = CLI_VectorSlot<CmdBranchRec>(*root.alternatives, 1)->first;
  const uint32_t group = CLI_GetCmdNode(view_type, interface)->next;
  EXPECT_EQ(texts(interface, group, kCollectAll),
            (Offers{"interface", "branch", "INTEGER<1-10>", "brief"}));
  // Only a branch stops the walk.
  EXPECT_EQ(texts(interface, interface, kCollectElements),
            (Offers{"interface", "INTEGER<1-10>", "brief", "verbose"}));
}

TEST_F(TreeWalk, ListsEveryCommandOfAViewTypeAndMarksThoseOfTwoCommands) {
  install("system", "$1 $2");
  install("system", "$1 $3 [ $7 ]");
  install("system", "$1 $2");  // a second command of the same words
  CliTermState state{};
  state.terminal = kCfgFileTerminal;
  const ExpectNoPoolLeak no_leak;
  const DebugSinkRecorder sink;
  CLI_ShowAllCmds(system, state);
  EXPECT_EQ(sink.taken(),
            (std::vector<std::string>{
                "----------------- display all commands in the system ---------------------\r\n"
                "No 1  Command is: \r\n now is showing, unknown command !displayip\r\n"
                "No 2  Command is: displayversion\r\n"
                "No 3  Command is: displayversionverbose\r\n"
                "No 4  Command is: \r\n now is showing, unknown command !displayip\r\n"
                " ----------------------------Sum : 4-----------------------------\r\n"}));
}

}  // namespace
}  // namespace yrn::test
