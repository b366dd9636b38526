// The match-context queries over a candidate's path and the typed words, and the name-list
// helpers of callbacks.

#include "console/cli/match_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "console/cli/command_message.h"
#include "console/cli/help.h"
#include "console/cli/term_state.h"
#include "console/cli/view_changes.h"
#include "console/config_file/sections.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/lines.h"
#include "os/memory/allocate.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kFirst = 0x1500501;
constexpr uint32_t kSecond = 0x1500502;

// A path of "vlan 5 name blue name green" and the element offered next, which carries kSecond
// too, beyond the typed words.
class MatchContext : public testing::Test {
 protected:
  MatchContext() {
    start_os();
    path = CLI_VectorInit(1);
    words = CLI_VectorInit(1);
    const struct {
      uint32_t oid;
      const char* word;
    } kPath[] = {{kCliNone, "vlan"}, {kFirst, "5"},      {kCliNone, "name"}, {kSecond, "blue"},
                 {kCliNone, "name"}, {kSecond, "green"}, {kSecond, nullptr}};
    // One index serves both vectors: the word in slot i was typed for the element in slot i. The
    // last row has no word, which leaves the path with seven slots and the words with six.
    for (size_t i = 0; i < std::size(kPath); ++i) {
      elements[i] = CmdElement{.oid = kPath[i].oid};
      CLI_VectorSetIndex(*path, i, &elements[i]);
      if (kPath[i].word != nullptr) CLI_VectorSetIndex(*words, i, const_cast<char*>(kPath[i].word));
    }
    candidate.path = path;
    candidate.terminal = 7;
  }
  ~MatchContext() override {
    // Only the vectors are freed. Their slots point to members of the fixture and to string
    // literals, so CLI_FreeWordVec, which frees split words in the help tests, must not be used
    // here.
    CLI_VectorFree(path);
    CLI_VectorFree(words);
  }

  CmdElement elements[7]{};
  CliVector* path = nullptr;
  CliVector* words = nullptr;
  CmdCandidate candidate{};
};

// The last element with the OID decides, even without a word: slot 6 carries kSecond, so the
// lookup gives null and does not fall back to "green" in slot 5. Once slot 6 is unset, slot 5 is
// the last one. The plural form gives the words in typed order.
TEST_F(MatchContext, FindsTheWordsTypedForAnOid) {
  EXPECT_STREQ(CLI_GetWordByOID(kFirst, *words, &candidate), "5");
  // The last one typed; the element offered beyond the words gives none.
  EXPECT_STREQ(CLI_GetWordByOID(kSecond, *words, &candidate), nullptr);
  CLI_VectorUnset(*path, 6);
  EXPECT_STREQ(CLI_GetWordByOID(kSecond, *words, &candidate), "green");
  EXPECT_EQ(CLI_GetWordByOID(0x1500599, *words, &candidate), nullptr);
  EXPECT_EQ(CLI_GetWordByOID(kFirst, *words, nullptr), nullptr);
  EXPECT_THAT(CLI_GetWordsByOID(kSecond, *words, &candidate), ElementsAre("blue", "green"));
  EXPECT_THAT(CLI_GetWordsByOID(kSecond, *words, nullptr), IsEmpty());
}

// These queries look at the path and not at the words, so the offered element counts and kSecond
// is found three times. The first OID skips elements with kCliNone: slot 0, "vlan", is passed over
// for slot 1, and a path with "vlan" alone fails.
TEST_F(MatchContext, CountsAndNamesTheElementsOfThePath) {
  EXPECT_EQ(CLI_CountElementsByOID(kSecond, &candidate), 3U);
  EXPECT_EQ(CLI_CountElementsByOID(kSecond, nullptr), 0U);
  uint32_t oid = 0;
  EXPECT_EQ(CLI_GetFirstElementOID(&candidate, oid), 0U);
  EXPECT_EQ(oid, kFirst);
  EXPECT_EQ(CLI_GetFirstElementOID(nullptr, oid), 1U);
  CmdCandidate bare{.path = CLI_VectorInit(1)};
  CLI_VectorSetIndex(*bare.path, 0, &elements[0]);
  EXPECT_EQ(CLI_GetFirstElementOID(&bare, oid), 1U);
  CLI_VectorFree(bare.path);

  CliVector* candidates = CLI_VectorInit(1);
  EXPECT_EQ(CLI_GetOIDFromEnd(*candidates, 0), kCliNone);
  CLI_VectorSetIndex(*candidates, 0, &candidate);
  // The distance counts back from the last slot: 0 is slot 6 with kSecond, 5 is slot 1 with
  // kFirst, and 7 lies before the start of the seven slots.
  EXPECT_EQ(CLI_GetOIDFromEnd(*candidates, 0), kSecond);
  EXPECT_EQ(CLI_GetOIDFromEnd(*candidates, 5), kFirst);
  EXPECT_EQ(CLI_GetOIDFromEnd(*candidates, 7), kCliNone);
  CLI_VectorFree(candidates);

  uint32_t terminal = 99;
  CLI_GetMatchTermIndex(nullptr, terminal);
  EXPECT_EQ(terminal, 99U);
  CLI_GetMatchTermIndex(&candidate, terminal);
  EXPECT_EQ(terminal, 7U);
}

// Elements are compared by cursor and OID, not by address: "same" is another object and is found,
// while "elsewhere" has the same OID but a cursor one higher and is not. 0 means found.
TEST_F(MatchContext, FindsElementsByOidInTheirViewType) {
  CliVector* found = CLI_VectorInit(1);
  CLI_VectorSetIndex(*found, 0, &elements[1]);
  CmdElement same{.cursor = elements[1].cursor, .oid = kFirst};
  CmdElement elsewhere{.cursor = elements[1].cursor + 1, .oid = kFirst};
  EXPECT_EQ(CLI_FindElementByOID(*found, same), 0U);
  EXPECT_EQ(CLI_FindElementByOID(*found, elsewhere), 1U);
  EXPECT_EQ(CLI_FindElementByOID(*found, elements[3]), 1U);
  CLI_VectorFree(found);
}

// The view instance of the matched line's terminal: 999 stands in "system", then in an interface
// view of its own.
class TerminalView : public CommandLineTest {
 protected:
  TerminalView() {
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    EXPECT_EQ(CLI_CreateCmdTemplet("testif", nullptr, kViewInterface), kCliOk);
    EXPECT_EQ(CLI_SetCmdTempletParent("testif", "system"), kCliOk);
    CLI_CreateCmdMode("testif", "Tif0/1", kIfIndex);
    EXPECT_EQ(EXEC_CreateCfgFileState(), 0U);
  }
  ~TerminalView() override {
    EXPECT_EQ(EXEC_DeleteCfgFileState(), 0U);
    CFM_SetCfgState(kCfgStateNone);
  }

  static constexpr uint32_t kIfIndex = 0x2A;
};

// The buffers start with "left over" and ifindex with 0, so each expected value must have been
// written by the call, including the empty name and kCliNone where there is no view or interface.
TEST_F(TerminalView, NamesTheViewAndInterfaceOfTheMatchedLine) {
  const CmdCandidate context{.terminal = kCfgFileTerminal};
  char name[kViewNameMax + 1] = "left over";
  uint32_t ifindex = 0;
  CLI_GetCurModeName(&context, name);
  EXPECT_STREQ(name, "system");
  EXPECT_EQ(CLI_GetCurIfIndex(&context, ifindex), kCliNone);
  EXPECT_EQ(ifindex, kCliNone);
  // The return value depends on the second argument: without a buffer it is the terminal's CLI
  // state, or null if there is none; with a buffer it is that buffer, even when it was only
  // emptied.
  EXPECT_EQ(CLI_GetModeNameOfTerm(kCfgFileTerminal), EXEC_GetCliState(kCfgFileTerminal));

  // The view is found without regard to case, and the name read back is the one it was created
  // with.
  ASSERT_EQ(CLI_EnterCmdMode(kCfgFileTerminal, "tif0/1"), kCliOk);
  CLI_GetCurModeName(&context, name);
  EXPECT_STREQ(name, "Tif0/1");
  EXPECT_EQ(CLI_GetCurIfIndex(&context, ifindex), kIfIndex);
  EXPECT_EQ(ifindex, kIfIndex);
  char other[kViewNameMax + 1] = "left over";
  EXPECT_EQ(CLI_GetModeNameOfTerm(kCfgFileTerminal, other), other);
  EXPECT_STREQ(other, "Tif0/1");

  // A terminal without state stands nowhere: the buffers come back empty.
  const CmdCandidate sessionless{.terminal = 3};
  CLI_GetCurModeName(&sessionless, name);
  EXPECT_STREQ(name, "");
  CLI_GetCurModeName(nullptr, other);
  EXPECT_STREQ(other, "");
  EXPECT_EQ(CLI_GetModeNameOfTerm(3), nullptr);
  std::strcpy(other, "left over");
  EXPECT_STREQ(CLI_GetModeNameOfTerm(3, other), "");
  EXPECT_EQ(CLI_GetCurIfIndex(&sessionless, ifindex), kCliNone);
  EXPECT_EQ(CLI_GetCurIfIndex(nullptr, ifindex), kCliNone);
}

// The first word of a repeated OID wins here, "Blue" before "green", the reverse of
// CLI_GetWordByOID, which goes by the last element.
TEST(ParaWords, GiveTheTextOfTheFirstWordOfAnOid) {
  start_os();
  const ExpectNoPoolLeak no_leak;
  CliVector* words = CLI_VectorInit(1);
  ASSERT_NE(words, nullptr);
  ASSERT_EQ(CLI_AddParaWord(kFirst, "INTEGER", "4", *words), 0U);
  ASSERT_EQ(CLI_AddParaWord(kSecond, "name", "Blue", *words), 0U);
  ASSERT_EQ(CLI_AddParaWord(kSecond, "name", "green", *words), 0U);
  EXPECT_STREQ(CLI_GetParaWordByOID(kFirst, *words), "4");
  EXPECT_STREQ(CLI_GetParaWordByOID(kSecond, *words), "Blue");
  EXPECT_EQ(CLI_GetParaWordByOID(0x1500599, *words), nullptr);
  CLI_FreeParaWords(words);
}

constexpr const char* kNames[] = {"Ethernet", "eth-trunk", nullptr,   "Serial",
                                  "serial",   "loop",      "loopback"};
constexpr uint32_t kNameCount = std::size(kNames);

// The results are 0 for a match, 1 for none and 2 for an ambiguous word. Equality is tried before
// prefixes, so "loop" is not ambiguous with "loopback". "serial" equals two entries and fails, yet
// "ser" matches, since both entries it prefixes have the same name, case aside. A closing "?" is
// ignored, and the null entry in the list is skipped.
TEST(NameLists, MatchAWordExactlyBeforeByPrefix) {
  const struct {
    const char* word;
    uint32_t result;
  } kCases[] = {
      {"ethernet", 0},                               // exact, case aside
      {"eth", 2},                                    // "Ethernet" and "eth-trunk"
      {"loop", 0},                                   // exact, though it prefixes "loopback"
      {"loopb?", 0},   {"lo", 2},    {"serial", 1},  // two entries equal to it
      {"ser", 0},                                    // prefixes two entries of the same name
      {"token", 1},    {"eth-t", 1},                 // not letters and digits
      {"", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(CLI_MatchNameList(c.word, kNames, kNameCount), c.result);
  }
  // Here the first fitting entry is taken: "LOOP" also prefixes "loopback" at 6, but "loop" at 5
  // comes earlier. The null entry at 2 still counts in the index.
  uint32_t index = 0;
  EXPECT_EQ(CLI_FindNameByPrefix("LOOP", kNames, kNameCount, index), 0U);
  EXPECT_EQ(index, 5U);
  EXPECT_EQ(CLI_FindNameByPrefix("x", kNames, kNameCount, index), 1U);
  EXPECT_EQ(CLI_FindNameByPrefix("x", nullptr, 0, index), 1U);
}

TEST(NameLists, OfferTheNamesThatAWordPrefixes) {
  start_os();
  const ExpectNoPoolLeak no_leak;
  constexpr const char* kShort[] = {"alpha", "beta", "bravo"};
  constexpr const char* kTexts[] = {"A", "B", "C"};
  constexpr const char* kChinese[] = {"甲", "乙", "丙"};
  // Puts the return code in front of the offered items, so one string covers both. A word that
  // fits nothing leaves the list null, hence the check before the loop.
  const auto offered = [&](const char* word) {
    CliVector* help = nullptr;
    std::string keywords = std::to_string(
        CLI_AddNameListHelp(word, kShort, kTexts, kChinese, std::size(kShort), &help));
    if (help != nullptr) {
      CLI_VectorForEach<CmdHelpItem>(*help, [&](const CmdHelpItem* item) {
        keywords += std::string(" ") + item->keyword + "=" + item->help_text;
      });
    }
    CLI_FreeHelpList(help);
    return keywords;
  };
  EXPECT_EQ(offered("?"), "0 alpha=A beta=B bravo=C");
  EXPECT_EQ(offered("b"), "0 beta=B bravo=C");
  EXPECT_EQ(offered("BR?"), "0 bravo=C");
  EXPECT_EQ(offered("z"), "1");
  EXPECT_EQ(offered("a-b"), "1");
  CliVector* help = nullptr;
  // Without the Chinese names the call fails before it adds an item, so there is no list to free.
  EXPECT_EQ(CLI_AddNameListHelp("?", kShort, kTexts, nullptr, 3, &help), 1U);
  EXPECT_EQ(help, nullptr);
}

// Slot 1 stays null in both lists, so a gap must not end the loop before slot 2 is freed. The
// second call passes a null list and one whose entries are already null, which shows that freed
// entries are cleared and not freed again.
TEST(NameLists, FreeEveryEntryOfBothLists) {
  start_os();
  const ExpectNoPoolLeak no_leak;
  char* first[3] = {};
  char* second[3] = {};
  for (char** list : {first, second}) {
    for (size_t i : {0U, 2U}) list[i] = static_cast<char*>(VOS_Malloc_X(0x1500001, 8));
  }
  CLI_FreeNameLists(first, second, 3);
  CLI_FreeNameLists(nullptr, first, 3);
  for (char** list : {first, second})
    EXPECT_THAT(std::vector<char*>(list, list + 3), ElementsAre(nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace yrn::test
