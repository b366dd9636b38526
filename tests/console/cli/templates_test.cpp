// Template installation: the trees that templates build, read back as templates and built again;
// the refused forms, which leave the tree, the element vector and the pool as they were.

#include "console/cli/templates.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "console/cli/tree_walk.h"
#include "os/memory/level.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

using Commands = std::vector<std::string>;

// Installs command templates, in which "$n" names the n-th defined element, and examines the trees
// that result. The constructor defines the elements that the tests mean by "$1" to "$20", and
// fresh_view_type gives a test an empty tree to install into. uncompiled lists a tree as command
// lines and template_of turns such a line back into a template, so a tree can be rebuilt and
// compared with the first. Other tests follow the nodes directly, or count pool blocks to show
// that a refused template leaves nothing behind.
class Templates : public CommandLineTest {
 protected:
  Templates() {
    const char* words[] = {
        "display",   "ip",         "version", "INTEGER<1-100>", "STRING<1-30>", "TEXT",
        "HEX<0-ff>", "ENUM<a b >", "X.X.X.X", "interface",      "verbose",      "brief",
        "HH:MM:SS",  "YYYY/MM/DD", "N.H-H-H", "H-H-H",          "undo",         "all",
    };
    // The OID follows the position: used is still 0 when "display" is defined, so $1 gets
    // 0x1500100, $2 gets 0x1500101 and so on.
    for (const char* word : words) EXPECT_EQ(define(word, 0x1500100 + elements->used), kCliOk);
    // A refused definition still takes up its position. That is why "last" becomes $20, and why
    // the vector ends with 20 positions used but 19 filled.
    EXPECT_EQ(define("STRING<9-1>"), kCliRefused);  // $19 stays empty
    EXPECT_EQ(define("last"), kCliOk);              // $20
  }

  static CmdTemplet& fresh_view_type(const char* name) {
    EXPECT_EQ(CLI_CreateCmdTemplet(name, nullptr, kViewTop), kCliOk);
    return *CLI_FindCmdTemplet(name);
  }

  // Joins the tokens of each listed command with a blank before each one, which is why expected
  // lines begin with a blank, as " display ip" does. The tokens are copied into strings first,
  // since CLI_FreeUncompiled then frees them; the outer vector is freed separately.
  static Commands uncompiled(const CmdTemplet& view_type) {
    CliVector* vector = CLI_VectorInit(1);
    EXPECT_EQ(CLI_UncompileCmdTree(view_type.root, *vector, view_type.index), kCliOk);
    Commands commands;
    CLI_VectorForEach<CliVector>(*vector, [&](const CliVector* tokens) {
      std::string line;
      CLI_VectorForEach<char>(*tokens,
                              [&](const char* token) { line += " " + std::string(token); });
      commands.push_back(line);
    });
    CLI_FreeUncompiled(*vector);
    CLI_VectorFree(vector);
    return commands;
  }

  // The template that builds a listed command again from the same elements.
  std::string template_of(const std::string& command) const {
    std::map<std::string, size_t> numbers;
    for (size_t i = 1; i <= elements->used; ++i) {
      // Position 19 holds no element and has to be skipped.
      if (const CmdElement* e = element(i)) {
        const std::string text = e->descriptor->text;
        // Both kinds of TEXT have the same descriptor text, but a listing shows them as TEXT0 and
        // TEXT1, so the descriptor's max has to tell them apart.
        const bool text_one = text == "TEXT" && e->descriptor->max == 1;
        // try_emplace keeps the first number found for a text, so a word defined twice is written
        // back with its lowest position.
        numbers.try_emplace(text == "TEXT" ? (text_one ? "TEXT1" : "TEXT0") : text, i);
      }
    }
    std::string text;
    size_t at = 0;
    while (at < command.size()) {
      const size_t start = command.find_first_not_of(' ', at);
      if (start == std::string::npos) break;
      // After the last token find gives npos, which min cuts down to the length of the command.
      const size_t end = std::min(command.find(' ', start), command.size());
      const std::string token = command.substr(start, end - start);
      const auto number = numbers.find(token);
      // Brackets, bars and repeat marks are not elements and pass through unchanged: " display [
      // ip ]" becomes " $1 [ $2 ]".
      text += " " + (number == numbers.end() ? token : "$" + std::to_string(number->second));
      at = end;
    }
    return text;
  }

  // What the tree keeps in the pool besides what a view type has from its start: its tables and
  // the root with its alternatives vector.
  static uint32_t tree_blocks(const CmdTemplet& view_type) {
    // The 3 stands for the root: one node and two blocks for its alternatives vector, which the
    // loop below counts again. In an empty tree 0 - 3 wraps around, the root adds 3, and the
    // unsigned sum is 0 as it should be.
    uint32_t blocks = CLI_VectorCount(*view_type.records) - 3;
    CLI_VectorForEach<CmdElement>(*view_type.nodes, [&](const CmdElement* node) {
      ++blocks;
      // A branch owns two blocks for its vector and one more for each alternative in it.
      if (node->is_branch()) blocks += 2 + CLI_VectorCount(*node->alternatives);
    });
    return blocks;
  }
  // Counts the descriptors added from position from onwards. A plain word is one block; an ENUM
  // has two more for its word vector and one for each word, so "ENUM<x y z >" comes to 1 + 2 + 3 =
  // 6.
  static uint32_t descriptor_blocks(size_t from) {
    uint32_t blocks = 0;
    const CliVector& table = *command_line().word_descs;
    for (size_t i = from; i < table.used; ++i) {
      const auto* desc = static_cast<const CmdWordDesc*>(table.slots[i]);
      blocks += 1 + (desc->enum_words == nullptr ? 0 : 2 + CLI_VectorCount(*desc->enum_words));
    }
    return blocks;
  }

  uint32_t install(const CmdTemplet& view_type, std::string_view text, uint32_t level = 1) const {
    return CLI_InstallCmd(view_type.name, text, level, *elements, nullptr, nullptr, 0, 0);
  }
};

struct Installed {
  const char* text;
  const char* listed;
};

// In the order of the listing: commands that share words come together.
constexpr Installed kTemplates[] = {
    {" $1 $2 ", " display ip"},
    {" $1 $10 [ $4 ]", " display interface [ INTEGER<1-100> ]"},
    {"$1 $10 { $11 | $12 } *", " display interface { verbose | brief } *"},
    {"\t$1 $3\r\n", " display version"},
    {"$17 $1 [ $9 | $5 ] #<1-3>", " undo display [ X.X.X.X | STRING<1-30> ] #<1-3>"},
    {"$18 { $7 [ $8 ] | $13 $14 } &<1-2>",
     " all { HEX<0-FF> [ ENUM{a,b} ] | HH:MM:SS YYYY/MM/DD } &<1-2>"},
    {"$15 $6", " N.H-H-H TEXT0"},
    {"$16 [ { $2 | $3 } ] $20", " H-H-H [ { ip | version } ] last"},
    {"$16 [ { $2 | $3 } ] $20", " H-H-H [ { ip | version } ] last"},
};

uint32_t check_any(const char*, CliVector*, CmdCandidate*) { return 0; }
uint32_t help_none(const char*, CliVector*, CmdCandidate*, CliVector**) { return 0; }

TEST_F(Templates, ListBackAsTheyWereWrittenAndBuildTheSameTreeAgain) {
  ASSERT_EQ(CLI_DefineCmdElement("TEXT1", 0x1500121, 0, 0, check_any, help_none, 0, 0, 0, kHelp, 0,
                                 *elements),
            kCliOk);                                  // $21
  ASSERT_EQ(define("X.X.X.X/M", 0x1500122), kCliOk);  // $22
  std::vector<Installed> templates(std::begin(kTemplates), std::end(kTemplates));
  templates.push_back({"$9 $22 [ $21 ]", " X.X.X.X X.X.X.X/M [ TEXT1 ]"});
  CmdTemplet& first = fresh_view_type("first");
  for (const Installed& command : templates) {
    SCOPED_TRACE(command.text);
    EXPECT_EQ(install(first, command.text), kCliOk);
  }
  const Commands listed = uncompiled(first);
  // The template that starts with $16 is in the list twice. Installing it again makes another
  // record instead of being refused, so all ten installations have to appear in the listing.
  ASSERT_EQ(listed.size(), templates.size());
  Commands expected;
  for (const Installed& command : templates) expected.emplace_back(command.listed);
  // Sorting both sides checks which commands are listed, apart from their order. The order is
  // checked below, where the rebuilt tree must list exactly like the first.
  std::sort(expected.begin(), expected.end());
  Commands sorted = listed;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, expected);

  CmdTemplet& second = fresh_view_type("second");
  for (const std::string& command : listed) {
    SCOPED_TRACE(command);
    EXPECT_EQ(install(second, template_of(command)), kCliOk);
  }
  EXPECT_EQ(uncompiled(second), listed);
  EXPECT_EQ(CLI_VectorCount(*second.records), templates.size());
}

TEST_F(Templates, BuildEveryTreeThatRandomTemplatesAllowAndListItBackAlike) {
  const char* tokens[] = {"$1", "$2", "$3", "$4", "$5",     "$9",     "[",  "]",
                          "{",  "}",  "|",  "*",  "#<1-2>", "&<0-3>", "$6", "$20"};
  std::mt19937 random(17);
  std::uniform_int_distribution<size_t> token(0, std::size(tokens) - 1);
  std::uniform_int_distribution<size_t> length(1, 9);
  CmdTemplet& view_type = fresh_view_type("random");
  // Listed while still empty, so that a refusal in the very first round already has something to
  // be compared with.
  Commands listed = uncompiled(view_type);
  uint32_t installed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Strings together one to nine tokens with no regard for grammar, so unbalanced groups and
    // stray marks come up along with valid templates.
    for (size_t n = length(random); n != 0; --n) text += std::string(" ") + tokens[token(random)];
    SCOPED_TRACE(text);
    // Taken anew in each round, because accepted templates make the tree grow; a refusal must
    // bring the pool back to exactly this count.
    const uint32_t blocks = pool_blocks_in_use();
    if (install(view_type, text) == kCliOk) {
      ++installed;
      listed = uncompiled(view_type);
      ASSERT_EQ(listed.size(), installed);
      continue;
    }
    ASSERT_EQ(pool_blocks_in_use(), blocks);
    ASSERT_EQ(uncompiled(view_type), listed);
  }
  // Makes sure that enough templates were accepted for the comparison to mean something; if nearly
  // all were refused, the rest would pass on an almost empty tree.
  EXPECT_GT(installed, 100U);
  CmdTemplet& again = fresh_view_type("again");
  for (const std::string& command : listed) {
    ASSERT_EQ(install(again, template_of(command)), kCliOk) << command;
  }
  EXPECT_EQ(uncompiled(again), listed);
}

// Two readings of one tree: the walk must lead along every word sequence that the expansion gives
// and offer the end after it.
TEST_F(Templates, WalkAlongEveryExpandedSequence) {
  const char* tokens[] = {"$1", "$2", "$3", "$4", "[", "]", "{", "}", "|", "*", "#<1-2>", "&<0-2>"};
  std::mt19937 random(29);
  std::uniform_int_distribution<size_t> token(0, std::size(tokens) - 1);
  std::uniform_int_distribution<size_t> length(1, 7);
  CmdTemplet& view_type = fresh_view_type("walked");
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (size_t n = length(random); n != 0; --n) text += std::string(" ") + tokens[token(random)];
    // The result is ignored on purpose: a refused template leaves the tree alone, and the
    // assertion after the loop requires more than 20 commands.
    install(view_type, text);
  }
  ASSERT_GT(CLI_VectorCount(*view_type.records), 20U);
  CliVector* sequences = CLI_ExpandCmdPaths(view_type.root, view_type.index);
  ASSERT_NE(sequences, nullptr);
  uint32_t walked = 0;
  CLI_VectorForEach<CliVector>(*sequences, [&](const CliVector* sequence) {
    CliVector* path = CLI_VectorInit(1);
    CliVector* offers = CLI_VectorInit(1);
    bool ended = false;
    // Runs one step past the last word: for a sequence of two words, steps 0 and 1 look for the
    // words and step 2 for the end.
    for (size_t i = 0; i <= sequence->used; ++i) {
      // The end elements of the previous step were freed, so their pointers must be gone before
      // the offers are read again.
      CLI_VectorClear(*offers);
      ASSERT_EQ(CLI_CollectNextElements(*path, view_type.index, *offers), 0U);
      bool offered = false;
      CLI_VectorForEach<CmdElement>(*offers, [&](CmdElement* offer) {
        if (CLI_IsEndElement(*offer)) {
          ended = ended || i == sequence->used;
          // End elements are made for the caller, who has to free them. The other offers are nodes
          // of the tree and must be left alone.
          CLI_FreeEndElement(offer);
        } else if (i < sequence->used && offer == sequence->slots[i]) {
          offered = true;
        }
      });
      if (i == sequence->used) break;
      // A failed assertion leaves just this lambda, so the remaining sequences are still walked.
      ASSERT_TRUE(offered) << "word " << i;
      CLI_VectorSetIndex(*path, i, sequence->slots[i]);
    }
    EXPECT_TRUE(ended);
    ++walked;
    CLI_VectorFree(offers);
    CLI_VectorFree(path);
  });
  CLI_FreeCmdPaths(sequences);
  EXPECT_GT(walked, 20U);
}

TEST_F(Templates, CountTheCommandsThatAcceptAPath) {
  ASSERT_EQ(define("TEXT"), kCliOk);  // $21, another TEXT than $6
  CmdTemplet& view_type = fresh_view_type("counted");
  ASSERT_EQ(install(view_type, "$1 $2"), kCliOk);
  ASSERT_EQ(install(view_type, "$1 $3 [ $4 ]"), kCliOk);
  ASSERT_EQ(install(view_type, "$17 $6"), kCliOk);
  ASSERT_EQ(install(view_type, "$17 $21"), kCliOk);
  ASSERT_EQ(install(view_type, "$18 $4"), kCliOk);
  CliVector* path = CLI_VectorInit(1);
  // Puts the elements at the given positions into the shared path, emptied first, and checks on
  // each call that counting keeps no pool blocks.
  const auto count = [&](std::initializer_list<size_t> positions) {
    const ExpectNoPoolLeak no_leak;
    CLI_VectorClear(*path);
    for (const size_t n : positions) CLI_VectorSetIndex(*path, path->used, element(n));
    return CLI_CountMatchingCmds(*path, view_type.index);
  };
  EXPECT_EQ(count({1, 2}), 1U);
  EXPECT_EQ(count({1, 3}), 1U);
  EXPECT_EQ(count({1, 3, 4}), 1U);
  // No command ends after "display" alone, so a mere beginning counts 0, while {1, 3} counts
  // because the group after "version" may be left out.
  EXPECT_EQ(count({1}), 0U);
  EXPECT_EQ(count({1, 2, 4}), 0U);
  EXPECT_EQ(count({2}), 0U);
  // $6 and $21 are separate TEXT elements, yet a path through one is accepted by the commands of
  // both.
  EXPECT_EQ(count({17, 6}), 2U);
  // The same command installed again is a second record and is counted as such.
  ASSERT_EQ(install(view_type, "$1 $2"), kCliOk);
  EXPECT_EQ(count({1, 2}), 2U);
  // An INTEGER of another range that overlaps counts as the same word.
  ASSERT_EQ(define("INTEGER<50-200>"), kCliOk);  // $22
  EXPECT_EQ(count({18, 22}), 1U);
  CLI_VectorFree(path);
}

TEST_F(Templates, ShareTheFirstWordsOfTwoCommands) {
  CmdTemplet& view_type = fresh_view_type("shared");
  ASSERT_EQ(install(view_type, "$1 $2"), kCliOk);
  ASSERT_EQ(install(view_type, "$1 $3"), kCliOk);
  const CmdElement& root = *CLI_GetCmdNode(view_type, view_type.root);
  ASSERT_EQ(CLI_VectorCount(*root.alternatives), 1U);
  const auto* top = CLI_VectorSlot<CmdBranchRec>(*root.alternatives, 0);
  // A beginning shared by two commands belongs to no single record; the record numbers are found
  // at the alternatives of the split, 0 for "ip" and 1 for "version".
  EXPECT_EQ(top->record, kCliNone);
  const CmdElement& display = *CLI_GetCmdNode(view_type, top->first);
  EXPECT_STREQ(display.descriptor->text, "display");
  EXPECT_EQ(display.owner, view_type.root);
  const CmdElement& split = *CLI_GetCmdNode(view_type, display.next);
  ASSERT_TRUE(split.is_branch());
  // Marks a branch made because commands part here. A group written in a template has 0, as the
  // test of the repeat counts shows.
  EXPECT_EQ(split.command_branch(), 1U);
  // The owner is the branch whose alternative contains the node, not the node before it: the split
  // follows "display" but belongs to the root, and "ip" belongs to the split.
  EXPECT_EQ(split.owner, view_type.root);
  ASSERT_EQ(CLI_VectorCount(*split.alternatives), 2U);
  const char* words[] = {"ip", "version"};
  for (uint32_t i = 0; i < 2; ++i) {
    const auto* alternative = CLI_VectorSlot<CmdBranchRec>(*split.alternatives, i);
    EXPECT_EQ(alternative->record, i);
    const CmdElement& word = *CLI_GetCmdNode(view_type, alternative->first);
    EXPECT_STREQ(word.descriptor->text, words[i]);
    EXPECT_EQ(word.owner, split.index);
    EXPECT_EQ(word.next, kCliNone);
    EXPECT_EQ(word.cursor, view_type.index);
  }
  // Only the display node of the first command stays; the new one is freed.
  EXPECT_EQ(CLI_VectorCount(*view_type.nodes), 5U);
}

TEST_F(Templates, SetTheCountsOfRepeatedGroups) {
  CmdTemplet& view_type = fresh_view_type("counts");
  ASSERT_EQ(install(view_type, "$1 { $2 | $3 } *"), kCliOk);
  ASSERT_EQ(install(view_type, "$17 [ $2 ] #<1-3>"), kCliOk);
  ASSERT_EQ(install(view_type, "$18 [ $2 $3 ] &<2-4>"), kCliOk);
  struct Expected {
    uint32_t most, fewest, repeats, mark;
  };
  // With "*" a choice of two may be taken once or twice, giving most 2 and fewest 1. "#<1-3>" and
  // "&<2-4>" take their bounds from the range and set repeats; of the two, "#" alone also sets the
  // mark.
  const Expected expected[] = {{2, 1, 0, 0}, {3, 1, 1, 1}, {4, 2, 1, 0}};
  const CmdElement& root = *CLI_GetCmdNode(view_type, view_type.root);
  for (uint32_t i = 0; i < 3; ++i) {
    const auto* alternative = CLI_VectorSlot<CmdBranchRec>(*root.alternatives, i);
    const CmdElement& word = *CLI_GetCmdNode(view_type, alternative->first);
    CmdElement& group = *CLI_GetCmdNode(view_type, word.next);
    EXPECT_EQ(group.most, expected[i].most);
    EXPECT_EQ(group.fewest, expected[i].fewest);
    EXPECT_EQ(group.repeats(), expected[i].repeats);
    EXPECT_EQ(group.command_branch(), 0U);
    EXPECT_EQ(CLI_GetGroupRepeatMark(group, view_type.index), expected[i].mark);
    const auto* inner = CLI_VectorSlot<CmdBranchRec>(*group.alternatives, 0);
    // Follows the words of the group's first alternative, so the third template has both "ip" and
    // "version" checked.
    for (uint32_t at = inner->first; at != kCliNone;) {
      CmdElement& item = *CLI_GetCmdNode(view_type, at);
      EXPECT_EQ(item.repeat_mark(), expected[i].mark);
      EXPECT_EQ(item.owner, group.index);
      at = item.next;
    }
  }
  // The definitions themselves are not marked.
  EXPECT_EQ(element(2)->repeat_mark(), 0U);
}

TEST_F(Templates, RefuseMalformedTemplatesAndLeaveEverythingAsItWas) {
  CmdTemplet& view_type = fresh_view_type("refusals");
  // One valid command goes in first, so that damage to an existing tree would be noticed too.
  ASSERT_EQ(install(view_type, "$1 $2 [ $4 ]"), kCliOk);
  const Commands before = uncompiled(view_type);
  const size_t nodes = view_type.nodes->used;
  // The number in this token is 1, a defined position, but the token is 65 characters long.
  const std::string long_token = "$" + std::string(63, '0') + "1";
  // The refusals include numbers with no element behind them ($0, $21 and the empty $19), repeated
  // words, where "$01" is the same as "$1", unclosed or crossed groups, empty alternatives, marks
  // without a group, reversed or oversized ranges, and tokens not set apart by blanks.
  const std::string refused[] = {
      "",
      "  \t ",
      "$1 $1",
      "$1 $01",
      "$0",
      "$21",
      "$19",
      "$1 $2 [ $4",
      "$1 ]",
      "$1 | $2",
      "$1 { }",
      "$1 { | $2 }",
      "$1 { $2 | }",
      "$1 [ $2 | ]",
      "$1 word",
      "$1 [$2 ]",
      "$1 $2]",
      "$1 *",
      "$1 [ $2 ] #<3-1>",
      "$1 [ $2 ] #",
      "$1 [ $2 ] &<1-99999999999>",
      "$1 [ $2 }",
      "$1 [ { $2 ] }",
      "$1x",
      "$ 1",
      "*",
      "$1 $2 [ $4 ] * |",
      "$1 {$2}",
      long_token,
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    const ExpectNoPoolLeak no_leak;
    EXPECT_EQ(install(view_type, text), kCliRefused);
    // used would also grow if nodes were added and then cleared, so this is stricter than
    // comparing the number of nodes.
    EXPECT_EQ(view_type.nodes->used, nodes);
    EXPECT_EQ(CLI_VectorCount(*view_type.records), 1U);
  }
  EXPECT_EQ(uncompiled(view_type), before);
  EXPECT_EQ(elements->used, 20U);
  EXPECT_EQ(CLI_VectorCount(*elements), 19U);
  EXPECT_EQ(CLI_InstallCmd("no such view", "$1", 0, *elements, nullptr, nullptr, 0, 0),
            kCliRefused);
}

TEST_F(Templates, LeaveTheTreeAsItWasWhenMemoryRunsOut) {
  CmdTemplet& view_type = fresh_view_type("short");
  ASSERT_EQ(install(view_type, "$1 $2 [ $4 ]"), kCliOk);
  ASSERT_EQ(install(view_type, "$1 $3"), kCliOk);
  const Commands before = uncompiled(view_type);
  const std::string_view text = "$1 $10 { $11 [ $5 ] | $12 } *";
  // Lets one more allocation succeed in each round and fails the next, so the installation is
  // broken off at each of its allocations in turn. The loop ends when it completes without meeting
  // the failure.
  for (uint32_t successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    const uint32_t blocks = pool_blocks_in_use();
    const FailingAllocations failing(successes, 1);
    const uint32_t result = install(view_type, text);
    if (failing.refused() == 0) {
      EXPECT_EQ(result, kCliOk);
      break;
    }
    ASSERT_EQ(result, kCliRefused);
    EXPECT_EQ(pool_blocks_in_use(), blocks);
    // The single failure has been used up by now, so the listing can allocate although failing is
    // still in scope.
    EXPECT_EQ(uncompiled(view_type), before);
  }
  Commands after = before;
  after.emplace_back(" display interface { verbose [ STRING<1-30> ] | brief } *");
  EXPECT_EQ(uncompiled(view_type), after);
}

TEST_F(Templates, KeepInThePoolOnlyTheTreeOnceTheElementsAreFreed) {
  CmdTemplet& view_type = fresh_view_type("pool");
  // Counted after the view type exists and before the element vector does, so the vector must have
  // left the count again by the end.
  const uint32_t start = pool_blocks_in_use();
  const size_t descriptors = command_line().word_descs->used;
  CliVector* own = CLI_VectorInit(1);
  for (const char* word : {"display", "ENUM<x y z >", "INTEGER<1-9>", "TEXT", "ip", "brief"}) {
    ASSERT_EQ(CLI_DefineCmdElement(word, kCliNone, 0, 0, nullptr, nullptr, kCliNone, kCliNone,
                                   kCliNone, kHelp, 0, *own),
              kCliOk);
  }
  // Refused, but it takes position 7. Of the five templates below, "$1 $7" therefore names an
  // empty position and "$9" one past the end, which leaves three records.
  CLI_DefineCmdElement("STRING<2-1>", kCliNone, 0, 0, nullptr, nullptr, 0, 0, 0, kHelp, 0, *own);
  for (const char* text : {"$1 $2 [ $3 ]", "$1 $5 { $6 | $4 } *", "$1 $5 $3", "$1 $7", "$9"}) {
    CLI_InstallCmd(view_type.name, text, 0, *own, nullptr, nullptr, 0, 0);
  }
  // Freed before the count, so the tree has to stand without the elements it was built from; the
  // word descriptors stay in the command line's own table.
  CLI_FreeCmdElementVec(own);
  EXPECT_EQ(CLI_VectorCount(*view_type.records), 3U);
  EXPECT_EQ(pool_blocks_in_use(), start + tree_blocks(view_type) + descriptor_blocks(descriptors));
}

TEST_F(Templates, TakeTheLevelAndWaitAsTheRecordKeepsThem) {
  CmdTemplet& view_type = fresh_view_type("record");
  CliVector* extended = CLI_VectorInit(1);
  // Passes values that the record does not keep as they are: level 5 is stored as 3 and a wait of
  // kCliNone as 0.
  ASSERT_EQ(CLI_InstallCmd("record", "$1 $2", 5, *elements, extended, nullptr, kCliNone, 1),
            kCliOk);
  const auto& record = *CLI_VectorSlot<CmdRecord>(*view_type.records, 0);
  EXPECT_EQ(record.level, 3U);
  EXPECT_EQ(record.wait, 0U);
  EXPECT_EQ(record.flag, 1U);
  // The record holds the very pointer that was passed in, and the test itself frees the vector at
  // the end.
  EXPECT_EQ(record.extended, extended);
  EXPECT_EQ(record.index, 0U);
  const CmdElement& root = *CLI_GetCmdNode(view_type, view_type.root);
  const auto* alternative = CLI_VectorSlot<CmdBranchRec>(*root.alternatives, 0);
  const CmdElement& word = *CLI_GetCmdNode(view_type, alternative->first);
  EXPECT_EQ(word.level, 3U);
  EXPECT_EQ(word.installed_level, 3U);
  EXPECT_EQ(word.oid, 0x1500100U);
  // Another level is another command: nothing is shared.
  ASSERT_EQ(CLI_InstallCmd("record", "$1 $3", 2, *elements, nullptr, nullptr, 9, 0), kCliOk);
  EXPECT_EQ(CLI_VectorCount(*root.alternatives), 2U);
  CLI_VectorFree(extended);
}

TEST_F(Templates, CompareElementsByWhatTheyAccept) {
  ASSERT_EQ(define("INTEGER<50-200>"), kCliOk);   // $21
  ASSERT_EQ(define("INTEGER<101-200>"), kCliOk);  // $22
  ASSERT_EQ(define("ENUM<c >"), kCliOk);          // $23
  ASSERT_EQ(define("TEXT"), kCliOk);              // $24
  ASSERT_EQ(define("STRING<31-40>"), kCliOk);     // $25
  struct Pair {
    size_t a, b;
    uint32_t answer;
  };
  // Two ranges are the same word when they overlap: 1-100 meets 50-200 but not 101-200, and
  // lengths 1-30 do not meet 31-40. ENUMs count as the same even without a common word, as {a, b}
  // and {c} show. INTEGER and HEX differ whatever their ranges, and two separate TEXT elements
  // have an answer of their own.
  const Pair pairs[] = {
      {1, 1, kElementsSame},      {1, 2, kElementsDiffer},  {4, 21, kElementsSame},
      {4, 22, kElementsDiffer},   {8, 23, kElementsSame},   {6, 6, kElementsSame},
      {6, 24, kElementsTwoTexts}, {5, 25, kElementsDiffer}, {9, 9, kElementsSame},
      {9, 13, kElementsDiffer},   {4, 7, kElementsDiffer},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(testing::Message() << pair.a << " " << pair.b);
    EXPECT_EQ(CLI_CompareElements(*element(pair.a), *element(pair.b)), pair.answer);
  }
}

TEST_F(Templates, ExpandEveryWordSequenceOfATree) {
  CmdTemplet& view_type = fresh_view_type("expand");
  ASSERT_EQ(install(view_type, "$1 [ $2 ]"), kCliOk);
  ASSERT_EQ(install(view_type, "$17 { $11 | $12 } *"), kCliOk);
  CliVector* paths = CLI_ExpandCmdPaths(view_type.root, view_type.index);
  ASSERT_NE(paths, nullptr);
  Commands sequences;
  CLI_VectorForEach<CliVector>(*paths, [&](const CliVector* path) {
    std::string words;
    CLI_VectorForEach<CmdElement>(
        *path, [&](const CmdElement* e) { words += " " + std::string(e->descriptor->text); });
    sequences.push_back(words);
  });
  CLI_FreeCmdPaths(paths);
  // An optional group gives one sequence without it and one with it. A repeated choice gives each
  // alternative once: "undo verbose brief" is not among the sequences, although "*" would allow
  // both words.
  EXPECT_EQ(sequences, (Commands{" display", " display ip", " undo verbose", " undo brief"}));
}

}  // namespace
}  // namespace yrn::test
