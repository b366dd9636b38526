// The parameter types: which typed words each accepts and with which grade, the replay's
// tolerance, the partial words of help and the powers.

#include "console/cli/parameter_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli_fixture.h"
#include "console/config_file/sections.h"

namespace yrn::test {
namespace {

// Sets a recovered configuration, so that words are judged strictly unless a test switches to a
// replay, and clears it afterwards for later tests.
class ParameterTypes : public CommandLineTest {
 protected:
  ParameterTypes() {
    CFM_SetCfgState(kCfgStateRecovered);
    CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
  }
  ~ParameterTypes() override {
    CFM_SetCfgState(kCfgStateNone);
    CFM_SetCfgRun(0, 0);
  }

  // A multiple or power of 0 sets no such limit. The new element is the last one, so its number is
  // the count of elements.
  CmdElement* define_with(std::string_view text, uint32_t multiple, uint32_t power) {
    EXPECT_EQ(CLI_DefineCmdElement(text, 0x1500100, multiple, power, nullptr, nullptr, kCliNone,
                                   kCliNone, kCliNone, kHelp, 0, *elements),
              kCliOk);
    return element(elements->used);
  }

  // The grade of the typed line's second word at an element of the type, the first word being
  // a keyword, so that the word is taken from the line as typed.
  uint32_t grade(CmdElement* parameter, std::string_view word, uint32_t tolerance,
                 CliVector* others = nullptr) {
    // The precision bounds the copy, since a string_view need not end in a null character.
    std::snprintf(state.input_line, sizeof state.input_line, "set %.*s",
                  static_cast<int>(word.size()), word.data());
    CliVector* path = CLI_VectorInit(2);
    // Slot 1 holds the parameter, to go with word index 1 after "set"; slot 0 stays empty, as the
    // keyword isn't asked about.
    CLI_VectorSetIndex(*path, 1, parameter);
    // A new candidate for each call, so tolerated starts at 0 again. Its path is freed before the
    // return, so afterwards a test may read tolerated but must not follow path.
    candidate = CmdCandidate{.path = path};
    // Given others, the caller keeps the vector and frees it, and this candidate joins those
    // already there.
    CliVector* candidates = others != nullptr ? others : CLI_VectorInit(1);
    CLI_VectorSet(*candidates, &candidate);
    const uint32_t result = CLI_MatchParaType(candidate, *candidates, 1, state, nullptr, tolerance);
    CLI_VectorFree(path);
    if (others == nullptr) CLI_VectorFree(candidates);
    return result;
  }

  CliTermState state{};
  CmdCandidate candidate{};
};

// The limits apply to the value, so "007" counts as 7. With a multiple of 5, 12 is refused and 15
// accepted; hex 1C is 28, a multiple of 4, and 1D is 29. The quoted abcd has 6 characters with its
// quotes, over the limit of 5. 2147483648 is 2 to the 31st, yet it is refused because powers are
// taken as signed 32-bit numbers.
TEST_F(ParameterTypes, AcceptTheirWordsWithTheirGrades) {
  const struct {
    const char* type;
    uint32_t multiple;
    uint32_t power;
    const char* word;
    uint32_t grade;
  } kCases[] = {
      {"INTEGER<1-100>", 0, 0, "007", kGradeInteger},
      {"INTEGER<1-100>", 0, 0, "0", 0},
      {"INTEGER<1-100>", 0, 0, "101", 0},
      {"INTEGER<1-100>", 0, 0, "7a", 0},
      {"INTEGER<1-100>", 0, 0, "-7", 0},
      {"INTEGER", 0, 0, "4294967295", kGradeInteger},
      {"INTEGER", 0, 0, "4294967296", 0},  // past 32 bits
      {"INTEGER", 0, 0, "9999999999", 0},
      {"INTEGER", 0, 0, "12345678901", 0},
      {"INTEGER", 0, 0, "00000000004294967295", kGradeInteger},
      {"INTEGER", 0, 0, "0000", kGradeInteger},
      {"INTEGER", 5, 0, "12", 0},
      {"INTEGER", 5, 0, "15", kGradeInteger},
      {"INTEGER", 0, 2, "1", kGradeInteger},
      {"INTEGER", 0, 2, "2", kGradeInteger},
      {"INTEGER", 0, 2, "1024", kGradeInteger},
      {"INTEGER", 0, 2, "0", 0},
      {"INTEGER", 0, 2, "6", 0},
      {"INTEGER", 0, 2, "2147483648", 0},
      {"HEX<0-FF>", 0, 0, "ff", kGradeHex},
      {"HEX<0-FF>", 0, 0, "0FF", kGradeHex},
      {"HEX<0-FF>", 0, 0, "00000000000ff", kGradeHex},
      {"HEX<0-FF>", 0, 0, "100", 0},
      {"HEX<0-FF>", 0, 0, "fg", 0},
      {"HEX", 0, 0, "FFFFFFFF", kGradeHex},
      {"HEX", 0, 0, "100000000", 0},
      {"HEX", 4, 0, "1C", kGradeHex},
      {"HEX", 4, 0, "1D", 0},
      {"STRING<1-5>", 0, 0, "abcde", kGradeString},
      {"STRING<1-5>", 0, 0, "abcdef", 0},
      {"STRING<1-5>", 0, 0, "\"ab\"", kGradeString},  // the quotes count
      {"STRING<1-5>", 0, 0, "\"abcd\"", 0},
      {"STRING<1-5>", 0, 0, "\"\"", 0},
      {"STRING<1-5>", 0, 0, "a\x80", 0},
      {"STRING<1-5>", 0, 0, "a\x7f", 0},
      {"STRING", 0, 0, "Name~", kGradeString},
      {"ENUM<up down >", 0, 0, "up", kGradeEnum},
      {"ENUM<up down >", 0, 0, "Up", 0},  // case counts
      {"ENUM<up down >", 0, 0, "u", 0},
      {"X.X.X.X", 0, 0, "10.1.2.3", kGradeAddress},
      {"X.X.X.X", 0, 0, "10.1.2", 0},
      {"X.X.X.X/M", 0, 0, "10.1.2.3/24", 0},  // never accepted
      {"X.X.X.X/M", 0, 0, "10.1.2.3", 0},
      {"YYYY/MM/DD", 0, 0, "2024/02/29", kGradeAddress},
      {"YYYY/MM/DD", 0, 0, "2023/02/29", 0},
      {"HH:MM:SS", 0, 0, "23:59:59", kGradeAddress},
      {"HH:MM:SS", 0, 0, "24:00:00", 0},
      {"N.H-H-H", 0, 0, "1A2B.1-2-3", kGradeNodeMac},
      {"N.H-H-H", 0, 0, "1-2-3", 0},
      {"H-H-H", 0, 0, "0012-ab-FFFF", kGradeMac},
      {"H-H-H", 0, 0, "0012-ab", 0},
      {"TEXT", 0, 0, "anything", 0},  // graded by the matcher
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.word);
    CmdElement* parameter = define_with(c.type, c.multiple, c.power);
    EXPECT_EQ(grade(parameter, c.word, 0), c.grade);
    // Not replaying, the tolerance changes nothing.
    EXPECT_EQ(grade(parameter, c.word, 1), c.grade);
    EXPECT_EQ(candidate.tolerated, 0U);
  }
}

TEST_F(ParameterTypes, TolerateWhileReplayingOnlyWhatTheyNameAsTolerable) {
  CmdElement* words = define_with("ENUM<up down >", 0, 0);
  CmdElement* name = define_with("STRING<1-5>", 0, 0);
  // These ranges are built around the word 250: small doesn't hold it, large holds it and shares
  // 50 to 100 with small, and apart holds it but shares nothing with small.
  CmdElement* small = define_with("INTEGER<1-100>", 0, 0);
  CmdElement* large = define_with("INTEGER<50-300>", 0, 0);
  CmdElement* apart = define_with("INTEGER<200-300>", 0, 0);
  CmdElement* hex = define_with("HEX<0-FF>", 0, 0);
  CFM_SetCfgState(kCfgStateSecondPass);

  EXPECT_EQ(grade(words, "Up", 0), 0U);
  EXPECT_EQ(grade(words, "Up", 1), kGradeEnum);
  EXPECT_EQ(candidate.tolerated, 1U);
  // Seven characters exceed the limit of 5, and a replay forgives the length.
  EXPECT_EQ(grade(name, "abcdefg", 1), kGradeString);
  EXPECT_EQ(candidate.tolerated, 1U);
  EXPECT_EQ(grade(name, "a\x80", 1), 0U);  // a bad byte is never tolerated
  EXPECT_EQ(grade(hex, "100", 1), 0U);
  EXPECT_EQ(grade(small, "250", 1), 0U);  // no other INTEGER holds it

  // Puts another element at the same word beside small and then grades small, because its
  // tolerance depends on what the other candidates would accept.
  const auto against = [&](CmdElement* other, const char* word) {
    CliVector* path = CLI_VectorInit(2);
    CLI_VectorSetIndex(*path, 1, other);
    CmdCandidate beside{.path = path};
    CliVector* candidates = CLI_VectorInit(2);
    CLI_VectorSet(*candidates, &beside);
    const uint32_t result = grade(small, word, 1, candidates);
    CLI_VectorFree(candidates);
    CLI_VectorFree(path);
    return result;
  };
  EXPECT_EQ(against(large, "250"), kGradeInteger);
  EXPECT_EQ(candidate.tolerated, 1U);
  EXPECT_EQ(against(apart, "250"), 0U);  // holds the value but does not overlap
  // 301 is past both ranges, so the other candidate can't vouch for it.
  EXPECT_EQ(against(large, "301"), 0U);
  EXPECT_EQ(against(small, "250"), 0U);  // the same type text

  // Outside a replay the match mark alone switches the tolerance on.
  CFM_SetCfgState(kCfgStateRecovered);
  EXPECT_EQ(grade(words, "Up", 1), 0U);
  state.match_mark = 1;
  EXPECT_EQ(grade(words, "Up", 1), kGradeEnum);
}

TEST_F(ParameterTypes, TakeTheWordAsTypedOrAsGiven) {
  CmdElement* words = define_with("ENUM<Up down >", 0, 0);
  std::strcpy(state.input_line, "set Up");
  CliVector* path = CLI_VectorInit(2);
  CLI_VectorSetIndex(*path, 1, words);
  CmdCandidate typed{.path = path};
  CliVector* candidates = CLI_VectorInit(1);
  // The null word makes the matcher read word 1 from the input line, where "Up" keeps its capital.
  EXPECT_EQ(CLI_MatchParaType(typed, *candidates, 1, state, nullptr, 0), kGradeEnum);
  // A given word takes the place of the typed one, and "up" differs in case from the ENUM's "Up".
  EXPECT_EQ(CLI_MatchParaType(typed, *candidates, 1, state, "up", 0), 0U);
  EXPECT_EQ(CLI_MatchParaType(typed, *candidates, 2, state, nullptr, 0), 0U);  // no element
  std::strcpy(state.input_line, "set");
  EXPECT_EQ(CLI_MatchParaType(typed, *candidates, 1, state, nullptr, 0), 0U);  // no word
  CLI_VectorFree(candidates);
  CLI_VectorFree(path);
}

// Here 0 means that the type may still be offered and 1 that it may not. The characters and the
// order of the separators count, not the value: "1a-2" fails for N.H-H-H because the dot has to
// come first, and "zz" passes for an ENUM that has no such word.
TEST_F(ParameterTypes, OfferThemselvesForPartialWordsThatMayStillFit) {
  const struct {
    const char* type;
    const char* partial;
    uint32_t answer;
  } kCases[] = {
      {"X.X.X.X", "10.1", 0},     {"X.X.X.X", "10.a", 1},   {"X.X.X.X/M", "10.1", 1},
      {"HH:MM:SS", "12:3", 0},    {"HH:MM:SS", "12.3", 1},  {"YYYY/MM/DD", "2024/0", 0},
      {"YYYY/MM/DD", "2024-", 1}, {"HEX", "aF0", 0},        {"HEX", "ag", 1},
      {"N.H-H-H", "1a.2-3", 0},   {"N.H-H-H", "1a.2.3", 1}, {"N.H-H-H", "1a-2", 1},
      {"H-H-H", "00e0-fc", 0},    {"H-H-H", "00e0.fc", 1},  {"INTEGER", "12", 0},
      {"INTEGER", "1a", 1},       {"ENUM<a b >", "zz", 0},  {"STRING", "a b~", 0},
      {"STRING", "a\x80", 1},     {"TEXT", "a", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.partial);
    EXPECT_EQ(CLI_IsPartialParaWord(*define_with(c.type, 0, 0), c.partial), c.answer);
  }
  ASSERT_EQ(define("interface"), kCliOk);
  // A keyword is no parameter, so the answer is 1 although "in" begins it.
  EXPECT_EQ(CLI_IsPartialParaWord(*element(elements->used), "in"), 1U);
}

// 0 means that the value is a power of the base. As signed numbers 0x80000000 and 0xFFFFFFFF are
// negative, so neither is a power of 2, while 0x40000000, 2 to the 30th, is. Bases 0 and 1 need
// care because multiplying by them never reaches 5 or 2, yet 1 still counts as a power of both.
TEST(PowersOf, AreSignedThirtyTwoBitPowers) {
  const struct {
    uint32_t value;
    uint32_t base;
    uint32_t answer;
  } kCases[] = {
      {1, 2, 0},          {2, 2, 0},          {1024, 2, 0},       {0, 2, 1},
      {6, 2, 1},          {0x80000000, 2, 1}, {0x40000000, 2, 0}, {1, 1, 0},
      {2, 1, 1},          {1, 7, 0},          {343, 7, 0},        {342, 7, 1},
      {0xFFFFFFFF, 2, 1}, {1, 0, 0},          {5, 0, 1},          {0x80000000, 0xFFFFFFFF, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.value << " " << c.base);
    EXPECT_EQ(CLI_IsPowerOf(c.value, c.base), c.answer);
  }
}

}  // namespace
}  // namespace yrn::test
