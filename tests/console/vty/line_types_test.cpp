// The line types of the standard table and the callbacks that judge and explain line words, given
// the words typed for the other parameters of the command as the matcher hands them over.

#include "console/vty/line_types.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "console/cli/help.h"
#include "console/terminal/lines.h"
#include "console/vty/server.h"
#include "support/library/os_fixture.h"

namespace yrn::test {
namespace {

// The words of one command as typed, each with the OID of its element; the word judged comes last.
class Typed {
 public:
  using Words = std::vector<std::pair<uint32_t, std::string>>;
  // Fills the two vectors in step, so an element and its word sit at the same position. A callback
  // can then find the word typed for another parameter by that element's OID. The vectors hold raw
  // pointers into this object, so it must outlive each call that is given them.
  explicit Typed(const Words& words) {
    path_ = CLI_VectorInit(1);
    words_ = CLI_VectorInit(1);
    for (const auto& [oid, word] : words) {
      CmdElement& element = elements_.emplace_back();
      element.kind = kCmdElementNode;
      element.oid = oid;
      texts_.push_back(word);
      CLI_VectorSet(*path_, &element);
      CLI_VectorSet(*words_, texts_.back().data());
    }
    // The candidate borrows the path vector, which the destructor frees once through path_.
    candidate_.path = path_;
  }
  // A copy would free the same two vectors twice and point into the other object's storage.
  Typed(const Typed&) = delete;
  Typed& operator=(const Typed&) = delete;
  ~Typed() {
    CLI_VectorFree(path_);
    CLI_VectorFree(words_);
  }

  CliVector* words() const { return words_; }
  CmdCandidate* context() { return &candidate_; }

 private:
  // Deques, because emplace_back and push_back leave earlier entries at their addresses. A growing
  // std::vector would move them and leave stale pointers in path_ and words_, short strings
  // included, as their characters may lie inside the string object.
  std::deque<CmdElement> elements_;
  std::deque<std::string> texts_;
  CliVector* path_ = nullptr;
  CliVector* words_ = nullptr;
  CmdCandidate candidate_{};
};

constexpr uint32_t kLastNumberOid = 0x1400104;

using Help = uint32_t (*)(const char*, CliVector*, CmdCandidate*, CliVector**);

// The keywords of the help items, or "none" when the callback gave none.
std::string help_of(Help help, const char* word, Typed& typed) {
  // Starts as null, so a callback that hands back no list can be told from one that does.
  CliVector* items = nullptr;
  const uint32_t result = help(word, typed.words(), typed.context(), &items);
  std::string keywords;
  if (items != nullptr) {
    CLI_VectorForEach<CmdHelpItem>(*items, [&](const CmdHelpItem* item) {
      keywords += (keywords.empty() ? "" : " ") + std::string(item->keyword);
    });
    // The keywords have been copied into the string by now, so the list can go.
    CLI_FreeHelpList(items);
  }
  // A refusal that still hands out items reads "1 with vty", and a success without items reads as
  // an empty string. Neither equals "none", so a result and list that disagree fail the
  // comparison.
  if (result != 0) return keywords.empty() ? "none" : "1 with " + keywords;
  return keywords;
}

// Sets up the type table and the VTY user limit for each test. The limit is a global that outlives
// the fixture, so it is set on the way in and again on the way out.
class LineTypes : public testing::Test {
 protected:
  LineTypes() {
    start_os();
    LINE_InitTypeVector();
    // The standard table: 1 console, 32 TTY, 1 AUX and 15 VTY lines.
    for (const auto& [kind, count] :
         {std::pair{kLineCon, 1}, {kLineTty, 32}, {kLineAux, 1}, {kLineVty, 15}}) {
      // The second argument is a count less one: 15 VTY lines pass 14 and get the range 0 to 14,
      // while 32 TTY lines pass 31 and get 1 to 32.
      LINE_RegisterType(kind, count - 1);
    }
    // Five users leave vty 0 to 4 usable out of the 15 registered. Absolute numbers then run from
    // 0 to 38, as 1 + 32 + 1 + 5 makes 39 lines.
    g_ulMaxVtyUser = 5;
  }
  ~LineTypes() override { g_ulMaxVtyUser = 5; }
};

TEST_F(LineTypes, RegisterTheStandardRangesOnceEach) {
  EXPECT_EQ(LINE_GetTypeTotal(), 49U);
  LINE_RegisterType(kLineVty, 3);
  LINE_RegisterType(7, 3);
  EXPECT_EQ(LINE_GetTypeTotal(), 49U) << "a second vty and an unknown kind add nothing";
  struct Row {
    const char* name;
    const char* found;
    uint32_t first;
    uint32_t last;
  };
  // A name is found by its beginning and in either case. The vty range here is the registered one,
  // up to 14, which the user limit does not shorten.
  for (const Row& row : {Row{"t", "tty", 1, 32}, Row{"CON", "console", 0, 0},
                         Row{"aux", "aux", 0, 0}, Row{"Vty", "vty", 0, 14}}) {
    const LineTypeRecord* type = LINE_FindType(row.name);
    ASSERT_NE(type, nullptr) << row.name;
    EXPECT_STREQ(type->szName, row.found);
    EXPECT_EQ(type->ulFirst, row.first);
    EXPECT_EQ(type->ulLast, row.last);
  }
  EXPECT_EQ(LINE_FindType(""), nullptr);
  EXPECT_EQ(LINE_FindType("x"), nullptr);
}

TEST_F(LineTypes, SplitTakesTheTrailingDigits) {
  struct Row {
    const char* word;
    uint32_t result;
    const char* type;
    uint32_t number;
  };
  const std::string long_name = std::string(41, 'a') + "1";
  // The split knows no ranges, so tty000 passes although TTY lines start at 1. A word without
  // digits gives kCliNone as its number. 4294967296 is one more than a uint32_t holds and is
  // refused, not wrapped to 0.
  const Row rows[] = {
      {"vty0", 0, "vty", 0},       {"tty007", 0, "tty", 7},
      {"tty000", 0, "tty", 0},     {"aux", 0, "aux", kCliNone},
      {"12", 0, "", 12},           {"vty99999999999", 1, "", 0},
      {"vty4294967296", 1, "", 0}, {long_name.c_str(), 1, "", 0},
  };
  for (const Row& row : rows) {
    std::string type;
    uint32_t number = 0;
    EXPECT_EQ(LINE_SplitTypeNumber(row.word, type, number), row.result) << row.word;
    if (row.result != 0) continue;
    EXPECT_EQ(type, row.type) << row.word;
    EXPECT_EQ(number, row.number) << row.word;
  }
}

TEST_F(LineTypes, NumbersAfterATypeWordStayInItsRange) {
  struct Row {
    const char* type;  // null for an absolute number
    const char* word;
    // The value the check returns: 0 takes the word, 1 refuses it.
    uint32_t accepted;
  };
  // With five VTY users, 4 is the last number taken after vty. A leading zero or a closing
  // question mark does not get a word refused, but a sign, a letter or an empty word does.
  const Row rows[] = {
      {"vty", "0", 0},     {"vty", "4", 0},    {"vty", "5", 1},    {"tty", "0", 1},
      {"tty", "1", 0},     {"tty", "32", 0},   {"tty", "33", 1},   {"console", "0", 0},
      {"vty", "04?", 0},   {"vty", "-1", 1},   {"vty", "", 1},     {"vty", "1a", 1},
      {"nothing", "0", 1}, {nullptr, "38", 0}, {nullptr, "39", 1}, {nullptr, "0", 0},
  };
  for (const Row& row : rows) {
    Typed typed(row.type == nullptr
                    ? Typed::Words{{kLineOidFirstNumber, row.word}}
                    : Typed::Words{{kLineOidTypeWord, row.type}, {kLineOidFirstNumber, row.word}});
    EXPECT_EQ(LINE_CheckNumber(row.word, typed.words(), typed.context()), row.accepted)
        << (row.type == nullptr ? "" : row.type) << " " << row.word;
  }
}

TEST_F(LineTypes, TypeWordsMatchOneVisibleTypeAndHelpListsThem) {
  // One typed line serves all the rows, since the word to judge is passed as an argument of its
  // own.
  Typed typed({{kLineOidTypeWord, "?"}});
  struct Row {
    const char* word;
    uint32_t accepted;
  };
  for (const Row& row : {Row{"t", 0}, Row{"TTY", 0}, Row{"v", 0}, Row{"x", 1}, Row{"", 1},
                         Row{"a", 0}, Row{"c?", 0}}) {
    EXPECT_EQ(LINE_CheckTypeName(row.word, typed.words(), typed.context()), row.accepted)
        << row.word;
  }
  EXPECT_EQ(help_of(LINE_HelpTypeName, "?", typed), "console tty aux vty");
  EXPECT_EQ(help_of(LINE_HelpTypeName, "v", typed), "vty");

  // With no VTY users the type stays registered, but the checks refuse it and the help leaves it
  // out.
  g_ulMaxVtyUser = 0;
  EXPECT_EQ(LINE_CheckTypeName("vty", typed.words(), typed.context()), 1U);
  EXPECT_EQ(help_of(LINE_HelpTypeName, "?", typed), "console tty aux");
  EXPECT_EQ(LINE_CheckTypeNumber("vty0", typed.words(), typed.context()), 1U);
  EXPECT_EQ(help_of(LINE_HelpTypeNumber, "vty", typed), "none");
  Typed vty({{kLineOidTypeWord, "vty"}, {kLineOidFirstNumber, "?"}});
  EXPECT_EQ(help_of(LINE_HelpFirstNumber, "?", vty), "none");
  Typed absolute({{kLineOidFirstNumber, "?"}});
  EXPECT_EQ(help_of(LINE_HelpFirstNumber, "?", absolute), "INTEGER<0-33>")
      << "the absolute limit is computed signed";
}

TEST_F(LineTypes, JoinedWordsNameOneLine) {
  Typed typed({{kLineOidTypeNumber, "?"}});
  struct Row {
    const char* word;
    uint32_t accepted;
  };
  // Both halves are needed: "vty" lacks a number and "7" lacks a type, though the split alone
  // takes such words. The type may be shortened, as in t1.
  for (const Row& row :
       {Row{"vty0", 0}, Row{"vty4", 0}, Row{"vty5", 1}, Row{"tty1", 0}, Row{"tty0", 1},
        Row{"t1", 0}, Row{"vty", 1}, Row{"7", 1}, Row{"aux0", 0}, Row{"x1", 1}}) {
    EXPECT_EQ(LINE_CheckTypeNumber(row.word, typed.words(), typed.context()), row.accepted)
        << row.word;
  }
  // Help gives the whole range of the type even after some digits, as for tty3. A number already
  // outside it, such as vty9, gets none.
  EXPECT_EQ(help_of(LINE_HelpTypeNumber, "vty", typed), "INTEGER<0-4>");
  EXPECT_EQ(help_of(LINE_HelpTypeNumber, "tty3", typed), "INTEGER<1-32>");
  EXPECT_EQ(help_of(LINE_HelpTypeNumber, "vty9", typed), "none");
  EXPECT_EQ(help_of(LINE_HelpTypeNumber, "?", typed), "none");
}

TEST_F(LineTypes, FirstNumberHelpGivesTheRange) {
  struct Row {
    const char* type;
    const char* expected;
  };
  for (const Row& row : {Row{"vty", "INTEGER<0-4>"}, Row{"tty", "INTEGER<1-32>"},
                         Row{"console", "INTEGER<0-0>"}, Row{nullptr, "INTEGER<0-38>"}}) {
    Typed typed(row.type == nullptr
                    ? Typed::Words{{kLineOidFirstNumber, "?"}}
                    : Typed::Words{{kLineOidTypeWord, row.type}, {kLineOidFirstNumber, "?"}});
    EXPECT_EQ(help_of(LINE_HelpFirstNumber, "?", typed), row.expected);
    EXPECT_EQ(help_of(LINE_HelpOneNumber, "?", typed), row.expected);
  }
  Typed typed({{kLineOidTypeWord, "vty"}, {kLineOidFirstNumber, "9"}});
  EXPECT_EQ(help_of(LINE_HelpFirstNumber, "9", typed), "none");
}

TEST_F(LineTypes, LastNumbersLieAboveTheFirst) {
  struct Row {
    Typed::Words before;
    const char* last;
    // 0 takes the number. An equal last number, or one past the range, gives 1, while 0 typed
    // after a larger first number gives 2.
    uint32_t result;
  };
  // The first number may come from a word of its own, from a joined word such as vty1, or stand
  // alone as an absolute number, which moves the upper end to 38.
  const Row rows[] = {
      {{{kLineOidTypeWord, "vty"}, {kLineOidFirstNumber, "0"}}, "4", 0},
      {{{kLineOidTypeWord, "vty"}, {kLineOidFirstNumber, "0"}}, "5", 1},
      {{{kLineOidTypeWord, "vty"}, {kLineOidFirstNumber, "2"}}, "2", 1},
      {{{kLineOidTypeWord, "vty"}, {kLineOidFirstNumber, "2"}}, "0", 2},
      {{{kLineOidTypeWord, "tty"}, {kLineOidFirstNumber, "1"}}, "32", 0},
      {{{kLineOidTypeWord, "tty"}, {kLineOidFirstNumber, "1"}}, "33", 1},
      {{{kLineOidTypeNumber, "vty1"}}, "3", 0},
      {{{kLineOidTypeNumber, "vty1"}}, "1", 1},
      {{{kLineOidFirstNumber, "3"}}, "38", 0},
      {{{kLineOidFirstNumber, "3"}}, "39", 1},
      {{{kLineOidFirstNumber, "3"}}, "0", 2},
      {{{kLineOidTypeWord, "nothing"}, {kLineOidFirstNumber, "1"}}, "3", 1},
  };
  for (const Row& row : rows) {
    Typed::Words words = row.before;
    // The judged word goes last, behind the words among which the callback must find the type and
    // the first number.
    words.emplace_back(kLastNumberOid, row.last);
    Typed full(words);
    EXPECT_EQ(LINE_CheckLastNumber(row.last, full.words(), full.context()), row.result)
        << row.before.back().second << " then " << row.last;
  }
}

}  // namespace
}  // namespace yrn::test
