/*
 * Exercises the registry of section types, the section lists under it, the state and owner of a
 * replay, the checks run before a recovery and the queue that carries replay requests. A section
 * finds its type through the word that begins its name, so types have to be registered before
 * sections are created. Registry, state and checks are shared by the whole process, and the tests
 * set up what they rely on, except the first, which looks at the untouched state. Most calls
 * report through small codes whose meaning differs from call to call.
 */
#include "console/config_file/sections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/kernel/queues.h"
#include "os/memory/allocate.h"
#include "os/task.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

// Copies the names of one type's sections in list order, so that the result stays valid when
// sections are deleted afterwards.
std::vector<std::string> walk(std::string_view type_name) {
  uint32_t index = 0;
  EXPECT_EQ(CFM_FindSectionTypeExact(type_name, index), 0U);
  std::vector<std::string> names;
  CfmSection* next = nullptr;
  for (CfmSection* section = CFM_GetFirstSection(*CFM_GetSectionType(index)); section;
       section = CFM_GetNextSection(*section, next)) {
    names.emplace_back(section->name.data());
  }
  return names;
}

class Sections : public testing::Test {
 protected:
  void SetUp() override {
    test::start_os();
    CFM_InitSectionTypes();
    // The order counts: "eth" is registered after "ethernet", and a lookup that both of them match
    // takes the later one.
    for (const char* type : {"system", "ethernet", "eth", "serial", "user-interface"}) {
      ASSERT_EQ(CFM_RegSectionType(type, type), 0U);
    }
  }
};

// Expects the state the process starts with, so it has to run before any test that sets the state
// or registers types.
TEST(ConfigState, BeforeTheConfigurationFileStartsItCountsAsBusyAndHasNoTypes) {
  test::start_os();
  EXPECT_EQ(CFM_GetCfgState(), 0U);
  EXPECT_EQ(CFM_IsRecovering(), 0U);
  EXPECT_EQ(CFM_IsRecoverFinished(), 0U);
  EXPECT_EQ(CFM_IsCfgRunOwner(kCfgNoOwner), 1U);
  EXPECT_EQ(CFM_IsCfgRunOwner(0), 1U);
  EXPECT_EQ(CFM_IsCfgBusy(), 1U);
  uint32_t index = 0;
  EXPECT_EQ(CFM_FindSectionType("system", index), 2U);
  EXPECT_EQ(CFM_CreateSection("system"), 1U);
  // 2 means that there is no such section, as distinct from 0 and 1, which tell whether an
  // existing one is replaying. Deleting a missing section does nothing.
  EXPECT_EQ(CFM_IsSectionReplaying("system"), 2U);
  CFM_DeleteSection("system");
}

TEST(ConfigState, IsBusyWhileReplayingOrWhileAReplayHasAnOwner) {
  test::start_os();
  CFM_SetCfgState(kCfgStateReady);
  // With the state ready and no owner the configuration is free, and kCfgNoOwner no longer passes
  // as an owner as it did before the start.
  CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
  EXPECT_EQ(CFM_GetCfgState(), 9U);
  EXPECT_EQ(CFM_IsCfgBusy(), 0U);
  EXPECT_EQ(CFM_IsCfgRunOwner(kCfgNoOwner), 0U);
  for (const uint32_t replaying : {kCfgStateFirstPass, kCfgStateSecondPass}) {
    CFM_SetCfgState(replaying);
    EXPECT_EQ(CFM_IsRecovering(), 1U);
    EXPECT_EQ(CFM_IsCfgBusy(), 1U);
  }
  CFM_SetCfgState(kCfgStateRecovered);
  EXPECT_EQ(CFM_IsRecoverFinished(), 1U);
  EXPECT_EQ(CFM_IsCfgBusy(), 0U);
  // An owner alone makes the configuration busy, even though the state still says that the
  // recovery has finished.
  CFM_SetCfgRun(3, 0x1400000);
  EXPECT_EQ(CFM_IsCfgBusy(), 1U);
  EXPECT_EQ(CFM_IsCfgRunOwner(3), 1U);
  EXPECT_EQ(CFM_IsCfgRunOwner(4), 0U);
  EXPECT_EQ(CFM_IsCfgRunModule(0x1400000), 1U);
  EXPECT_EQ(CFM_GetCfgRunOwner(), 3U);
}

TEST_F(Sections, TypesAreFoundByTheirNameOrByTheLastThatBeginsTheTypeWord) {
  // Names are compared without regard to case, so this is a duplicate and gives 3. An empty name
  // or one of 80 characters gives 2; 79 is the longest accepted, while the second argument may be
  // longer.
  EXPECT_EQ(CFM_RegSectionType("Ethernet", "ethernet"), 3U);
  EXPECT_EQ(CFM_RegSectionType("", "x"), 2U);
  EXPECT_EQ(CFM_RegSectionType(std::string(80, 'a'), "x"), 2U);
  ASSERT_EQ(CFM_RegSectionType(std::string(79, 'a'), std::string(100, 'v')), 0U);

  uint32_t ethernet = 0;
  uint32_t eth = 0;
  uint32_t lines = 0;
  ASSERT_EQ(CFM_FindSectionTypeExact("ETHERNET", ethernet), 0U);
  ASSERT_EQ(CFM_FindSectionTypeExact("eth", eth), 0U);
  ASSERT_EQ(CFM_FindSectionTypeExact("user-interface", lines), 0U);
  EXPECT_STREQ(CFM_GetSectionType(ethernet)->name.data(), "ethernet");

  // The letters before the number decide. An exact match wins, so Ethernet0/0/1 is not taken by
  // the later "eth". Without one, a type that begins the word is taken: both do for "Ethernets",
  // and the later, "eth", wins.
  const struct {
    std::string_view section;
    uint32_t type;
  } kCases[] = {
      {"Ethernet0/0/1", ethernet},
      {"Ether0/1", eth},    // "eth" begins it, "ethernet" does not
      {"Ethernets1", eth},  // of two that begin it, the later in the registry
      {"user-interface_recover", lines},
  };
  for (const auto& row : kCases) {
    // Starts at a value that no type here has, so a lookup that reports success without setting
    // the index is noticed.
    uint32_t index = 99;
    EXPECT_EQ(CFM_FindSectionType(row.section, index), 0U) << row.section;
    EXPECT_EQ(index, row.type) << row.section;
  }
  uint32_t index = 0;
  EXPECT_EQ(CFM_FindSectionType("atm0", index), 2U);
  EXPECT_EQ(CFM_FindSectionType("0/1", index), 2U);
}

TEST_F(Sections, ListsKeepInterfaceNameOrderAndRefuseDuplicatesAndLongNames) {
  for (const char* name : {"Ethernet0/0/10", "Ethernet0/0/1", "Ethernet0/0/2", "Ethernet0/0/1.5"}) {
    EXPECT_EQ(CFM_CreateSection(name), 0U) << name;
  }
  // Numbers are compared as numbers, which puts 0/0/10 after 0/0/2, and a subinterface follows its
  // interface.
  EXPECT_EQ(walk("ethernet"), (std::vector<std::string>{"Ethernet0/0/1", "Ethernet0/0/1.5",
                                                        "Ethernet0/0/2", "Ethernet0/0/10"}));
  EXPECT_EQ(CFM_CreateSection("ethernet0/0/1"), 1U);
  // The prefix has 8 characters, so 72 digits make 80, which is refused, and 71 make 79, the
  // longest name.
  EXPECT_EQ(CFM_CreateSection("Ethernet" + std::string(72, '1')), 1U);
  EXPECT_EQ(CFM_CreateSection("Ethernet" + std::string(71, '1')), 0U);
  EXPECT_EQ(CFM_CreateSection("Atm0"), 1U);

  CFM_DeleteSection("ETHERNET0/0/2");
  CFM_DeleteSection("Ethernet0/0/7");
  // Five sections were created and one deleted; the name that does not exist changed nothing. The
  // long name sorts last, which leaves 0/0/10 at position 2.
  EXPECT_EQ(walk("ethernet").size(), 4U);
  EXPECT_EQ(walk("ethernet")[2], "Ethernet0/0/10");
}

TEST_F(Sections, ANewSectionIsStoredAndHasOneSlotEvenWithoutRows) {
  ASSERT_EQ(CFM_CreateSection("Serial0/0:1"), 0U);
  CfmSection* section = CFM_FindSection("serial0/0:1");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->state, kSectionStored);
  EXPECT_EQ(section->replaying, 0U);
  EXPECT_EQ(section->module_texts.allocated, 1U);
  EXPECT_EQ(section->module_states.allocated, 1U);
  EXPECT_EQ(section->module_texts.used, 0U);

  CFM_SetSectionState("Serial0/0:1", kSectionLive);
  // 3 is not a state that can be set, so the section stays live.
  CFM_SetSectionState("Serial0/0:1", 3);
  EXPECT_EQ(section->state, kSectionLive);
  EXPECT_EQ(CFM_IsSectionReplaying("Serial0/0:1"), 0U);
  CFM_SetSectionReplaying(*section, 1);
  EXPECT_EQ(CFM_IsSectionReplaying("Serial0/0:1"), 1U);
  EXPECT_EQ(CFM_IsSectionReplaying("Serial0/0:2"), 2U);
}

TEST_F(Sections, SlotsGrowForRowsAddedLaterAndEverythingIsFreedWithTheSection) {
  const test::ExpectNoPoolLeak no_leak;
  ASSERT_EQ(CFM_CreateSection("system"), 0U);
  CfmSection* section = CFM_FindSection("system");
  char** first = CFM_SectionModuleText(*section, 0);
  ASSERT_NE(first, nullptr);
  *first = static_cast<char*>(VOS_Malloc_X(kMemSectionStates, 8));
  std::strcpy(*first, "\r\nsys");
  // Asking for row 4 grows the array from one slot to five and leaves the new ones null. The first
  // text is checked through the section from here on, because a pointer to a slot may not survive
  // the growth.
  char** fifth = CFM_SectionModuleText(*section, 4);
  ASSERT_NE(fifth, nullptr);
  EXPECT_EQ(*fifth, nullptr);
  *fifth = static_cast<char*>(VOS_Malloc_X(kMemSectionStates, 8));
  EXPECT_EQ(section->module_texts.allocated, 5U);
  EXPECT_STREQ(section->module_texts.slots[0], "\r\nsys");
  // States grow separately from texts, and a new one starts as kModuleNormal.
  uint32_t* state = CFM_SectionModuleState(*section, 6);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(*state, kModuleNormal);
  // Frees both texts and both arrays; the test frees nothing itself, so the leak check covers the
  // deletion.
  CFM_DeleteSection("System");
  EXPECT_EQ(CFM_FindSection("system"), nullptr);
}

TEST_F(Sections, PostSystemIsNamedExactly) {
  EXPECT_EQ(CFM_IsPostSystem("post-system"), 1U);
  EXPECT_EQ(CFM_IsPostSystem("Post-system"), 0U);
  EXPECT_EQ(CFM_IsPostSystem("post-system1"), 0U);
}

uint32_t agree() { return 0; }
uint32_t refuse() { return 3; }
// Stands behind the refusing check and fails the test if it is called at all.
uint32_t never() {
  ADD_FAILURE() << "called after a refusal";
  return 0;
}

TEST(RecoverChecks, RunInOrderUntilOneRefusesAndTakeNoMoreThanFive) {
  test::start_os();
  CFM_ClearRecoverChecks();
  // With no checks registered nothing refuses, so the run succeeds with 1. The checks themselves
  // answer the other way round: 0 agrees and another value refuses.
  EXPECT_EQ(CFM_RunRecoverChecks(), 1U);
  for (const CfmRecoverCheck check : {agree, refuse, never, never, never}) {
    EXPECT_EQ(CFM_RegRecoverCheck(check), 0U);
  }
  EXPECT_EQ(CFM_RegRecoverCheck(agree), 1U);
  EXPECT_EQ(CFM_RunRecoverChecks(), 0U);
  CFM_ClearRecoverChecks();
  EXPECT_EQ(CFM_RegRecoverCheck(agree), 0U);
  EXPECT_EQ(CFM_RunRecoverChecks(), 1U);
}

// The message as read from the queue: the kind, the address of the record and two words that the
// test does not look at. Only the address travels, so a record has to live until its reader is
// done with it.
struct Posted {
  uintptr_t kind;
  CfmPostRecord* record;
  uintptr_t unused[2];
};

TEST(ReplayRequests, AreRefusedAtOnceWithoutTheQueueAndWaitWhileItIsFull) {
  test::start_os();
  CfmPostRecord first{};
  CfmPostRecord second{};
  EXPECT_EQ(CFM_PostMsg(kReplayAllModules, &first), 1U);

  uint32_t queue = 0;
  // The queue has room for one message, which the next post fills. The reader starts only after
  // that, so the second post can complete only once the first message has been taken.
  ASSERT_EQ(VOS_Que_Create(kCfmQueueName, 1, kQueBlocking, queue), 0U);
  ASSERT_EQ(CFM_PostMsg(kReplayAllModules, &first), 0U);
  std::vector<Posted> taken;
  test::TestTask reader([&] {
    for (int count = 0; count < 2; ++count) {
      Posted posted{};
      ASSERT_EQ(VOS_Que_Read(queue, posted, kVosWait), 0U);
      taken.push_back(posted);
    }
  });
  EXPECT_EQ(CFM_PostMsg(kReplayOneModule, &second), 0U);
  // After the join no other task touches the vector, so it is read without a lock.
  reader.join();
  ASSERT_EQ(taken.size(), 2U);
  EXPECT_EQ(taken[0].kind, kReplayAllModules);
  EXPECT_EQ(taken[0].record, &first);
  EXPECT_EQ(taken[1].kind, kReplayOneModule);
  EXPECT_EQ(taken[1].record, &second);
  EXPECT_EQ(VOS_Que_Delete(queue), 0U);
  EXPECT_EQ(CFM_PostMsg(kReplayAllModules, &first), 1U);
}

}  // namespace
}  // namespace yrn
