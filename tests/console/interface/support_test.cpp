/*
 * Calls the helpers behind the interface commands directly, without a terminal. Time slot lists
 * are checked in both directions, from typed text to flags and from a table of held slots back to
 * text, using only local tables. The last test works on real interfaces, so it starts the OS and
 * the name tree before it creates any and looks them up.
 */
#include "console/interface/support.h"

#include <gtest/gtest.h>

#include "net/iface/lists.h"
#include "net/iface/name_tree.h"
#include "net/iface/operations.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

// One typed list and what parsing it must give: result is 0 when accepted and 1 when refused, and
// set holds the indexes of the flags left nonzero. A refused list may still carry a keyword, as
// "1," does, where a number could follow.
struct SlotList {
  std::string_view text;
  uint32_t result;
  std::vector<uint32_t> set;
  std::string_view keyword;
};

TEST(TimeslotLists, SetTheListedSlotsOrSayWhatIsWrong) {
  const SlotList kCases[] = {
      {"1-3,5", 0, {1, 2, 3, 5}, "INTEGER<1-31>"},
      {"31", 0, {31}, "INTEGER<1-31>"},
      {"3-1", 1, {}, ""},
      {"0", 1, {}, ""},
      {"32", 1, {}, ""},
      {"1,,2", 1, {}, ""},
      {"1-2-3", 1, {}, ""},
      {"1,", 1, {}, "INTEGER<1-31>"},
      {"?", 1, {}, "INTEGER<1-31>"},
      {std::string_view(
           "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,"
           "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,"
           "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,"
           "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"),
       1,
       {},
       ""},
  };
  for (const SlotList& c : kCases) {
    std::array<uint32_t, kTimeSlots> flags{};
    TimeSlotHelp help;
    EXPECT_EQ(IFC_ParseTimeSlotList(c.text, flags, help), c.result) << c.text;
    std::vector<uint32_t> set;
    // Index 0 is looked at too, although slots run from 1 to 31, so a flag set by a refused "0"
    // would show up.
    for (uint32_t i = 0; i < kTimeSlots; ++i) {
      if (flags[i] != 0) set.push_back(i);
    }
    EXPECT_EQ(set, c.set) << c.text;
    EXPECT_EQ(help.keyword, c.keyword) << c.text;
    EXPECT_NE(help.english, nullptr) << c.text;
  }
}

TEST(TimeslotLists, TextsOfTheHeldSlotsAndNumberLists) {
  std::array<IfTimeSlot, kTimeSlots> table{};
  table.fill({kFreeChannelSet, nullptr});
  IFNET_S owner;
  IFNET_S other;
  EXPECT_EQ(IFC_FormatTimeSlots(&table, owner), "");  // no comma to take back
  EXPECT_EQ(IFC_FormatTimeSlots(nullptr, owner), "");
  for (const uint32_t i : {1U, 2U, 3U, 7U}) table[i] = {1, &owner};
  // Slot 9 belongs to the other interface and stays out of the owner's text.
  table[9] = {2, &other};
  EXPECT_EQ(IFC_FormatTimeSlots(&table, owner), "1-3,7");
  // The table is unchanged, but with this port type the slot held by the other interface is listed
  // as well.
  owner.if_ulPortType = 9;
  EXPECT_EQ(IFC_FormatTimeSlots(&table, owner), "1-3,7,9");

  std::string joined;
  const uint32_t numbers[] = {1, 2, 0, 0, 5};
  // Zeros stand for a range between their neighbours: 1, 2, 0, 0, 5 becomes "1,2-5". With a limit
  // of 3 the text stops at "1,2" and the call still returns 0, while an empty list returns 1.
  EXPECT_EQ(IFC_JoinNumberList(numbers, joined, 100), 0U);
  EXPECT_EQ(joined, "1,2-5");
  EXPECT_EQ(IFC_JoinNumberList(numbers, joined, 3), 0U);
  EXPECT_EQ(joined, "1,2");
  EXPECT_EQ(IFC_JoinNumberList({}, joined, 10), 1U);
}

TEST(InterfaceSupport, SlotsNamesAndCreationByTypedName) {
  test::start_os();
  EXPECT_EQ(IF_InitNameTree(), 0U);
  EXPECT_EQ(IFC_CheckSlot("0"), 0U);
  EXPECT_EQ(IFC_CheckSlot("1"), 1U);
  EXPECT_EQ(IFC_CheckSlot("x"), 1U);
  EXPECT_EQ(IFC_CheckOtherSlot("0"), 1U);  // the main board's own

  std::string short_name;
  EXPECT_EQ(IFC_GetShortIfName("ethernet0/1", short_name), 0U);
  EXPECT_EQ(short_name, "Eth0/1");
  EXPECT_EQ(IFC_GetShortIfName("Serial0/0:1", short_name), 0U);
  EXPECT_EQ(short_name, "S0/0:1");

  EXPECT_EQ(IFC_CreateIfByName("Console0", 0), nullptr);
  IFNET_S* loopback = IFC_CreateIfByName("LoopBack3", 0);
  ASSERT_NE(loopback, nullptr);
  EXPECT_STREQ(loopback->if_szIfName.data(), "LoopBack3");
  IFNET_S* vt = IFC_CreateIfByName("virtual-template4", 0);
  ASSERT_NE(vt, nullptr);
  EXPECT_EQ(IFC_FindVirtualTemplate(4), vt);
  EXPECT_EQ(IFC_FindVirtualTemplate(5), nullptr);
  // With true, the beginning of a name is enough; with false, the subinterface name LoopBack3.1
  // leads to LoopBack3.
  EXPECT_EQ(IFC_FindIfByNameEx("Loop", true), loopback);
  EXPECT_EQ(IFC_FindIfByNameEx("LoopBack3.1", false), loopback);
}

}  // namespace
}  // namespace yrn
