// Element definitions: the stored texts and bounds of each word type, which descriptors are
// shared, and what a refused definition leaves.

#include "console/cli/elements.h"

#include <gtest/gtest.h>

#include <string>

#include "cli_fixture.h"

namespace yrn::test {
namespace {

using Elements = CommandLineTest;

// Stands in for a word's check callback. The tests here only pass its address and compare it with
// the pointer the descriptor keeps, so the returned 0 decides nothing in them.
uint32_t check_any(const char*, CliVector*, CmdCandidate*) { return 0; }
uint32_t help_none(const char*, CliVector*, CmdCandidate*, CliVector**) { return 0; }

// One row of the table below: the text handed to define, then the text and bounds its descriptor
// must hold afterwards.
struct StoredWord {
  const char* text;
  const char* stored;
  uint32_t min;
  uint32_t max;
};

TEST_F(Elements, StoreEachWordTypeInItsOwnForm) {
  // Bounds outside 1 to 256 leave a STRING's text as written, but the descriptor falls back to 1
  // and 256, as for STRING<0-300>. Numeric types have their text rebuilt from the parsed numbers:
  // 007 becomes 7, a missing lower bound becomes 0, and a-ff becomes A-FF with bounds 10 and 255.
  const StoredWord words[] = {
      {"Display", "display", kCliNone, kCliNone},
      {"STRING", "STRING<1-256>", 1, 256},
      {"STRING<0-300>", "STRING<0-300>", 1, 256},
      {"STRING<1-30>xyz", "STRING<1-30>xyz", 1, 30},
      {"STRING<300-400>", "STRING<300-400>", 1, 256},
      {"INTEGER", "INTEGER<0-4294967295>", 0, 4294967295},
      {"INTEGER<007-10>", "INTEGER<7-10>", 7, 10},
      {"INTEGER<-9>", "INTEGER<0-9>", 0, 9},
      {"HEX", "HEX<0-FFFFFFFF>", 0, 0xFFFFFFFF},
      {"HEX<a-ff>", "HEX<A-FF>", 10, 255},
      {"TEXT", "TEXT", 0, 0},
      {"X.X.X.X", "X.X.X.X", 0, 0},
      {"HH:MM:SS", "HH:MM:SS", 0, 0},
      {"YYYY/MM/DD", "YYYY/MM/DD", 0, 0},
      {"N.H-H-H", "N.H-H-H", 0, 0},
      {"H-H-H", "H-H-H", 0, 0},
      {"X.X.X.X/M", "X.X.X.X/M", 0, 0},
  };
  // All rows go into one vector and element counts from 1, so row i is element i + 1. A failed
  // define has to end the test, because the next line dereferences the descriptor.
  for (size_t i = 0; i < std::size(words); ++i) {
    SCOPED_TRACE(words[i].text);
    ASSERT_EQ(define(words[i].text), kCliOk);
    const CmdWordDesc& desc = *element(i + 1)->descriptor;
    EXPECT_STREQ(desc.text, words[i].stored);
    EXPECT_EQ(desc.min, words[i].min);
    EXPECT_EQ(desc.max, words[i].max);
  }
  // Element 6 is the plain INTEGER row and element 1 the keyword row, so inserting a row above
  // either one shifts these numbers.
  const CmdWordDesc& integer = *element(6)->descriptor;
  EXPECT_EQ(integer.multiple, 1U);
  EXPECT_EQ(integer.power, 0U);
  const CmdElement& keyword = *element(1);
  EXPECT_EQ(keyword.kind, kCmdElementNode);
  EXPECT_EQ(keyword.fewest, 1U);
  EXPECT_EQ(keyword.most, 0U);
  EXPECT_EQ(keyword.hidden, 0U);
}

TEST_F(Elements, RefuseMalformedAndOverlongTextsAndKeepTheirPositions) {
  const std::string long_keyword(68, 'k');
  // The prefix has 11 characters, so with 57 more this text is 68 long, the same length as the
  // keyword above.
  const std::string long_string = "STRING<1-2>" + std::string(57, 'x');
  const char* refused[] = {
      "",
      "<cr>",
      "STRING<10-5>",
      "STRINGX",
      "STRING<1-",
      "INTEGER<1-12345678901>",
      "INTEGER<1-4294967296>",
      "INTEGER<a-2>",
      "INTEGERS",
      "HEX<g-1>",
      "ENUM<red green>",
      "ENUM< >",
      "ENUM",
      "ENUM<>",
      "TEXT1",
  };
  ASSERT_EQ(define("first"), kCliOk);
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(define(text), kCliRefused);
  }
  EXPECT_EQ(define(long_keyword), kCliRefused);
  EXPECT_EQ(define(long_string), kCliRefused);
  // An ordinary keyword, refused because the help table is null.
  EXPECT_EQ(CLI_DefineCmdElement("word", kCliNone, 0, 0, nullptr, nullptr, 0, 0, 0, nullptr, 0,
                                 *elements),
            kCliRefused);
  ASSERT_EQ(define("last"), kCliOk);

  // The three extra refusals are the two overlong texts and the word without help.
  const size_t refusals = std::size(refused) + 3;
  // A refused definition still uses up a position. With 15 texts in the list there are 18
  // refusals, so used is 20 and "last" is element 20, while only two slots count as filled.
  EXPECT_EQ(elements->used, refusals + 2);
  EXPECT_EQ(CLI_VectorCount(*elements), 2U);
  EXPECT_STREQ(element(refusals + 2)->descriptor->text, "last");
}

TEST_F(Elements, ShareAKeywordDescriptorOnlyWithTheSameValuesAndHelp) {
  // Descriptors are counted as a difference, so those that exist before the test do not matter.
  const uint32_t before = descriptor_count();
  ASSERT_EQ(define("display"), kCliOk);
  ASSERT_EQ(define("DISPLAY"), kCliOk);
  ASSERT_EQ(define("display", 0x1500101), kCliOk);
  ASSERT_EQ(define("display", kCliNone, 1), kCliOk);
  EXPECT_EQ(element(1)->descriptor, element(2)->descriptor);
  EXPECT_EQ(element(1)->descriptor, element(3)->descriptor);
  EXPECT_NE(element(1)->descriptor, element(4)->descriptor);
  // The oid belongs to the element, which is why a different oid does not prevent sharing.
  EXPECT_EQ(element(3)->oid, 0x1500101U);
  EXPECT_EQ(descriptor_count(), before + 2);

  // Same word again, but with the values 5 and 5, which is enough to need a descriptor of its own.
  ASSERT_EQ(CLI_DefineCmdElement("display", kCliNone, kCliNone, kCliNone, nullptr, nullptr, 0, 5, 5,
                                 kHelp, 0, *elements),
            kCliOk);
  EXPECT_NE(element(5)->descriptor, element(1)->descriptor);
  EXPECT_EQ(element(5)->descriptor->max, 5U);

  ASSERT_EQ(define("INTEGER<1-10>"), kCliOk);
  ASSERT_EQ(define("INTEGER<1-10>"), kCliOk);
  // Only keywords are shared: two identical INTEGER definitions get separate descriptors, and the
  // lookup by text below returns the earlier one, whatever the case of the letters.
  EXPECT_NE(element(6)->descriptor, element(7)->descriptor);
  EXPECT_EQ(CLI_FindWordDesc("DISPLAY"), element(1)->descriptor);
  EXPECT_EQ(CLI_FindWordDesc("integer<1-10>"), element(6)->descriptor);
  EXPECT_EQ(CLI_FindWordDesc("none"), nullptr);
}

TEST_F(Elements, KeepTheWordsOfAnEnumeration) {
  // The space before the closing bracket is required: the same list without it is among the
  // refused texts above. The stored form uses braces and commas instead.
  ASSERT_EQ(define("ENUM<red green >"), kCliOk);
  const CmdWordDesc& desc = *element(1)->descriptor;
  EXPECT_STREQ(desc.text, "ENUM{red,green}");
  ASSERT_NE(desc.enum_words, nullptr);
  ASSERT_EQ(desc.enum_words->used, 2U);
  EXPECT_STREQ(static_cast<const char*>(desc.enum_words->slots[0]), "red");
  EXPECT_STREQ(static_cast<const char*>(desc.enum_words->slots[1]), "green");
}

TEST_F(Elements, TakeTextOneOnlyWithBothCallbacks) {
  EXPECT_EQ(CLI_DefineCmdElement("TEXT1", kCliNone, 0, 0, check_any, nullptr, 0, 0, 0, kHelp, 0,
                                 *elements),
            kCliRefused);
  ASSERT_EQ(CLI_DefineCmdElement("TEXT1", kCliNone, 0, 0, check_any, help_none, 0, 0, 0, kHelp, 0,
                                 *elements),
            kCliOk);
  // The refused attempt took position 1. The stored text drops the digit, so max tells the two
  // apart: 1 here, 0 for plain TEXT.
  EXPECT_STREQ(element(2)->descriptor->text, "TEXT");
  EXPECT_EQ(element(2)->descriptor->max, 1U);
  EXPECT_EQ(element(2)->descriptor->check, &check_any);
}

TEST_F(Elements, DefineHiddenAndTextHelpVariants) {
  ASSERT_EQ(CLI_DefineHiddenCmdElement("secret", kCliNone, 0, 0, nullptr, nullptr, 0, 0, 0, kHelp,
                                       1, *elements),
            kCliOk);
  EXPECT_EQ(element(1)->hidden, 1U);

  static const char kEnglish[] = "help";
  static const char kChinese[] = "帮助";
  // An empty second help text is refused and takes position 2, so the accepted word is element 3.
  EXPECT_EQ(CLI_DefineCmdElementWithText("Mixed", kCliNone, 0, 0, nullptr, nullptr, 0, 0, 0,
                                         kEnglish, "", *elements),
            kCliRefused);
  ASSERT_EQ(CLI_DefineCmdElementWithText("Mixed", kCliNone, 0, 0, nullptr, nullptr, 0, 0, 0,
                                         kEnglish, kChinese, *elements),
            kCliOk);
  const CmdWordDesc& desc = *element(3)->descriptor;
  EXPECT_STREQ(desc.text, "Mixed");
  // This compares addresses, not characters: the descriptor keeps the caller's pointer, so the
  // help text must outlive it.
  EXPECT_EQ(desc.help_text1, kEnglish);
  EXPECT_EQ(desc.help_table, nullptr);
}

TEST_F(Elements, DefineExtendedElementsOfTheSevenTypes) {
  const std::string long_text(68, 't');
  EXPECT_EQ(CLI_DefineExtendCmdElement(7, 1, *elements, 0, "", "", 0, 0), kCliRefused);
  EXPECT_EQ(CLI_DefineExtendCmdElement(kExtendText, 1, *elements, 0, long_text, "", 0, 0),
            kCliRefused);
  // The terminal type ignores the texts and values it is given, so "x" and 3 must read back as an
  // empty text and 0.
  ASSERT_EQ(CLI_DefineExtendCmdElement(kExtendTerminal, 0x1500901, *elements, 1, "x", "y", 3, 4),
            kCliOk);
  ASSERT_EQ(CLI_DefineExtendCmdElement(kExtendText, 0x1500902, *elements, 0, "on", "off", 0, 0),
            kCliOk);
  ASSERT_EQ(CLI_DefineExtendCmdElement(kExtendValue, 0x1500903, *elements, 2, "", "", 7, 8),
            kCliOk);
  // Unlike refused command elements, the two refusals above leave no gap: the first accepted
  // element is in slot 0.
  const auto* terminal = CLI_VectorSlot<ExtendCmdElement>(*elements, 0);
  EXPECT_EQ(terminal->oid, 0x1500901U);
  EXPECT_EQ(terminal->undo_rule, 1U);
  EXPECT_STREQ(terminal->normal_text, "");
  EXPECT_EQ(terminal->normal_value, 0U);
  const auto* text = CLI_VectorSlot<ExtendCmdElement>(*elements, 1);
  EXPECT_STREQ(text->normal_text, "on");
  EXPECT_STREQ(text->undo_text, "off");
  const auto* value = CLI_VectorSlot<ExtendCmdElement>(*elements, 2);
  EXPECT_EQ(value->normal_value, 7U);
  EXPECT_EQ(value->undo_value, 8U);
  // These entries are extended elements, so they are released with their own function, and the
  // pointer is cleared so that nothing after the test body reaches freed memory.
  CLI_FreeExtendCmdElementVec(elements);
  elements = nullptr;
}

}  // namespace
}  // namespace yrn::test
