/*
 * Checks how the text of the current configuration is put together from registered rows and
 * sections. A row ties a build-run function to a section type and a module number; a live section
 * gets its text from those functions, while one that is not live shows the texts stored for it.
 * Tests register rows, create sections and compare the whole text that build() returns. Types,
 * rows and sections are process-wide state, so the fixture sets the types up anew and deletes
 * sections after each test. Further tests cover log reports, overlapping builds and the text
 * helpers underneath.
 */
#include "console/config_file/current_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/config_file/build_run.h"
#include "console/config_file/sections.h"
#include "log/info_queues.h"
#include "os/memory/allocate.h"
#include "os/task.h"
#include "support/library/logged_info.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

// The low bits tell rows of one module apart: kInterfaces and kInterfaces | 1 are two rows of the
// same module, while kLines belongs to another.
constexpr uint32_t kInterfaces = 0x500000;
constexpr uint32_t kLines = 0x1400000;
constexpr uint32_t kCommandLine = 0x1500000;

// The terminator is written by hand because a string_view need not have one. Whoever receives the
// block frees it, be it the builder or CFM_ReplaceBuildRun.
char* pooled(std::string_view text) {
  auto* copy = static_cast<char*>(VOS_Malloc_X(kMemStoredText, text.size() + 1));
  text.copy(copy, text.size());
  copy[text.size()] = '\0';
  return copy;
}

// Puts the section's name into the text, so a test can see which section the function was called
// for.
uint32_t address_lines(std::string_view section, char*& text) {
  text = pooled("\r\n ip address of " + std::string(section));
  return 0;
}

// Fails for Ethernet0/2 alone and leaves the text untouched there, so one row can succeed and fail
// within the same build.
uint32_t mtu_lines(std::string_view section, char*& text) {
  if (section == "Ethernet0/2") return 5;
  text = pooled("\r\n mtu 1400");
  return 0;
}

uint32_t sysname_lines(std::string_view /*section*/, char*& text) {
  text = pooled("\r\n sysname Brennix");
  return 0;
}

// A text that is not empty but holds only separators, spaces and a bang, which the builder has to
// treat as nothing.
uint32_t blank_lines(std::string_view /*section*/, char*& text) {
  text = pooled("\r\n#\r\n !");
  return 0;
}

// Success without a text, unlike failing_lines, which gives no text and an error.
uint32_t no_lines(std::string_view /*section*/, char*& text) {
  text = nullptr;
  return 0;
}

// Builds behind a prefix that is already in the buffer and checks what must hold on success and
// failure alike: the length matches the terminated text, and no build is left marked as under way.
// The text is returned even when an error was expected, so a test can look at what did fit.
std::string build(std::string prefix = "", uint32_t maximum = kCfgTextLimit,
                  uint32_t expected = 0) {
  std::vector<char> buffer(maximum, '\0');
  prefix.copy(buffer.data(), prefix.size());
  CfmText text{buffer.data(), static_cast<uint32_t>(prefix.size()), maximum};
  EXPECT_EQ(CFM_BuildCfgText(text), expected);
  EXPECT_EQ(text.length, std::strlen(buffer.data()));
  EXPECT_EQ(CFM_IsBuildingCfg(), 0U);
  return {buffer.data(), text.length};
}

class CurrentConfig : public testing::Test {
 protected:
  static void SetUpTestSuite() { test::start_os(); }

  void SetUp() override {
    // Starts the table of types afresh, which also drops the rows of the test before. Without this
    // a repeated CFM_RegBuildRun would be refused as a duplicate.
    CFM_InitSectionTypes();
    for (const char* type : {"system", "ethernet", "user-interface", "post-system"}) {
      ASSERT_EQ(CFM_RegSectionType(type, type), 0U);
    }
  }

  // Sections go before the leak check ends, because their stored texts are pool blocks. Only these
  // names are cleaned up here, so a test that creates others must delete them itself.
  void TearDown() override {
    for (const char* name :
         {"system", "Ethernet0/1", "Ethernet0/2", "Ethernet0/3", "user-interface", "post-system"}) {
      if (CFM_FindSection(name)) CFM_DeleteSection(name);
    }
    no_leak_.reset();
  }

  // From here to the end of the test, what the sections hold must be freed with them. The types
  // and rows stay, as they would for the process.
  void count_blocks() { no_leak_.emplace(); }

  // Makes a section whose text comes from the registered functions at each build. A section that
  // is only created shows its stored texts instead.
  static void live(std::string_view name) {
    ASSERT_EQ(CFM_CreateSection(name), 0U);
    CFM_SetSectionState(name, kSectionLive);
  }

  // Empty until count_blocks is called, so tests that do not ask for the check run without it.
  std::optional<test::ExpectNoPoolLeak> no_leak_;
};

TEST(CurrentConfigAlone, WithoutSectionTypesIsOnlyTheEnd) {
  test::start_os();
  CFM_InitSectionTypes();
  EXPECT_EQ(build(), "\r\n#\r\nreturn");
  // The end alone is "\r\n#\r\nreturn", 2 + 1 + 2 + 6 = 11 characters; the terminator is not
  // counted.
  EXPECT_EQ(CFM_CalcCfgLen(), 11U);
}

// The two rows of the system section belong to different modules and each gets a separator. The
// two rows of Ethernet0/1 share a module and stand together under one.
TEST_F(CurrentConfig, SeparatesSectionsAndInTheSystemSectionEachModule) {
  ASSERT_EQ(CFM_RegBuildRun("system", kCommandLine, sysname_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("system", kLines, address_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces, address_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces | 1, mtu_lines), 0U);
  count_blocks();
  live("system");
  live("Ethernet0/1");

  const std::string expected =
      "\r\n#\r\n sysname Brennix"
      "\r\n#\r\n ip address of system"
      "\r\n#\r\n ip address of Ethernet0/1\r\n mtu 1400"
      "\r\n#\r\nreturn";
  EXPECT_EQ(build(), expected);
  EXPECT_EQ(CFM_CalcCfgLen(), expected.size());
  // The substr(3) drops the leading line break and '#', which the prefix already supplies.
  EXPECT_EQ(build("version 1\r\n#"), "version 1\r\n#" + expected.substr(3))
      << "no second separator after a '#'";
}

// Each section is left out for its own reason or kept in part: Ethernet0/2 has a failing row,
// Ethernet0/3 is invisible, and Ethernet0/1 keeps its mtu line while its blank and null rows
// vanish. A section without any text gets no separator either.
TEST_F(CurrentConfig, LeavesOutFailingRowsBlankTextsAndInvisibleSections) {
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces, mtu_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces | 1, blank_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces | 2, no_lines), 0U);
  count_blocks();
  live("Ethernet0/2");
  live("Ethernet0/3");
  live("Ethernet0/1");
  CFM_SetSectionState("Ethernet0/3", kSectionInvisible);
  EXPECT_EQ(build(), "\r\n#\r\n mtu 1400\r\n#\r\nreturn");
}

TEST_F(CurrentConfig, StoredTextsOfNormalModulesStandForASectionThatIsNotLive) {
  ASSERT_EQ(CFM_CreateSection("Ethernet0/1"), 0U);  // before its type has rows
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces, address_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces | 1, mtu_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kLines, mtu_lines), 0U);
  // The texts are stored in another order than the rows were registered, and the build follows the
  // rows: the description comes before the shutdown. The text for kLines is blank and does not
  // appear.
  CFM_ReplaceBuildRun("Ethernet0/1", kInterfaces | 1, pooled("\r\n shutdown"));
  CFM_ReplaceBuildRun("Ethernet0/1", kLines, pooled("\r\n#\r\n"));
  CFM_ReplaceBuildRun("Ethernet0/1", kInterfaces, pooled("\r\n description uplink"));
  EXPECT_EQ(build(), "\r\n#\r\n description uplink\r\n shutdown\r\n#\r\nreturn");
  // The state applies to the one row named, so the text of kInterfaces | 1 stays although it is of
  // the same module.
  CFM_SetSectionModuleState("Ethernet0/1", kInterfaces, kModuleSkipped);
  EXPECT_EQ(build(), "\r\n#\r\n shutdown\r\n#\r\nreturn");

  // The first three calls name a missing section, a missing module and a name of 80 characters,
  // and each must free the text it was given. The last one is accepted, and the older text it
  // replaces must be freed for the count to balance.
  const test::ExpectNoPoolLeak refused_texts_are_freed;
  CFM_ReplaceBuildRun("Ethernet0/4", kInterfaces | 1, pooled("\r\n lost"));
  CFM_ReplaceBuildRun("Ethernet0/1", 0x3910000, pooled("\r\n lost"));
  CFM_ReplaceBuildRun(std::string(80, 'E'), kInterfaces, pooled("\r\n lost"));
  CFM_ReplaceBuildRun("Ethernet0/1", kInterfaces | 1, pooled("\r\n no shutdown"));
}

TEST_F(CurrentConfig, ANullTextDeletesOneSectionsTextOrForAllSystemEvery) {
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kLines, address_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("user-interface", kLines, address_lines), 0U);
  count_blocks();
  for (const char* name : {"Ethernet0/1", "Ethernet0/2", "user-interface"}) {
    ASSERT_EQ(CFM_CreateSection(name), 0U);
    CFM_ReplaceBuildRun(name, kLines, pooled("\r\n line of " + std::string(name)));
  }
  // A null text with a section's name clears that one text, and the section then drops out of the
  // build.
  CFM_ReplaceBuildRun("Ethernet0/2", kLines, nullptr);
  EXPECT_EQ(build(),
            "\r\n#\r\n line of Ethernet0/1\r\n#\r\n line of user-interface\r\n#\r\nreturn");
  // The name "all-system" reaches across types: the texts of an Ethernet section and of the
  // user-interface section both go.
  CFM_ReplaceBuildRun("all-system", kLines, nullptr);
  EXPECT_EQ(build(), "\r\n#\r\nreturn");
}

// Neither kInterfaces nor kInterfaces | 7 is registered, yet both find the module by its upper
// bits. Its rows are the first and third registered, so both commands land in slot 2, each behind
// a line break, and slot 0 stays null.
TEST_F(CurrentConfig, ReplayedCommandsGoToTheLastRowOfTheModule) {
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces | 1, no_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kLines, no_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces | 2, no_lines), 0U);
  count_blocks();
  ASSERT_EQ(CFM_CreateSection("Ethernet0/1"), 0U);
  EXPECT_EQ(CFM_AddCmdToSection("Ethernet0/1", kInterfaces, "shutdown", "shutdown"), 0U);
  EXPECT_EQ(CFM_AddCmdToSection("Ethernet0/1", kInterfaces | 7, "mtu 1000", "mtu 1000"), 0U);
  CfmSection* section = CFM_FindSection("Ethernet0/1");
  EXPECT_EQ(section->module_texts.used, 3U);
  EXPECT_STREQ(section->module_texts.slots[2], "\r\nshutdown\r\nmtu 1000");
  EXPECT_EQ(section->module_texts.slots[0], nullptr);
}

TEST_F(CurrentConfig, APlaceThatIsMissingIsReportedInTheLogWithTheCommandAsShown) {
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces, no_lines), 0U);
  count_blocks();
  ASSERT_TRUE(open_info_queues());
  ASSERT_EQ(CFM_CreateSection("Ethernet0/1"), 0U);
  // The third argument is the command itself and the fourth the form that may be shown. The log
  // must carry only the fourth, so "secret" does not appear in the messages.
  EXPECT_EQ(CFM_AddCmdToSection("Ethernet0/1", 0x3910000, "key secret", "key ******"), 1U);
  EXPECT_EQ(CFM_AddCmdToSection("Ethernet0/9", kInterfaces, "key secret", "key ******"), 1U);
  // Atm0 has neither a type nor a section, and the missing type is what gets reported.
  EXPECT_EQ(CFM_AddCmdToSection("Atm0", kInterfaces, "key secret", "key ******"), 1U);
  CFM_ReplaceBuildRun("Atm0", kInterfaces, pooled("\r\n lost"));
  CFM_ReplaceBuildRun("Ethernet0/9", kInterfaces, pooled("\r\n lost"));
  CFM_ReplaceBuildRun("Ethernet0/1", kLines, pooled("\r\n lost"));
  EXPECT_THAT(
      test::take_logged_info_texts(),
      testing::ElementsAre(
          "\r\nWhen adding command to section, module 3910000 isn't found in section "
          "Ethernet0/1, command is key ******",
          "\r\nWhen adding command to section, section Ethernet0/9 isn't found, module is 500000, "
          "command is key ******",
          "\r\nWhen adding command to section, sectiontype Atm0 isn't found, module is 500000, "
          "command is key ******",
          "\r\nSectionType don't exist. Section name = Atm0, Module ID = 0x500000",
          "\r\nSection don't exist. Section name = Ethernet0/9, Module ID = 0x500000",
          "\r\nReplacing Buildrun failed: Section name = Ethernet0/1, Module ID = 0x1400000"));
  delete_info_queues();
}

TEST_F(CurrentConfig, AFailingBuildRunFunctionIsReportedWithItsSectionAndAddress) {
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces | 1, mtu_lines), 0U);
  count_blocks();
  ASSERT_TRUE(open_info_queues());
  live("Ethernet0/2");
  // A failing function does not fail the build: it still returns 0, and only the log tells of the
  // missing text.
  EXPECT_EQ(build(), "\r\n#\r\nreturn");
  char address[16];
  // The log shows the low 32 bits of the function's address as eight hexadecimal digits, so the
  // pointer is cut down the same way here.
  std::snprintf(address, sizeof address, "0x%.8x",
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&mtu_lines)));
  EXPECT_THAT(
      test::take_logged_info_texts(),
      testing::ElementsAre("\r\nBuild current configuration of section Ethernet0/2 function " +
                           std::string(address) + " unsuccessfully."));
  delete_info_queues();
}

TEST_F(CurrentConfig, RunningAModuleStoresWhatItsRowsGive) {
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces, address_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kLines, sysname_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces | 1, mtu_lines), 0U);
  count_blocks();
  ASSERT_EQ(CFM_CreateSection("Ethernet0/1"), 0U);
  CFM_ReplaceBuildRun("Ethernet0/1", kInterfaces, pooled("\r\n old"));
  // The low bits are ignored, so both rows of the module run and the row of kLines between them
  // keeps its null slot. The old text in slot 0 is replaced and has to be freed, which the leak
  // check covers.
  CFM_RunSectionModule("Ethernet0/1", kInterfaces | 0x55);
  const CfmSection* section = CFM_FindSection("Ethernet0/1");
  EXPECT_STREQ(section->module_texts.slots[0], "\r\n ip address of Ethernet0/1");
  EXPECT_EQ(section->module_texts.slots[1], nullptr);
  EXPECT_STREQ(section->module_texts.slots[2], "\r\n mtu 1400");
}

// Type names match without regard to case, so "Ethernet" is a duplicate of "ethernet". An unknown
// type and a name of 80 characters are refused with the same 1.
TEST_F(CurrentConfig, ARowIsRegisteredOnceForAnExistingType) {
  EXPECT_EQ(CFM_RegBuildRun("ethernet", kInterfaces, no_lines), 0U);
  EXPECT_EQ(CFM_RegBuildRun("Ethernet", kInterfaces, no_lines), 1U);
  EXPECT_EQ(CFM_RegBuildRun("atm", kInterfaces, no_lines), 1U);
  EXPECT_EQ(CFM_RegBuildRun(std::string(80, 'e'), kInterfaces, no_lines), 1U);
}

TEST_F(CurrentConfig, StopsAtTheCallersMaximumAndAtTheLimit) {
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces, address_lines), 0U);
  count_blocks();
  live("Ethernet0/1");
  EXPECT_EQ(build("", 30, kCfgTextFull), "\r\n#") << "the piece that did not fit is left out";
  EXPECT_EQ(CFM_IsBuildingCfg(), 0U);

  std::vector<char> big(kCfgTextLimit + 64, 'x');
  // The buffer is 64 bytes larger than kCfgTextLimit, so here the limit and not the caller's
  // maximum stops the text. Starting 16 below it, 15 characters fit and the last byte is kept for
  // the terminator. The fill of 'x' shows that the terminator was really written.
  CfmText text{big.data(), kCfgTextLimit - 16, static_cast<uint32_t>(big.size())};
  EXPECT_EQ(CFM_AppendText(text, "0123456789abcde"), 0U);
  EXPECT_EQ(CFM_AppendText(text, "f"), kCfgTextTooLong);
  EXPECT_EQ(CFM_AppendText(text, nullptr), 0U);
  EXPECT_EQ(text.length, kCfgTextLimit - 1);
  EXPECT_EQ(big[kCfgTextLimit - 1], '\0');
}

// Deletes sections from inside the build: the first call removes the very section being built, and
// the second removes one that the walk has not reached yet.
uint32_t deleting_lines(std::string_view section, char*& text) {
  if (section == "Ethernet0/1") CFM_DeleteSection("Ethernet0/1");
  if (section == "Ethernet0/2") CFM_DeleteSection("Ethernet0/3");
  text = pooled("\r\n of " + std::string(section));
  return 0;
}

// A build-run function inside whose first call a second build runs whole in another task.
std::atomic<int> g_nesting_calls{0};
// Starts at 2, which is neither of the two states, so a value that was never stored stands out.
std::atomic<uint32_t> g_building_after_nested{2};

// Only the first call nests. The inner build calls this function again, sees a count above 0 and
// returns its text directly. The join makes sure that the inner build has ended before the state
// is read, while the outer one is still running.
uint32_t nesting_lines(std::string_view /*section*/, char*& text) {
  if (g_nesting_calls.fetch_add(1) == 0) {
    test::TestTask other([] { CFM_CalcCfgLen(); });
    other.join();
    g_building_after_nested = CFM_IsBuildingCfg();
  }
  text = pooled("\r\n sysname Brennix");
  return 0;
}

TEST_F(CurrentConfig, OfTwoBuildsThatOverlapTheFirstToEndLeavesTheOtherUnderWay) {
  ASSERT_EQ(CFM_RegBuildRun("system", kCommandLine, nesting_lines), 0U);
  live("system");
  EXPECT_EQ(build(), "\r\n#\r\n sysname Brennix\r\n#\r\nreturn");
  EXPECT_EQ(g_nesting_calls.load(), 2);
  EXPECT_EQ(g_building_after_nested.load(), 1U) << "the build that ended first cleared the state";
}

TEST_F(CurrentConfig, StepsOverSectionsDeletedWhileItWalks) {
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces, deleting_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("user-interface", kLines, address_lines), 0U);
  count_blocks();
  for (const char* name : {"Ethernet0/1", "Ethernet0/2", "Ethernet0/3", "user-interface"}) {
    live(name);
  }
  // Ethernet0/1 still shows, since its text was given although the section is gone. Ethernet0/3
  // was deleted before its turn and is missing, and the walk goes on to the next type.
  EXPECT_EQ(build(),
            "\r\n#\r\n of Ethernet0/1\r\n#\r\n of Ethernet0/2"
            "\r\n#\r\n ip address of user-interface\r\n#\r\nreturn");
}

TEST_F(CurrentConfig, StaysWholeWhileAnotherTaskMakesAndDeletesSections) {
  ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces, address_lines), 0U);
  count_blocks();
  live("Ethernet0/1");
  std::atomic<bool> done{false};
  test::TestTask changer([&] {
    for (int round = 0; round < 300; ++round) {
      // Seven names are made and deleted in turn, three rounds apart: round 0 makes Ethernet1/0,
      // and round 4 deletes it, as (4 + 3) % 7 = 0. The delay in every sixteenth round gives the
      // builds time to run in between.
      const std::string name = "Ethernet1/" + std::to_string(round % 7);
      if (CFM_CreateSection(name) == 0) CFM_SetSectionState(name, kSectionLive);
      CFM_DeleteSection("Ethernet1/" + std::to_string((round + 3) % 7));
      if (round % 16 == 0) VOS_T_Delay(1);
    }
    done = true;
  });
  for (int builds = 0; builds < 200 && !done; ++builds) {
    const std::string text = build();
    // Ethernet0/1 is not touched by the other task, so its lines must open each text and the end
    // must close it, whichever other sections the walk meets.
    EXPECT_TRUE(text.starts_with("\r\n#\r\n ip address of Ethernet0/1\r\n#")) << text;
    EXPECT_TRUE(text.ends_with(kConfigEnd));
  }
  // The task refers to done on this stack and may still create sections, so it is joined before
  // the cleanup, which TearDown does not do for these names.
  changer.join();
  for (int number = 0; number < 7; ++number) {
    const std::string name = "Ethernet1/" + std::to_string(number);
    if (CFM_FindSection(name)) CFM_DeleteSection(name);
  }
}

TEST_F(CurrentConfig, ChoosesTheTypeOfADisplayByWordAmongThoseWithConfiguration) {
  ASSERT_EQ(CFM_RegSectionType("system-extra", "system"), 0U);
  ASSERT_EQ(CFM_RegSectionType("sysadmin", "system"), 0U);
  ASSERT_EQ(CFM_RegBuildRun("system", kCommandLine, sysname_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("system-extra", kCommandLine, sysname_lines), 0U);
  ASSERT_EQ(CFM_RegBuildRun("sysadmin", kCommandLine, mtu_lines), 0U);
  count_blocks();
  for (const char* name : {"system", "system-extra", "sysadmin"}) live(name);
  uint32_t system = 0;
  uint32_t extra = 0;
  ASSERT_EQ(CFM_FindSectionTypeExact("system", system), 0U);
  ASSERT_EQ(CFM_FindSectionTypeExact("system-extra", extra), 0U);

  EXPECT_EQ(CFM_IsCfgTypeEmpty(system), 0U);
  uint32_t ethernet = 0;
  ASSERT_EQ(CFM_FindSectionTypeExact("ethernet", ethernet), 0U);
  EXPECT_EQ(CFM_IsCfgTypeEmpty(ethernet), 1U);

  // With true, a word may be shortened and only types with configuration count. "SYSTEM" is a full
  // name and wins over system-extra, "system-" fits one type alone, and "sys" fits three and so
  // gives none. With false, the full name is needed and an empty type is found too.
  EXPECT_EQ(CFM_FindCfgType("SYSTEM", true), static_cast<int32_t>(system));
  EXPECT_EQ(CFM_FindCfgType("system-", true), static_cast<int32_t>(extra));
  EXPECT_EQ(CFM_FindCfgType("sys", true), kNoCfgType);
  EXPECT_EQ(CFM_FindCfgType("ethernet", true), kNoCfgType) << "it has no configuration";
  EXPECT_EQ(CFM_FindCfgType("ethernet", false), static_cast<int32_t>(ethernet));
  EXPECT_EQ(CFM_FindCfgType("ether", false), kNoCfgType);
  EXPECT_EQ(CFM_CheckCfgType("sys"), 1U);
  EXPECT_EQ(CFM_CheckCfgType("system-e"), 0U);
  // TearDown does not know these two names, and their blocks must be gone before it ends the leak
  // check.
  CFM_DeleteSection("system-extra");
  CFM_DeleteSection("sysadmin");
}

uint32_t failing_lines(std::string_view /*section*/, char*& text) {
  text = nullptr;
  return 7;
}

// The answer is more than yes or no: 0 means there is configuration, 1 means there is none, and a
// failing function's own code, 7 here, is passed through.
TEST_F(CurrentConfig, ATypeWhoseFunctionFailsAnswersItsError) {
  ASSERT_EQ(CFM_RegBuildRun("user-interface", kLines, failing_lines), 0U);
  count_blocks();
  live("user-interface");
  uint32_t lines = 0;
  ASSERT_EQ(CFM_FindSectionTypeExact("user-interface", lines), 0U);
  EXPECT_EQ(CFM_IsCfgTypeEmpty(lines), 7U);
}

TEST(StoredTexts, GrowAsTheyAreAppendedTo) {
  test::start_os();
  const test::ExpectNoPoolLeak no_leak;
  // A null pointer is a valid start; the first append allocates the text and later ones may move
  // it, which is why it is passed by reference.
  char* text = nullptr;
  std::string expected;
  for (int line = 0; line < 300; ++line) {
    const std::string addition = "\r\ninterface number " + std::to_string(line);
    ASSERT_EQ(CFM_TextAppend(text, addition), 0U);
    expected += addition;
  }
  EXPECT_EQ(text, expected);
  {
    // Without memory the append answers 1 and must leave the old text as it was, still owned by
    // the caller. The block ends the failure before anything else runs.
    const test::FailingAllocations failing;
    EXPECT_EQ(CFM_TextAppend(text, "more"), 1U);
  }
  EXPECT_EQ(text, expected);
  VOS_Free_X(text);

  CfmTextNode* list = nullptr;
  for (const char* line : {"one", "two", "three"}) ASSERT_EQ(CFM_TextListAdd(list, line), 0U);
  std::vector<std::string> lines;
  for (const CfmTextNode* node = list; node; node = node->next) lines.emplace_back(node->text);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
  // Frees the nodes and sets the caller's pointer to null, so the list can be filled again.
  CFM_TextListFree(list);
  EXPECT_EQ(list, nullptr);
}

TEST(StoredTexts, AreBlankWithOnlySpacesLineBreaksHashesAndBangs) {
  EXPECT_EQ(CFM_IsBlankText(nullptr), 1U);
  EXPECT_EQ(CFM_IsBlankText(""), 1U);
  EXPECT_EQ(CFM_IsBlankText(" \t\r\n#!#"), 1U);
  // A single other character, the 'x' here, is enough to make a text count as configuration.
  EXPECT_EQ(CFM_IsBlankText("\r\n#\r\n x"), 0U);
}

}  // namespace
}  // namespace yrn
