/*
 * Checks the table of modules and their descriptions, the lookup of modules by abbreviated names,
 * and the conversion of text to GBK. Registrations stay for the life of the process and a module
 * keeps its first name, so the lookup test needs a registry in which 0x0150 has not been named
 * before.
 */
#include "log/info_registry.h"

#include <gtest/gtest.h>

#include "base/gbk.h"
#include "log/log.h"

namespace yrn {
namespace {

constexpr InfoDesc kTraps[] = {{0x01502000, 5, "T", "trap", "trap"}};
constexpr InfoDesc kOtherTraps[] = {{0x01502000, 5, "A", "", ""}, {0x01502001, 5, "B", "", ""}};
constexpr InfoDesc kNoKind[] = {{0x01510000, 5, "N", "", ""}};

TEST(InfoRegistry, ALaterTableReplacesTheEarlierButNotTheName) {
  EXPECT_EQ(IC_RegInfoDesc("overlong name", kTraps), 0);
  EXPECT_EQ(IC_RegInfoDesc("other", kOtherTraps), 0);
  EXPECT_EQ(IC_RegInfoDesc("empty", {}), 1);
  // The first name survives, in upper case and cut to eight characters, while the trap table now
  // has the two rows of the second registration.
  const InfoModule module = IC_FindModule(0x01500000).value();
  EXPECT_STREQ(module.name.data(), "OVERLONG");
  EXPECT_EQ(module.tables[1].size(), 2);
  EXPECT_FALSE(IC_FindModule(0x01520000));
  EXPECT_EQ(IC_GetLevelName(10), nullptr);
}

TEST(InfoRegistry, ModulesAreNamedByAUniquePrefix) {
  Diagnose_RegisterLogModules();
  IC_RegInfoDesc("CM", kTraps);
  IC_RegInfoDesc("DEV", kNoKind);
  constexpr uint32_t kBad = kInfoBadModuleName;
  // "cm" resolves although two names begin with it, so a complete name wins over longer ones; "c"
  // fits three and resolves to none. An id of 0 stands for a failed lookup that leaves the output
  // untouched.
  const struct {
    const char* word;
    uint32_t id, as_module, as_default;
    size_t help_lines;
  } cases[] = {
      {"diag", 0xDDCA0000, 0, kBad, 1},  {"cm", 0x01500000, 0, 0, 2}, {"c", 0, kBad, kBad, 3},
      {"de", 0x01510000, kBad, kBad, 1}, {"def", 0, 3, 0, 0},         {"vs?", 0, 0, kBad, 1},
      {"?", 0, kBad, kBad, 7},           {"c-", 0, 1, 1, 0},          {"diagnose?", 0, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    uint32_t id = 0;
    EXPECT_EQ(IC_ModuleNameToId(c.word, id), c.id != 0 ? 0 : kBad);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(IC_CheckModuleName(c.word), c.as_module);
    EXPECT_EQ(IC_CheckDefaultKeyword(c.word), c.as_default);
    std::vector<ModuleHelp> help;
    EXPECT_EQ(IC_ModuleNameHelp(c.word, help), c.help_lines != 0 ? 0 : 1);
    EXPECT_EQ(help.size(), c.help_lines);
  }
}

TEST(Gbk, ConvertsWhatItCanAndMarksTheRest) {
  EXPECT_EQ(to_gbk("IP模块"), "IP\xC4\xA3\xBF\xE9");
  // One mark replaces a whole character that GBK lacks, a stray byte, or a sequence cut short at
  // the end.
  EXPECT_EQ(to_gbk("a😀b\xFF模\xE6\xA8"), "a?b?\xC4\xA3?");
}

}  // namespace
}  // namespace yrn
