// Help and completion against installed templates: "?" after words and behind a partial word,
// for keywords, abbreviations, parameters and TEXT; the items of help callbacks; TAB completion
// and its cycling.

#include "console/cli/help.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "cli_fixture.h"
#include "console/cli/match_context.h"
#include "console/cli/parameter_types.h"
#include "console/cli/templates.h"
#include "console/cli/text_values.h"
#include "console/cli/words.h"
#include "console/config_file/sections.h"
#include "os/memory/allocate.h"
#include "support/library/pool.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

constexpr uint32_t kPortOid = 0x1500410;
constexpr uint32_t kSlotOid = 0x1500411;

// What the slot's help callback saw: the port typed before it, and whether its own OID, which
// only the element being offered carries, gave a word.
std::string g_port_seen;
bool g_own_word_seen = false;
// Offers an item when the word is "?" or equals its keyword. Behind "slot 4 " the word is "?" and
// both are added; for "slot 4 2?" it is "2" and only the second is. The globals keep what the last
// call saw.
uint32_t slot_help(const char* word, CliVector* words, CmdCandidate* context, CliVector** help) {
  const char* port = CLI_GetWordByOID(kPortOid, *words, context);
  g_port_seen = port == nullptr ? "(none)" : port;
  g_own_word_seen = CLI_GetWordByOID(kSlotOid, *words, context) != nullptr;
  if (std::strcmp(word, "?") == 0 || std::strcmp(word, "1") == 0) {
    CLI_AddHelpItem("1", "Slot one", "一号槽", help);
  }
  if (std::strcmp(word, "?") == 0 || std::strcmp(word, "2") == 0) {
    CLI_AddHelpItem("2", "Slot two", "二号槽", help);
  }
  return 0;
}

// What a TEXT's help callback was given.
std::string g_text_seen;
uint32_t note_help(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/,
                   CliVector** help) {
  g_text_seen = word;
  CLI_AddHelpItem("TEXT", "Any note", "任意说明", help);
  return 0;
}

// A remark's check takes anything; its help records what it was given.
std::vector<std::string> g_remark_seen;
uint32_t remark_check(const char* /*word*/, CliVector* /*words*/, CmdCandidate* /*context*/) {
  return 0;
}
uint32_t remark_help(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/,
                     CliVector** help) {
  g_remark_seen.emplace_back(word);
  CLI_AddHelpItem("TEXT1", "Remark words", "备注", help);
  return 0;
}

// A row of kWords. A row that stops after the three texts defines an element without callbacks and
// with kCliNone as its OID. Here help comes before check, while CLI_DefineCmdElementWithText takes
// check first.
struct Word {
  const char* text;
  const char* english;
  const char* chinese;
  CmdHelpCallback help = nullptr;
  uint32_t oid = kCliNone;
  CmdCheckCallback check = nullptr;
};

// $1 to $21.
constexpr Word kWords[] = {
    {"display", "Display information", "显示信息"},
    {"interface", "Interface status", "接口状态"},
    {"ip", "IP settings", "IP 设置"},
    {"ipv6", "IPv6 settings", "IPv6 设置"},
    {"version", "System version", "系统版本"},
    {"statistics", "Counters", "计数"},
    {"status", "State", "状态"},
    {"INTEGER<1-100>", "Interface number", "接口号", nullptr, kPortOid},
    {"INTEGER<1-100>", "VLAN number", "VLAN 号"},
    {"INTEGER<1-100>", "Interface number", "接口号"},
    {"description", "Describe the view", "描述视图"},
    {"TEXT", "Up to 80 characters", "至多 80 个字符"},
    {"debugging", "Debugging switches", "调试开关"},
    {"vlan", "VLAN settings", "VLAN 设置"},
    {"slot", "Slot settings", "槽设置"},
    {"INTEGER<1-9>", "Slot number", "槽号", slot_help, kSlotOid},
    {"note", "Leave a note", "留言"},
    {"TEXT", "Note text", "说明文字", note_help},
    {"quit", "Leave the view", "退出视图"},
    {"undo", "Cancel a setting", "取消设置"},
    {"X.X.X.X", "Address", "地址"},
    {"remark", "Add a remark", "添加备注"},
    {"TEXT1", "Remark words", "备注", remark_help, kCliNone, remark_check},
};

// Numbered by their flag from 1; "quit" goes to every view.
constexpr const char* kTemplates[] = {
    "$1 $2 [ $8 ]", "$1 $3",   "$1 $4",  "$1 $5",      "$1 $6",      "$1 $7",   "$11 $12",
    "$13 $10",      "$13 $21", "$14 $9", "$20 $14 $9", "$15 $8 $16", "$17 $18", "$22 $23",
};

std::vector<std::string> keywords_of(const CliVector* help) {
  std::vector<std::string> keywords;
  if (help != nullptr) {
    CLI_VectorForEach<CmdHelpItem>(
        *help, [&](const CmdHelpItem* item) { keywords.emplace_back(item->keyword); });
  }
  return keywords;
}

// Builds one view type, "htest", with one view of the same name. The steps depend on each other:
// the view needs its type, the templates call elements by number and need them defined, and
// view_type and state.view are looked up once both exist. The fixture owns the help list that
// ask() leaves.
class Help : public CommandLineTest {
 protected:
  Help() {
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    EXPECT_EQ(CLI_CreateCmdTemplet("htest", nullptr, kViewTop), kCliOk);
    EXPECT_EQ(CLI_CreateCmdMode("htest", "htest", kCliNone), kCliOk);
    // The order of kWords gives the numbers used in kTemplates: "display" comes first and is $1,
    // "debugging" is the 13th and is $13. A row put in the middle shifts every number behind it,
    // so new words belong at the end.
    for (const Word& word : kWords) {
      EXPECT_EQ(CLI_DefineCmdElementWithText(word.text, word.oid, kCliNone, kCliNone, word.check,
                                             word.help, kCliNone, kCliNone, kCliNone, word.english,
                                             word.chinese, *elements),
                kCliOk)
          << word.text;
    }
    uint32_t flag = 0;
    for (const char* text : kTemplates) {
      EXPECT_EQ(CLI_InstallCmd("htest", text, 0, *elements, nullptr, nullptr, 0, ++flag), kCliOk)
          << text;
    }
    EXPECT_EQ(CLI_InstallCmd("cli_8f", "$19", 0, *elements, nullptr, nullptr, 0, ++flag), kCliOk);
    view_type = CLI_FindCmdTemplet("htest")->index;
    state.view = CLI_FindCmdMode("htest");
    state.privilege = 1;
    state.complete_blank = 1;
    CFM_SetCfgState(kCfgStateRecovered);
    CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
  }
  ~Help() override {
    CLI_FreeHelpList(help);
    CFM_SetCfgState(kCfgStateNone);
    CFM_SetCfgRun(0, 0);
  }

  // "?" at the end of the line: after a blank (or alone) for the next words, else for the partial
  // word before it. The result, and "@index" on failure.
  std::string ask(const char* line) {
    // Ends the life of the previous list, so pointers into its items must not be used after
    // another ask().
    CLI_FreeHelpList(help);
    std::snprintf(state.input_line, sizeof state.input_line, "%s", line);
    char lowered[kCliLineMax + 1];
    EXPECT_EQ(CLI_StrLowerCopy(state.input_line, lowered), 0U);
    const size_t length = std::strlen(lowered);
    EXPECT_EQ(lowered[length - 1], '?');
    lowered[length - 1] = '\0';
    // The length still counts the "?". For "d?" it is 2 and "d" stands before the mark, so the
    // word is partial; in "dis ?" a blank stands there. The comparison with 1 comes first because
    // for a lone "?" length - 2 would wrap around.
    const bool partial = length > 1 && lowered[length - 2] != ' ';
    CliVector* words = CLI_SplitLine(lowered);
    if (words == nullptr) words = CLI_VectorInit(1);
    std::string word;
    if (partial) {
      // The partial word is copied before its memory is freed, and taken out because the vector
      // must hold only finished words. "display ip?" leaves "display" in it and "ip" in word.
      word = CLI_VectorSlot<char>(*words, words->used - 1);
      void* taken = CLI_VectorTake(*words, words->used - 1);
      VOS_Free_X(taken);
    }
    uint32_t error_index = kCliNone;
    const uint32_t result =
        partial ? CLI_HelpPartialWord(*words, view_type, word, &help, state, error_index)
                : CLI_HelpNextWords(*words, view_type, &help, state, error_index);
    CLI_FreeWordVec(words);
    if (help != nullptr) CLI_SortHelpList(*help);
    std::string text = std::to_string(result);
    // The index is added only when nothing is offered: "display version extra ?" gives "1@2", as
    // the third word, at index 2, is one too many, while "display ?" gives a bare "3".
    if (help == nullptr || CLI_VectorCount(*help) == 0) text += "@" + std::to_string(error_index);
    return text;
  }

  std::string tab(const char* line) {
    std::snprintf(state.input_line, sizeof state.input_line, "%s", line);
    CLI_TabComplete(state);
    return state.input_line;
  }
  // Leaves the line as the last completion wrote it, which lets a further TAB step to the next
  // keyword and not start anew.
  std::string tab_again() {
    CLI_TabComplete(state);
    return state.input_line;
  }

  uint32_t view_type = 0;
  CliTermState state{};
  CliVector* help = nullptr;
};

// Earlier words may be abbreviated as long as one keyword fits: "dis" is enough, but "d" fits
// "debugging", "description" and "display" and fails at index 0. "500" is a number but lies
// outside 1 to 100, so it fails at its own index 2.
TEST_F(Help, ListsTheWordsThatMayComeNext) {
  // The list of the last ask() is still held by the fixture when this check ends. The table
  // therefore closes with a line that offers no item, and new cases that offer some belong above
  // it.
  const ExpectNoPoolLeak no_leak;
  const struct {
    const char* line;
    const char* result;
    std::vector<std::string> keywords;
  } kCases[] = {
      // Every first keyword of the view and of every view, each once.
      {"?",
       "3",
       {"debugging", "description", "display", "note", "quit", "remark", "slot", "undo", "vlan"}},
      {"display ?", "3", {"interface", "ip", "ipv6", "statistics", "status", "version"}},
      {"dis ?", "3", {"interface", "ip", "ipv6", "statistics", "status", "version"}},
      // A complete command offers "<cr>", beside what may still follow.
      {"display interface ?", "15", {"INTEGER<1-100>", "<cr>"}},
      {"display version ?", "15", {"<cr>"}},
      {"display interface 5 ?", "15", {"<cr>"}},
      // Two integers with different texts are two items; equal texts make one.
      {"debugging ?", "3", {"INTEGER<1-100>", "X.X.X.X"}},
      {"vlan ?", "3", {"INTEGER<1-100>"}},
      {"un vl ?", "3", {"INTEGER<1-100>"}},
      // The TEXT takes the rest of the line.
      {"description ?", "3", {"TEXT"}},
      {"description two words ?", "6", {"TEXT", "<cr>"}},
      // A callback offers its own items.
      {"slot 4 ?", "3", {"1", "2"}},
      {"display version extra ?", "1@2"},
      {"foo ?", "0@0"},
      {"d ?", "4@0"},
      {"display interface 500 ?", "2@2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ask(c.line), c.result);
    EXPECT_THAT(keywords_of(help), ElementsAreArray(c.keywords));
  }
}

// A word that equals a keyword does not hide longer ones: "display ip?" lists "ip" and "ipv6". A
// parameter is offered while the typed part can still become one, so behind "debugging" a "1" fits
// the integer and the address, and "1." the address alone.
TEST_F(Help, ListsTheKeywordsAndParametersThatAPartialWordMayBecome) {
  const ExpectNoPoolLeak no_leak;
  const struct {
    const char* line;
    const char* result;
    std::vector<std::string> keywords;
  } kCases[] = {
      {"d?", "3", {"debugging", "description", "display"}},
      {"DIS?", "3", {"display"}},
      {"display i?", "3", {"interface", "ip", "ipv6"}},
      {"display ip?", "3", {"ip", "ipv6"}},
      {"display interface 1?", "15", {"INTEGER<1-100>"}},
      {"display interface x?", "0@2"},
      {"debugging 1?", "3", {"INTEGER<1-100>", "X.X.X.X"}},
      {"debugging 1.?", "3", {"X.X.X.X"}},
      // A finished command offers nothing for a new word.
      {"display version x?", "0@2"},
      {"description x?", "3", {"TEXT", "<cr>"}},
      {"slot 4 2?", "3", {"2"}},
      {"q?", "3", {"quit"}},
      {"x?", "0@0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ask(c.line), c.result);
    EXPECT_THAT(keywords_of(help), ElementsAreArray(c.keywords));
  }
}

// In "slot 42 ?" the typed words end at "42", matched by the element with kPortOid. The element
// with kSlotOid is the one on offer, so its lookup has no word to give.
TEST_F(Help, GivesACallbackTheWordsTypedBeforeIt) {
  EXPECT_EQ(ask("slot 42 ?"), "3");
  EXPECT_EQ(g_port_seen, "42");
  EXPECT_FALSE(g_own_word_seen);
  EXPECT_EQ(ask("note first second ?"), "6");
  EXPECT_EQ(g_text_seen, "first second");
  EXPECT_THAT(keywords_of(help), ElementsAre("TEXT"));  // its own TEXT item, no "<cr>"
}

// Shows the forms a callback gets: "?" where a new word begins, a partial word without its mark,
// and the words of a longer text joined by a blank. The record is only appended to and is compared
// as a whole, so no other test may ask behind "remark" before this one.
TEST_F(Help, LetsATextThatTakesEveryWordOfferItsOwnItems) {
  EXPECT_EQ(ask("remark ?"), "3");
  EXPECT_EQ(ask("remark fir?"), "3");
  EXPECT_EQ(ask("remark first second?"), "6");
  EXPECT_THAT(g_remark_seen, ElementsAre("?", "fir", "first second"));
  EXPECT_THAT(keywords_of(help), ElementsAre("TEXT1"));  // no "<cr>" while it takes words
}

TEST_F(Help, HidesWhatTheTerminalMayNotUse) {
  ASSERT_EQ(ask("display ?"), "3");
  const CmdHelpItem* first = CLI_VectorSlot<CmdHelpItem>(*help, 0);
  EXPECT_STREQ(first->help_text, "Interface status");
  EXPECT_STREQ(first->second_text, "接口状态");
  // With 0 the "quit" installed in "cli_8f" is no longer offered in this view, though nothing was
  // uninstalled.
  state.view->parent_retry = 0;
  ASSERT_EQ(ask("q?"), "0@0");
  EXPECT_THAT(keywords_of(help), IsEmpty());
}

// A word that fits one keyword is replaced by it and a blank, and the rest of the line stays as
// typed: "DISPLAY" keeps its capitals and "display  in" its two blanks.
TEST_F(Help, CompletesTheLastWordWithTab) {
  const ExpectNoPoolLeak no_leak;
  const struct {
    const char* line;
    const char* completed;
  } kCases[] = {
      {"dis", "display "},
      {"DISPLAY VER", "DISPLAY version "},
      {"display  in", "display  interface "},
      {"un vl", "un vlan "},
      {"q", "quit "},
      {"display x", "display x"},
      {"display interface 5", "display interface 5"},  // no keyword to give
      {"! dis", "! dis"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    // Clears what the previous case left of its completion. The new value is built in full before
    // it is assigned, so state.view on the right still reads the old pointer.
    state = CliTermState{.privilege = 1, .view = state.view, .complete_blank = 1};
    EXPECT_EQ(tab(c.line), c.completed);
  }
}

// The first TAB extends "sta" to "stat", the longest start shared by "statistics" and "status".
// That prefix is remembered for the next ones, because the word then standing in the line,
// "statistics", would fit only itself.
TEST_F(Help, CyclesThroughTheKeywordsOfAnAmbiguousWord) {
  EXPECT_EQ(tab("display sta"), "display stat");  // the common prefix, no blank
  EXPECT_STREQ(state.complete_prefix, "stat");
  EXPECT_EQ(tab_again(), "display statistics");
  EXPECT_EQ(tab_again(), "display status");
  EXPECT_EQ(tab_again(), "display statistics");
  // Without a longer common prefix the first keyword other than the word comes first.
  EXPECT_EQ(tab("de"), "description");
  // The cycle does not follow the alphabet: "description" precedes "debugging", as "$11 $12"
  // precedes "$13 $10" in kTemplates.
  EXPECT_EQ(tab_again(), "debugging");
  EXPECT_EQ(tab_again(), "description");
  // A word typed anew starts a new completion.
  EXPECT_EQ(tab("display ipv"), "display ipv6 ");
  EXPECT_STREQ(state.complete_prefix, "");
}

// With complete_blank at 0 the common prefix gets a blank behind it. The field is 1 afterwards, so
// the request holds for one completion.
TEST_F(Help, LetsACallbackAskForABlankAfterAPartialCompletion) {
  state.complete_blank = 0;
  EXPECT_EQ(tab("display sta"), "display stat ");
  EXPECT_EQ(state.complete_blank, 1U);
  EXPECT_EQ(tab("dis"), "display ");
}

// The line has 253 characters, and "display " in place of "dis" would make it 258. The text is
// then left whole, not cut, and both completion strings end up empty.
TEST_F(Help, ClearsTheCompletionWhenTheLineWouldBecomeTooLong) {
  std::string line(250, ' ');
  line += "dis";
  EXPECT_EQ(tab(line.c_str()), line);
  EXPECT_STREQ(state.complete_candidate, "");
  EXPECT_STREQ(state.complete_prefix, "");
}

// Seven calls leave five items. A keyword is told apart by its spelling alone, so the second "ip"
// is dropped despite its other text. A parameter also counts its English text: "Slot number" makes
// a second "INTEGER<1-9>", while a row that differs only by its Chinese text does not.
TEST(HelpItems, KeepOneItemForEachKeywordAndEachTextOfAParameter) {
  start_os();
  const ExpectNoPoolLeak no_leak;
  CliVector* help = nullptr;
  const CliMessageRow rows[] = {{0, "Port number", "端口号", nullptr}};
  EXPECT_EQ(CLI_AddHelpItem("ip", "IP", nullptr, &help), 0U);
  EXPECT_EQ(CLI_AddHelpItem("ip", "Other text", nullptr, &help), 0U);  // same keyword
  EXPECT_EQ(CLI_AddHelpItem("IP", "IP", nullptr, &help), 0U);          // case counts
  EXPECT_EQ(CLI_AddHelpItem("INTEGER<1-9>", "Port number", nullptr, &help), 0U);
  EXPECT_EQ(CLI_AddHelpItemById("INTEGER<1-9>", rows, 0, &help), 0U);  // the same English
  EXPECT_EQ(CLI_AddHelpItem("INTEGER<1-9>", "Slot number", nullptr, &help), 0U);
  // Both strings are temporaries that end with the statement, so the item must hold copies. The
  // keyword is cut from 70 to 64 characters, the text from 300 to kHelpTextMax.
  EXPECT_EQ(CLI_AddHelpItem(std::string(70, 'k'), std::string(300, 't').c_str(), nullptr, &help),
            0U);
  EXPECT_THAT(keywords_of(help),
              ElementsAre("ip", "IP", "INTEGER<1-9>", "INTEGER<1-9>", std::string(64, 'k')));
  const auto* longest = CLI_VectorSlot<CmdHelpItem>(*help, 4);
  EXPECT_EQ(std::strlen(longest->help_text), kHelpTextMax);
  EXPECT_STREQ(longest->second_text, "");
  CLI_FreeHelpList(help);
  EXPECT_EQ(help, nullptr);
}

// Numbers are ordered by value, since as text "10" would come before "9". "<cr>" needs a rule of
// its own, because by its first character it would stand ahead of the letters.
TEST(HelpItems, SortNumbersFirstAndTheEndOfTheCommandLast) {
  start_os();
  CliVector* help = nullptr;
  for (const char* keyword : {"<cr>", "vlan", "10", "INTEGER<1-9>", "9", "<cr>", "abc"}) {
    CLI_AddHelpItem(keyword, keyword, nullptr, &help);
  }
  CLI_SortHelpList(*help);
  EXPECT_THAT(keywords_of(help), ElementsAre("9", "10", "INTEGER<1-9>", "abc", "vlan", "<cr>"));
  EXPECT_EQ(CLI_CompareHelpWords("<cr>", "<cr>"), 0);
  CLI_FreeHelpList(help);
}

// With room 9, "one two three four" is cut at the blank behind "two"; the rest, "three four", has
// 10 characters and is cut again. The blank at a cut belongs to neither piece.
TEST(HelpItems, WrapLongTextsAtTheLastBlankWithinTheLine) {
  const struct {
    const char* text;
    size_t room;
    std::vector<std::string_view> pieces;
  } kCases[] = {
      {"short text", 20, {"short text"}},
      {"  leading blanks go", 20, {"leading blanks go"}},
      {"one two three four", 9, {"one two", "three", "four"}},
      {"one two three", 7, {"one two", "three"}},           // a blank right at the room's end
      {"abcdefghijkl mn", 5, {"abcde", "fghij", "kl mn"}},  // no blank: cut at the end
      {"", 10, {""}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_THAT(CLI_WrapText(c.text, c.room), ElementsAreArray(c.pieces));
  }
}

TEST_F(Help, NamesTheViewInTheHeaderOfABareQuestionMark) {
  EXPECT_EQ(CLI_HelpHeader(state), "");  // a top view other than the user view
  const struct {
    const char* view;
    const char* header;
  } kCases[] = {
      {"monitor", "\r\nUser view commands:"},
      {"system", "\r\nSystem view commands:"},
      {"user-interface", "\r\nUser-interface view commands:"},
  };
  for (const auto& c : kCases) {
    state.view = CLI_FindCmdMode(c.view);
    ASSERT_NE(state.view, nullptr) << c.view;
    EXPECT_EQ(CLI_HelpHeader(state), c.header);
  }
  state.language = 1;
  std::vector<std::string> chinese;
  for (const char* view : {"visit", "monitor", "system", "user-interface"}) {
    state.view = CLI_FindCmdMode(view);
    chinese.push_back(CLI_HelpHeader(state));
  }
  EXPECT_NE(chinese[0], chinese[1]);
  std::string all;
  // The null byte keeps the four headers apart in the file. It is built with a count because
  // appending the literal "\0" would add nothing.
  for (const std::string& text : chinese) all += to_gbk(text) + std::string(1, '\0');
  const TempDir directory;
  write_file(directory / "gbk", all);
  std::string expected;
  for (const std::string& text : chinese) expected += text + std::string(1, '\0');
  // iconv decodes with its own GBK tables, so to_gbk is not checked against itself; the test needs
  // that program on the machine.
  EXPECT_EQ(must_run("iconv -f GBK -t UTF-8 " + directory / "gbk"), expected);
}

// A row beyond its table gives no text: two parameter items whose rows lie beyond it are equal,
// as an item without texts is to them, while a row inside it gives an item of its own.
TEST_F(Help, ReadsNoRowBeyondItsTable) {
  const ExpectNoPoolLeak no_leak;
  CliVector* list = nullptr;
  // std::size(kHelp) is the smallest index beyond the table, the one that a bound off by one would
  // let through.
  EXPECT_EQ(CLI_AddHelpItemById("INTEGER<1-9>", kHelp, std::size(kHelp), &list), 0U);
  EXPECT_EQ(CLI_AddHelpItemById("INTEGER<1-9>", kHelp, kCliNone, &list), 0U);
  EXPECT_EQ(CLI_AddHelpItem("INTEGER<1-9>", nullptr, nullptr, &list), 0U);
  EXPECT_EQ(CLI_AddHelpItemById("INTEGER<1-9>", kHelp, 1, &list), 0U);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(CLI_VectorCount(*list), 2U);
  CLI_FreeHelpList(list);
}

// Neither function hands a list out, so each has to free its own even with no session to write to.
// "zzz" has no word before it and so fails at index 0.
TEST_F(Help, WritesNothingAndLeaksNothingOnALineWithoutSession) {
  const ExpectNoPoolLeak no_leak;
  CliVector* none = CLI_VectorInit(1);
  uint32_t error_index = 0;
  std::snprintf(state.input_line, sizeof state.input_line, "?");
  EXPECT_EQ(CLI_ShowNextWordsHelp(*none, state, error_index), kGradeIncomplete);
  EXPECT_EQ(CLI_ShowPartialWordHelp(*none, "zzz", state, error_index), kGradeUnrecognized);
  EXPECT_EQ(error_index, 0U);
  CLI_VectorFree(none);
}

}  // namespace
}  // namespace yrn::test
