// The interfaces' configuration text, with the console started as the library starts it: the
// interface layer's logical interfaces, and the texts that the sections collect.

#include "console/interface/config_text.h"

#include <gtest/gtest.h>
#include <yrn/environment.h>

#include <string>
#include <vector>

#include "console/config_file/current_config.h"
#include "console/config_file/sections.h"
#include "net/iface/creators.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/iface/operations.h"
#include "net/ip/address.h"
#include "os/global_section.h"
#include "startup/console.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

// Each fixture test starts the environment and the console, waits for the configuration recovery
// to end, and compares configuration text with exact strings. Interfaces are made or looked up by
// name, changed through their records, and read back at two levels: one section through
// if_section_head and if_settings_text, and the whole configuration through current_configuration.
// The time-slot test needs no console, because it hands the text builder records made on the
// stack.
IFNAME_S parse(std::string_view text) {
  IFNAME_S name;
  EXPECT_EQ(IF_ParseIfName(name, text), 0U) << text;
  return name;
}

std::string current_configuration() {
  std::vector<char> buffer(kCfgTextLimit);
  CfmText text{buffer.data(), 0, kCfgTextLimit};
  buffer[0] = '\0';
  EXPECT_EQ(CFM_BuildCfgText(text), 0U);
  // The string is cut by the length that the builder recorded, not by a search for the terminator.
  return {buffer.data(), text.length};
}

class InterfaceText : public testing::Test {
 protected:
  InterfaceText() {
    EXPECT_EQ(YRN_API_InitEnv(), 0U);
    EXPECT_EQ(start_console(), 0U);
    // The return of start_console is not taken as the end of the recovery. Waiting for the
    // recovered state keeps the replay from running alongside the test's own changes.
    EXPECT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
  }
  ~InterfaceText() override { EXPECT_EQ(YRN_API_CleanEnv(), 0U); }
};

TEST_F(InterfaceText, TheStarterMakesInLoopBackAndNullWithoutSettings) {
  // Held to the end of the test, so that the two pointers and the list walk below stay valid.
  const GlobalSection hold;
  IFNET_S* inloopback = IF_GetIfByName("InLoopBack0");
  IFNET_S* null = IF_GetIfByName("NULL0");
  ASSERT_NE(inloopback, nullptr);
  ASSERT_NE(null, nullptr);
  EXPECT_NE(inloopback->if_ulIfIndex, kStackIfIndex);
  EXPECT_EQ(inloopback->if_ulMainIfIndex, inloopback->if_ulIfIndex);
  EXPECT_TRUE(IP_IfHasAddrMask(inloopback, 0x0100007F, 0x000000FF));
  EXPECT_EQ(if_settings_text("InLoopBack0"), "");
  EXPECT_EQ(if_settings_text("NULL0"), "");
  EXPECT_EQ(if_section_head("NULL0"), "\r\ninterface NULL0");
  // The stack's interface stays out of every list and is not found by name.
  EXPECT_EQ(IF_GetIfByName("a"), nullptr);
  for (IFNET_S* at = IF_GetIfListHead(); at != nullptr; at = at->if_pstNext) {
    EXPECT_NE(at->if_ulIfIndex, kStackIfIndex);
  }
}

struct TextCase {
  std::string_view name;
  // Runs with the global section held, on the record just found by name.
  std::function<void(IFNET_S&)> change;
  std::string_view head;
  std::string_view settings;
};

TEST_F(InterfaceText, SettingsAppearInTheirOrderAndOnlyWhereTheyDifferFromTheKind) {
  ASSERT_NE(IF_CreateLoopBack(parse("LoopBack5"), 0), nullptr);
  ASSERT_NE(IF_CreateVt(parse("Virtual-Template2"), 0), nullptr);
  ASSERT_NE(IF_CreateVe(parse("Virtual-Ethernet1"), 0), nullptr);
  // The rows run in this order on the same three interfaces, so changes stay in force from row to
  // row. The untouched LoopBack5 must come before the changed one, and the changed settings are
  // still there for the whole configuration at the end.
  const TextCase kCases[] = {
      {"LoopBack5", [](IFNET_S&) {}, "\r\ninterface LoopBack5", ""},
      {"LoopBack5",
       [](IFNET_S& i) {
         IF_SetMtu(i, 1000);
         IF_SetDescript(i, "x");
         IF_SetHoldTime(i, 20);
         IF_Shutdown(i);  // a loopback writes no shutdown line
         i.if_usTrapSwitch = 2;
       },
       "\r\ninterface LoopBack5",
       "\r\n mtu 1000\r\n description x\r\n timer hold 20\r\n undo enable snmp trap updown"},
      {"Virtual-Template2", [](IFNET_S&) { IF_SetVtLinkLimit(2, 5); },
       "\r\ninterface Virtual-Template2", "\r\n broadcast-limit link 5"},
      // Its creator gives 1400, which is the default here too.
      {"Virtual-Ethernet1", [](IFNET_S& i) { IF_SetMtu(i, 1400); },
       "\r\ninterface Virtual-Ethernet1", ""},
      {"Virtual-Ethernet1",
       [](IFNET_S& i) {
         IF_SetMtu(i, 1500);
         IF_Shutdown(i);
       },
       "\r\ninterface Virtual-Ethernet1", "\r\n mtu 1500\r\n shutdown"},
  };
  for (const TextCase& c : kCases) {
    {
      // The section ends with this block, before the texts are built, and the record pointer goes
      // out of scope with it.
      const GlobalSection hold;
      IFNET_S* ifnet = IF_GetIfByName(c.name);
      ASSERT_NE(ifnet, nullptr) << c.name;
      c.change(*ifnet);
    }
    EXPECT_EQ(if_section_head(c.name), c.head) << c.name;
    EXPECT_EQ(if_settings_text(c.name), c.settings) << c.name;
  }
  // Starting from a pointer that is not null proves that the failing call itself writes null.
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(IFC_BuildRun("LoopBack77", text), 1U);
  EXPECT_EQ(text, nullptr);

  // The sections collect the head that creation stored and the settings built for the display.
  const std::string configuration = current_configuration();
  EXPECT_NE(configuration.find("\r\ninterface LoopBack5\r\n mtu 1000\r\n description x"),
            std::string::npos)
      << configuration;
  EXPECT_NE(configuration.find("\r\ninterface Virtual-Template2\r\n broadcast-limit link 5"),
            std::string::npos)
      << configuration;
}

TEST(TimeslotText, GroupsChannelSetsOrWritesThePrimaryRateSet) {
  IFNET_S controller;
  std::array<IfTimeSlot, 32> slots{};
  // Every slot starts free, and a controller with free slots only gives success and an empty text.
  slots.fill({kFreeChannelSet, nullptr});
  controller.if_pstTimeSlots = &slots;
  IFNET_S one;
  IFNET_S two;
  std::string text;
  EXPECT_EQ(IFC_BuildTimeSlotText(&controller, text), 0U);
  EXPECT_EQ(text, "");
  // Neighbouring slots of one set join into a range: 1, 2, 3 and 5 become 1-3,5, while 4, 9 and 10
  // become 4,9-10.
  for (const uint32_t i : {1U, 2U, 3U, 5U}) slots[i] = {1, &one};
  for (const uint32_t i : {4U, 9U, 10U}) slots[i] = {2, &two};
  EXPECT_EQ(IFC_BuildTimeSlotText(&controller, text), 0U);
  EXPECT_EQ(text, "\r\n channel-set 1 timeslot-list 1-3,5\r\n channel-set 2 timeslot-list 4,9-10");
  // With slots 1 to 31 all in set 50 the line needs no list. Slot 0 stays free and does not count
  // against that. Once slot 31 is freed below, the list 1-30 appears.
  for (uint32_t i = 1; i < 32; ++i) slots[i] = {50, &one};
  text.clear();
  IFC_BuildTimeSlotText(&controller, text);
  EXPECT_EQ(text, "\r\n pri-set");
  slots[31] = {kFreeChannelSet, nullptr};
  text.clear();
  IFC_BuildTimeSlotText(&controller, text);
  EXPECT_EQ(text, "\r\n pri-set timeslot-list 1-30");
  controller.if_pstTimeSlots = nullptr;
  EXPECT_EQ(IFC_BuildTimeSlotText(nullptr, text), 1U);
}

}  // namespace
}  // namespace yrn::test
