// The interface and controller texts, with the console started.

#include "console/interface/displays.h"

#include "console_fixture.h"

#include <gtest/gtest.h>
#include <yrn/environment.h>

#include <deque>

#include "console/config_file/sections.h"
#include "net/iface/creators.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/iface/operations.h"
#include "os/global_section.h"
#include "startup/console.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

// Creates interfaces on a started console and compares the display texts with what a user would
// read. The detail texts are collected into strings through a request, whereas the IFC_Show calls
// are judged by their return codes alone. Loopbacks come straight from their creator; Ethernet, E1
// and Serial interfaces need a port record from the base fixture first.
class Displays : public ConsoleInterfaces {
 protected:
  static std::string detail(const IFNET_S* ifnet) {
    std::string text;
    // The request points at the local string that receives the text, and repeats the index that
    // the call also takes.
    IFC_SHOW_INFO_S request{ifnet->if_ulIfIndex, 0, &text, kIfDetailSize};
    EXPECT_EQ(IFC_GetIfDetail(ifnet->if_ulIfIndex, request), 0U);
    return text;
  }
};

TEST_F(Displays, AnInterfaceShowsItsStateDescriptionAndUnits) {
  IFNET_S* loopback = IF_CreateLoopBack(parse("LoopBack5"), 0);
  ASSERT_NE(loopback, nullptr);
  EXPECT_EQ(detail(loopback),
            "\r\nLoopBack5 current state : UP   \r\nLine protocol current state :UP (spoofing)\r\n"
            "Description : TALVOR, Brennix Series, LoopBack5 Interface \r\n"
            "The Maximum Transmit Unit is 1500 bytes\r\n");
  IFNET_S* ethernet = IF_RegByPort(port("Ethernet0/1"));
  ASSERT_NE(ethernet, nullptr);
  IF_Shutdown(*ethernet);
  // This text takes the place of the default description that the loopback shows above.
  IF_SetDescript(*ethernet, "uplink");
  EXPECT_EQ(detail(ethernet),
            "\r\nEthernet0/1 current state : DOWN   \r\nLine protocol current state : DOWN\r\n"
            "Description : uplink \r\n"
            "The Maximum Transmit Unit is 1400 bytes, Hold timer is 10(sec) \r\n");
  EXPECT_EQ(IFC_ShowIfInfo(loopback, 0), 0U);
  EXPECT_EQ(IFC_ShowThisInterface(loopback->if_ulIfIndex, 0), 0U);
  // The stack's interface is no view's, under either of its indexes.
  EXPECT_EQ(IFC_ShowThisInterface(0, 0), 1U);
  // Index 0 finds the record, and the record's own if_ulIfIndex is the other index to try. The
  // result is used without a check, so the lookup has to succeed.
  EXPECT_EQ(IFC_ShowThisInterface(IF_GetIfByIndex(0)->if_ulIfIndex, 0), 1U);
  EXPECT_EQ(IFC_ShowIfInfo(nullptr, 0), 1U);
}

TEST_F(Displays, AChannelSetShowsTheTimeslotsOfItsController) {
  IFNET_S* e1 = IF_RegByPort(port("E1 0/0"));
  ASSERT_NE(e1, nullptr);
  const uint32_t first[] = {1, 2};
  const uint32_t second[] = {5, 6, 7};
  // The port records live in the fixture's deque, where adding one does not move the earlier ones,
  // so the addresses passed here stay good. They also outlast the environment, which the base
  // destructor's body cleans before its members are destroyed.
  IFNET_S* one = IF_RegChanSet(&port("Serial0/0:1"), *e1, parse("Serial0/0:1"), first, 0);
  IFNET_S* two = IF_RegChanSet(&port("Serial0/0:2"), *e1, parse("Serial0/0:2"), second, 0);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  // Two timeslots of 64000 bps make 128000, and the slots 1 and 2 are written as the range 1-2.
  EXPECT_NE(detail(one).find("baudrate is 128000 bps,  Timeslot(s) Used: 1-2\r\n"),
            std::string::npos)
      << detail(one);
  EXPECT_NE(detail(two).find("Timeslot(s) Used: 5-7\r\n"), std::string::npos);
  std::string text;
  IFC_SHOW_INFO_S request{e1->if_ulIfIndex, 0, &text, kControllerDetailSize};
  EXPECT_EQ(IFC_GetControllerDetail(e1->if_ulIfIndex, request), 0U);
  EXPECT_EQ(text,
            "\r\nE1 0/0 current state : DOWN \r\nDescription : TALVOR, Brennix Series, E1 0/0 "
            "Interface \r\n");
  // Two Serial interfaces still give 1, so the result tells whether the type was found and is no
  // count. No Pos interface exists, hence 0.
  EXPECT_EQ(IFC_ShowIfsOfType("Serial", 0, false), 1U);
  EXPECT_EQ(IFC_ShowIfsOfType("Pos", 0, false), 0U);
}

TEST_F(Displays, TheDebugListingsNameEveryInterfaceAndTheSlot) {
  ASSERT_NE(IF_CreateLoopBack(parse("LoopBack5"), 0), nullptr);
  const std::string links = if_all_link_text();
  // Searching backwards from position 0 can match at the start only, so this checks that the text
  // begins with the title.
  EXPECT_EQ(links.rfind("\r\nShow All Interfaces in IFNET_S Link :", 0), 0U);
  EXPECT_NE(links.find("\r\n Interface LoopBack5 (ulProperty=1) is Movable  Config-Visible  "
                       "Interface \r\n"),
            std::string::npos)
      << links;
  EXPECT_NE(links.find("\r\n Interface InLoopBack0 (ulProperty=12) is Config-InVisible  NoConfig "
                       "Interface \r\n"),
            std::string::npos)
      << links;
  EXPECT_EQ(if_slot_status_text(),
            "\r\nSlot Status (This Cmd only for debug) :\r\n Slot 0  is Online\r\n");
  // The six bytes are written in pairs as lowercase hex: 0x00 and 0xE0 give 00e0.
  EXPECT_EQ(IFC_FormatMacAddr({0x00, 0xE0, 0xFC, 0x12, 0x34, 0xAB}), "00e0-fc12-34ab");
}

}  // namespace
}  // namespace yrn::test
