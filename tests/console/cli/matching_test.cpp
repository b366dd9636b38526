// Matching typed lines against installed templates: abbreviations, optional and repeated groups,
// TEXT and its fallback, every parameter type, undo forms, quotes, TABs, ambiguous words, the
// commands of every view, privileges and the command map.

#include "console/cli/matching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "cli_fixture.h"
#include "console/cli/templates.h"
#include "console/cli/text_values.h"
#include "console/cli/words.h"
#include "console/config_file/sections.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

// Templates name these elements by position from 1, so $1 is "display", $22 is "ipv6" and $32 is
// "secret". A word inserted in the middle shifts the templates below, and even one added at the
// end moves the numbers that define_checked() goes on with from $33.
constexpr const char* kWords[] = {
    "display",     "interface",  "ip",       "version",     "brief",          "INTEGER<1-100>",
    "STRING<1-8>", "TEXT",       "undo",     "description", "ENUM<up down >", "X.X.X.X",
    "HEX<0-FF>",   "YYYY/MM/DD", "HH:MM:SS", "N.H-H-H",     "H-H-H",          "vlan",
    "X.X.X.X/M",   "speed",      "auto",     "ipv6",        "name",           "state",
    "level",       "debugging",  "clock",    "mac",         "mask",           "quit",
    "address",     "secret",
};

// The templates, numbered by their flag from 1.
constexpr const char* kTemplates[] = {
    "$1 $3 [ $5 ]",
    "$1 $22",
    "$1 $4",
    "$1 $2 $6",
    "$10 $8",
    "$10 $25 $6",
    "$9 $10",
    "$18 $6 { $23 $7 | $24 $11 } *",
    "$3 $31 $12 [ $13 ]",
    "$27 $14 $15",
    "$28 $16",
    "$28 $17",
    "$29 $19",
    "$20 $21",
    "$20 $7",
    "$26 $6",
};
// The entries of kTemplates take flags 1 to 16, so these two come next and the checked templates
// start at 19. A template added to that table moves both constants and the later flags that the
// tests expect.
constexpr uint32_t kQuitFlag = 17;
constexpr uint32_t kSecretFlag = 18;

// Checks that refuse one word, and what they were given.
std::string g_checked;
uint32_t refuse_root(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  g_checked = word;
  return std::strcmp(word, "root") == 0 ? 1 : 0;
}
// Refuses a text that holds "secret" anywhere, and any text at all unless the context's terminal
// is 7. A test that wants a "note" line to match has to set state.terminal first.
uint32_t refuse_secret(const char* text, CliVector* /*words*/, CmdCandidate* context) {
  g_checked = text;
  return std::strstr(text, "secret") != nullptr || context->terminal != 7 ? 1 : 0;
}

// Commands beside the table: checked words, a word for replays only and a repeated group.
constexpr const char* kCheckedTemplates[] = {"$34 $33", "$36 $35", "$37", "$38 { $21 | $7 } *"};

// Gives each test a view "mtest" with the templates above, a terminal standing in it at privilege
// 1 and a recovered configuration, so that replay behaviour shows only where a test switches the
// state.
class Matching : public CommandLineTest {
 protected:
  Matching() {
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    EXPECT_EQ(CLI_CreateCmdTemplet("mtest", nullptr, kViewTop), kCliOk);
    EXPECT_EQ(CLI_CreateCmdMode("mtest", "mtest", kCliNone), kCliOk);
    for (const char* word : kWords) {
      EXPECT_EQ(define(word, 0x1500100 + static_cast<uint32_t>(elements->used)), kCliOk);
    }
    uint32_t flag = 0;
    for (const char* text : kTemplates) {
      EXPECT_EQ(CLI_InstallCmd("mtest", text, 0, *elements, nullptr, nullptr, 0, ++flag), kCliOk)
          << text;
    }
    // Has to come before the checked templates are installed, because $33 to $38 are the elements
    // it defines.
    define_checked();
    for (const char* text : kCheckedTemplates) {
      // The flag stands at 16 here, so the first of these gets 16 + 1 + 2 = 19, past the flags of
      // "quit" and "secret".
      EXPECT_EQ(CLI_InstallCmd("mtest", text, 0, *elements, nullptr, nullptr, 0, ++flag + 2),
                kCliOk)
          << text;
    }
    EXPECT_EQ(CLI_InstallCmd("cli_8f", "$30", 0, *elements, nullptr, nullptr, 0, kQuitFlag),
              kCliOk);
    EXPECT_EQ(CLI_InstallCmd("mtest", "$32", 3, *elements, nullptr, nullptr, 0, kSecretFlag),
              kCliOk);
    view_type = CLI_FindCmdTemplet("mtest")->index;
    state.view = CLI_FindCmdMode("mtest");
    state.privilege = 1;
    CFM_SetCfgState(kCfgStateRecovered);
    CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
  }
  ~Matching() override {
    CFM_SetCfgState(kCfgStateNone);
    CFM_SetCfgRun(0, 0);
  }

  // The order of the definitions fixes the template numbers: STRING $33, user $34, TEXT $35, note
  // $36, legacy $37, rate $38. Each checked parameter comes before its keyword, hence "$34 $33".
  void define_checked() const {
    const auto with = [&](const char* text, CmdCheckCallback check) {
      EXPECT_EQ(CLI_DefineCmdElement(text, 0x1500200 + static_cast<uint32_t>(elements->used),
                                     kCliNone, kCliNone, check, nullptr, kCliNone, kCliNone,
                                     kCliNone, kHelp, 0, *elements),
                kCliOk);
    };
    with("STRING<1-8>", refuse_root);
    with("user", nullptr);
    with("TEXT", refuse_secret);
    with("note", nullptr);
    EXPECT_EQ(CLI_DefineHiddenCmdElement("legacy", 0x1500300, kCliNone, kCliNone, nullptr, nullptr,
                                         kCliNone, kCliNone, kCliNone, kHelp, 0, *elements),
              kCliOk);
    with("rate", nullptr);
  }

  // The result, then "@index" on failure or the command's flag and its "element=word" pairs. A
  // line is cut to the length that a terminal's line holds.
  std::string match(const char* line) {
    std::snprintf(state.input_line, sizeof state.input_line, "%s", line);
    char lowered[kCliLineMax + 1];
    // The words are split from a lower-cased copy while the typed line stays in the state, which
    // is how "DISPLAY Version" finds its command and is still reported with its capitals.
    EXPECT_EQ(CLI_StrLowerCopy(state.input_line, lowered), 0U);
    CliVector* words = CLI_SplitLine(lowered);
    CliVector* none = CLI_VectorInit(1);
    uint32_t error_index = kCliNone;
    // Cleared so that a failed match can't show a record, words or marks left by the match before.
    matched = CmdMatch{};
    const uint32_t result =
        CLI_MatchCmdLine(words != nullptr ? *words : *none, view_type, error_index, state, matched);
    // Freed before the words of the match are read, so the texts in matched have to live without
    // the split words.
    CLI_FreeWordVec(words);
    CLI_VectorFree(none);
    std::string text = std::to_string(result);
    if (result < kGradeText) return text + "@" + std::to_string(error_index);
    EXPECT_NE(matched.record, nullptr);
    if (matched.record == nullptr) return text;
    text += " #" + std::to_string(matched.record->flag);
    for (const CmdMatchedWord& word : matched.words) {
      // The text printed is the descriptor's, which may differ from the definition: ENUM<up down >
      // comes out as ENUM{up,down}.
      text.append(" ").append(word.element->descriptor->text).append("=").append(word.text);
    }
    return text;
  }

  uint32_t view_type = 0;
  CliTermState state{};
  CmdMatch matched;
};

// Among the failures here, 0 is a word that no available command takes, 1 a word too many, 2 a
// refused value, 3 a line that ends too soon and 4 an ambiguous word. The index counts from 0. A
// missing word is reported at the last word typed, so "display interface" gives 3@1, while the bad
// value in "display interface 0" gives its own place, 2@2.
TEST_F(Matching, FindsTheOneCommandOfALineOrTheWordWhereItFails) {
  const ExpectNoPoolLeak no_leak;
  const struct {
    const char* line;
    const char* expected;
  } kCases[] = {
      {"display ip", "15 #1 display=display ip=ip"},
      {"dis ip b", "15 #1 display=dis ip=ip brief=b"},
      {"display ip brief extra", "1@3"},
      {"DISPLAY Version", "15 #3 display=DISPLAY version=Version"},
      {"display\tversion", "15 #3 display=display version=version"},
      {"display i", "4@1"},  // ip, ipv6 and interface
      {"display interface 7", "15 #4 display=display interface=interface INTEGER<1-100>=7"},
      {"display interface 0", "2@2"},
      {"display interface", "3@1"},
      {"display foo", "0@1"},
      {"foo", "0@0"},
      {"", "3@0"},
      {"d", "4@0"},
      // An ambiguous word is not fatal when later words leave one command.
      {"de 5", "15 #16 debugging=de INTEGER<1-100>=5"},
      {"de x", "6 #5 description=de TEXT=x"},
      {"de", "4@0"},
      {"description Hello  World", "6 #5 description=description TEXT=Hello  World"},
      {"description \"quoted text\" end", "6 #5 description=description TEXT=\"quoted text\" end"},
      {"description level 5", "15 #6 description=description level=level INTEGER<1-100>=5"},
      // When the other branches fail, the saved TEXT takes the line from where it began.
      {"description level x", "6 #5 description=description TEXT=level x"},
      {"description level", "6 #5 description=description TEXT=level"},
      {"undo description", "15 #7 undo=undo description=description"},
      {"un desc", "15 #7 undo=un description=desc"},
      {"vlan 5 name Blue state up",
       "15 #8 vlan=vlan INTEGER<1-100>=5 name=name STRING<1-8>=Blue state=state "
       "ENUM{up,down}=up"},
      {"vlan 5 st down na \"a b\"",
       "15 #8 vlan=vlan INTEGER<1-100>=5 state=st ENUM{up,down}=down name=na "
       "STRING<1-8>=\"a b\""},
      {"vlan 5", "3@1"},
      {"vlan 5 state Up", "2@3"},
      {"vlan 5 name abcdefghi", "2@3"},
      {"ip address 10.0.0.1", "15 #9 ip=ip address=address X.X.X.X=10.0.0.1"},
      {"ip address 10.0.0.1 fF", "15 #9 ip=ip address=address X.X.X.X=10.0.0.1 HEX<0-FF>=fF"},
      {"ip address 10.0.0.256", "2@2"},
      {"clock 2024/02/29 23:59:59", "15 #10 clock=clock YYYY/MM/DD=2024/02/29 HH:MM:SS=23:59:59"},
      {"mac 1A2B.1-2-3", "15 #11 mac=mac N.H-H-H=1A2B.1-2-3"},
      {"mac 0012-ab-FFFF", "15 #12 mac=mac H-H-H=0012-ab-FFFF"},
      {"mask 10.0.0.0/8", "2@1"},  // never accepted
      // A keyword, whole or abbreviated, beats a STRING that takes the same word.
      {"speed auto", "15 #14 speed=speed auto=auto"},
      {"speed au", "15 #14 speed=speed auto=au"},
      {"speed fast", "15 #15 speed=speed STRING<1-8>=fast"},
      {"quit", "15 #17 quit=quit"},
      {"secret", "0@0"},  // level 3, above the terminal's
  };
  // In "de 5" the first word begins both "description" and "debugging", and 5 fits the TEXT of the
  // one and the INTEGER of the other. The INTEGER wins, giving command 16. In "de x" the INTEGER
  // fails, so the TEXT of command 5 is left.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(match(c.line), c.expected);
  }
}

TEST_F(Matching, OffersTheCommandsOfEveryViewOnlyWhereTheViewLetsThem) {
  EXPECT_EQ(match("quit"), "15 #17 quit=quit");
  EXPECT_EQ(matched.view_type, CLI_FindCmdTemplet("cli_8f")->index);
  EXPECT_EQ(matched.dispatch, 1U);
  state.view->parent_retry = 0;
  EXPECT_EQ(match("quit"), "0@0");
  EXPECT_EQ(match("display version"), "15 #3 display=display version=version");
}

TEST_F(Matching, RespectsPrivilegeAndTheCommandMap) {
  state.privilege = 3;
  EXPECT_EQ(match("secret"), "15 #18 secret=secret");
  ASSERT_EQ(match("display version"), "15 #3 display=display version=version");
  const CmdElement* display = matched.words[0].element;
  // The map holds one bit per element, eight to a byte: index 10 would be bit 2 of byte 1.
  // Clearing the bit of "display" makes the line fail at its first word, while "debugging" keeps
  // its own bit.
  state.view->enable_map[display->index / 8] &= ~(1U << (display->index % 8));
  EXPECT_EQ(match("display version"), "0@0");
  EXPECT_EQ(match("debugging 5"), "15 #16 debugging=debugging INTEGER<1-100>=5");
}

// Withheld doesn't mean unmatched: in the second pass "quit" is still found with its flag, but
// dispatch is 0, whereas a command of the view itself keeps 1.
TEST_F(Matching, WithholdsTheCommandsOfEveryViewUntilTheConfigurationIsRecovered) {
  CFM_SetCfgState(kCfgStateSecondPass);
  EXPECT_EQ(match("quit"), "15 #17 quit=quit");
  EXPECT_EQ(matched.dispatch, 0U);
  EXPECT_EQ(match("display version"), "15 #3 display=display version=version");
  EXPECT_EQ(matched.dispatch, 1U);
}

TEST_F(Matching, ToleratesWhileReplayingAKeywordThatAnotherBranchTakesAsAValue) {
  EXPECT_EQ(match("speed fast"), "15 #15 speed=speed STRING<1-8>=fast");
  EXPECT_EQ(matched.tolerated, 0U);
  // Replaying, "auto" is kept aside beside the STRING that took the word; it never counts as the
  // command found, nor raises the grade of a word that fails otherwise.
  CFM_SetCfgState(kCfgStateSecondPass);
  EXPECT_EQ(match("speed fast"), "15 #15 speed=speed STRING<1-8>=fast");
  EXPECT_EQ(matched.tolerated, 1U);
  // An ENUM graded with tolerance accepts "Up" during a replay, yet here the line is refused at
  // word 3, just as it is outside a replay.
  EXPECT_EQ(match("vlan 5 state Up"), "2@3");
}

TEST_F(Matching, AsksTheChecksOfTheElements) {
  state.terminal = 7;
  EXPECT_EQ(match("user Admin"), "15 #19 user=user STRING<1-8>=Admin");
  EXPECT_EQ(g_checked, "admin");  // keywords and checks see the lower-cased words
  EXPECT_EQ(match("user root"), "2@1");
  // A TEXT's check sees the rest of the line as typed, and the terminal through its context.
  EXPECT_EQ(match("note Call  Bob"), "6 #20 note=note TEXT=Call  Bob");
  EXPECT_EQ(g_checked, "Call  Bob");
  EXPECT_EQ(match("note a secret"), "2@1");
  state.terminal = 8;
  EXPECT_EQ(match("note Call"), "2@1");
}

TEST_F(Matching, AcceptsReplayOnlyWordsWhileTheConfigurationIsBusy) {
  EXPECT_EQ(match("legacy"), "0@0");
  CFM_SetCfgState(kCfgStateFirstPass);
  EXPECT_EQ(match("legacy"), "15 #21 legacy=legacy");
}

// "rate" takes auto or a STRING in repetition, so "fast" goes to the STRING and then "auto" to the
// keyword. During a replay the untaken "auto" isn't tolerated as it is after "speed"; the match
// records a collision instead.
TEST_F(Matching, NotesACollisionWhereARepeatedGroupForbidsTheTolerance) {
  EXPECT_EQ(match("rate fast auto"), "15 #22 rate=rate STRING<1-8>=fast auto=auto");
  EXPECT_EQ(matched.collision, 0U);
  CFM_SetCfgState(kCfgStateSecondPass);
  EXPECT_EQ(match("rate fast"), "15 #22 rate=rate STRING<1-8>=fast");
  EXPECT_EQ(matched.collision, 1U);
  EXPECT_EQ(matched.tolerated, 0U);
}

TEST_F(Matching, SurvivesRandomLinesOfTheTreesWords) {
  const ExpectNoPoolLeak no_leak;
  const char* const kExtras[] = {"\"",      "\"a b\"",  "\t", "5",  "300",   "ff",
                                 "1.2.3.4", "\xC4\xE3", "up", "Up", "x\x7f", "de"};
  // A fixed seed, and plain remainders instead of library distributions, give the same lines on
  // each run, so a failing line can be met again.
  std::mt19937 random(17);
  for (int line_number = 0; line_number < 3000; ++line_number) {
    std::string line;
    const size_t words = random() % 9;
    for (size_t i = 0; i < words; ++i) {
      const size_t pick = random() % (std::size(kWords) + std::size(kExtras));
      std::string word =
          pick < std::size(kWords) ? kWords[pick] : kExtras[pick - std::size(kWords)];
      // Cuts about a third of the words to between 1 character and their full size, which makes
      // abbreviations and unclosed quotes. No entry is empty, so the remainder is never taken by
      // zero.
      if (random() % 3 == 0) word.resize(1 + random() % word.size());
      line += word + (random() % 5 == 0 ? "\t" : " ");
    }
    if (random() % 50 == 0) line.append(300, 'a');
    SCOPED_TRACE(line);
    const std::string result = match(line.c_str());
    const uint32_t grade = std::stoul(result);
    EXPECT_TRUE(grade <= kGradeAmbiguous || grade == kGradeText || grade == kGradeKeywordExact);
    if (grade <= kGradeAmbiguous) {
      EXPECT_LE(std::stoul(result.substr(result.find('@') + 1)), std::max<size_t>(words, 1));
    }
  }
}

// Each pass refuses one allocation, a later one each time, until a pass ends with none refused.
// That last pass must give the full match.
TEST_F(Matching, AnswersUnrecognizedAndLeaksNothingWhenMemoryRunsOut) {
  for (uint32_t successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    std::string result;
    {
      // Declared before the failing allocator, so it is destroyed after it and checks the pool
      // once allocations work again.
      const ExpectNoPoolLeak no_leak;
      const FailingAllocations failing(successes, 1);
      result = match("de x");
      if (failing.refused() == 0) {
        EXPECT_EQ(result, "6 #5 description=de TEXT=x");
        break;
      }
    }
    // Either the line still matched or it failed cleanly.
    if (result.front() != '6') {
      // An "@" right after the first digit means a one-digit failure, which rules out a 15.
      EXPECT_EQ(result.substr(1, 1), "@");
    }
  }
}

}  // namespace
}  // namespace yrn::test
