// The information center's interface pieces, with the console started.

#include "console/interface/info_center_interfaces.h"

#include <gtest/gtest.h>
#include <yrn/environment.h>

#include <optional>
#include <vector>

#include "console/config_file/sections.h"
#include "console/terminal/lines.h"
#include "host/immortal.h"
#include "log/debug_switches.h"
#include "net/iface/creators.h"
#include "net/iface/lists.h"
#include "net/iface/operations.h"
#include "net/ip/control_block.h"
#include "os/global_section.h"
#include "startup/console.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

// Checks how the information center ties its log-host source and its debugging display to
// interfaces. The source is kept by name, so the tests follow one name while its interface is
// absent, arrives, gets an address and is freed, reading the name, the configuration line and the
// address at each stage. The debugging display is checked through a registered callback that notes
// the index of each interface it is asked to show. Every test starts with LoopBack5 present.
IFNAME_S parse(std::string_view text) {
  IFNAME_S name;
  EXPECT_EQ(IF_ParseIfName(name, text), 0U) << text;
  return name;
}

class InfoCenterInterfaces : public testing::Test {
 protected:
  InfoCenterInterfaces() {
    EXPECT_EQ(YRN_API_InitEnv(), 0U);
    EXPECT_EQ(start_console(), 0U);
    EXPECT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
    loopback = IF_CreateLoopBack(parse("LoopBack5"), 0);
    EXPECT_NE(loopback, nullptr);
  }
  ~InfoCenterInterfaces() override { EXPECT_EQ(YRN_API_CleanEnv(), 0U); }

  // The first test frees this record, after which the pointer must not be used again.
  IFNET_S* loopback = nullptr;
};

TEST_F(InfoCenterInterfaces, TheLogHostSourceMustBeAnInterfaceThatExists) {
  // The name is typed in lower case, but the interface's own spelling is what gets stored and
  // written.
  EXPECT_EQ(IC_SetLogHostSource(false, {.whole_name = "loopback5"}, 0), 0U);
  EXPECT_EQ(IC_GetLogHostSource(), "LoopBack5");
  EXPECT_EQ(IC_LogHostSourceText(), "\r\n info-center loghost source LoopBack5");
  EXPECT_FALSE(IC_LogHostSourceAddress().has_value());  // it has no address yet

  EXPECT_EQ(IC_SetLogHostSource(false, {.whole_name = "LoopBack6"}, 0), 1U);
  const std::string long_number(60, '1');
  // A number of sixty digits is refused just as an absent interface is, and neither refusal
  // disturbs the source set before.
  EXPECT_EQ(IC_SetLogHostSource(false, {.type_word = "loop", .number = long_number}, 0), 1U);
  EXPECT_EQ(IC_GetLogHostSource(), "LoopBack5");
  // The type word may be shortened: loop with 5 finds LoopBack5.
  EXPECT_EQ(IC_SetLogHostSource(false, {.type_word = "loop", .number = "5"}, 0), 0U);

  // A source that went away drops out of the saved text.
  {
    const GlobalSection section;
    EXPECT_EQ(IF_FreeIf(*loopback), 0U);
  }
  EXPECT_EQ(IC_LogHostSourceText(), "");
  // With true as the first argument the source is cleared, and no name is needed.
  EXPECT_EQ(IC_SetLogHostSource(true, {}, 0), 0U);
  EXPECT_EQ(IC_GetLogHostSource(), "");
}

// A source that the replay names while its interface is absent, as with its board, stays the
// source and in the configuration, and takes effect once the interface is there.
TEST_F(InfoCenterInterfaces, ASourceThatTheReplayNamesAwaitsItsInterface) {
  // The replay is imitated by setting the state by hand for this one request. The terminal alone
  // is not enough: after the state is put back, the same terminal is refused for LoopBack8.
  CFM_SetCfgState(kCfgStateSecondPass);
  EXPECT_EQ(IC_SetLogHostSource(false, {.whole_name = "loopback7"}, kCfgFileTerminal), 0U);
  CFM_SetCfgState(kCfgStateRecovered);
  EXPECT_EQ(IC_GetLogHostSource(), "LoopBack7");
  EXPECT_EQ(IC_LogHostSourceText(), "\r\n info-center loghost source LoopBack7");
  EXPECT_FALSE(IC_LogHostSourceAddress().has_value());
  // Outside the replay an absent interface is refused still.
  EXPECT_EQ(IC_SetLogHostSource(false, {.whole_name = "LoopBack8"}, kCfgFileTerminal), 1U);
  EXPECT_EQ(IC_GetLogHostSource(), "LoopBack7");

  IFNET_S* arrived = IF_CreateLoopBack(parse("LoopBack7"), 0);
  ASSERT_NE(arrived, nullptr);
  {
    const GlobalSection section;
    ASSERT_EQ(IP_AddIfAddr(0x0302010A, 0, 0, *arrived, 0), 0U);  // 10.1.2.3
    // Set in the record under the same section as the address, so that both are in place before
    // the source address is asked for.
    arrived->if_pstIpCtl->flags |= kIpCtlConfigured;
  }
  EXPECT_EQ(IC_LogHostSourceAddress(), std::optional<uint32_t>(0x0302010A));
  EXPECT_EQ(IC_LogHostSourceText(), "\r\n info-center loghost source LoopBack7");
  // From then on it is a source like any other: its line goes with its interface.
  {
    const GlobalSection section;
    EXPECT_EQ(IF_FreeIf(*arrived), 0U);
  }
  EXPECT_EQ(IC_LogHostSourceText(), "");
}

// The callback has no parameter for the test's own state, so it collects here. The list outlives
// each display and must be cleared between two of them.
Immortal<std::vector<uint32_t>> shown_indexes;

// Sets the continuation to 0 on both paths. A call with if_flag 0 leaves the text as it came and
// notes no index, so the list holds only the calls that produced text.
void show_switches(std::string& text, uint32_t, uint32_t if_index, uintptr_t& continuation,
                   uint32_t if_flag) {
  continuation = 0;
  if (if_flag == 0) return;
  shown_indexes->push_back(if_index);
  text = "\r\n  debugging on";
}

TEST_F(InfoCenterInterfaces, TheDebuggingDisplayTakesOneInterfaceOrEvery) {
  // An empty request means every interface, whereas a name that is not found gives no value at
  // all, so a mistyped name cannot turn into a display of everything.
  EXPECT_EQ(IC_DebugInterfaceIndex({}), kIcEveryInterface);
  EXPECT_EQ(IC_DebugInterfaceIndex({.whole_name = "LoopBack5"}), loopback->if_ulIfIndex);
  EXPECT_EQ(IC_DebugInterfaceIndex({.type_word = "Loop", .number = "5"}), loopback->if_ulIfIndex);
  EXPECT_FALSE(IC_DebugInterfaceIndex({.whole_name = "LoopBack6"}).has_value());

  IF_SELECT_TYPE_S selection;
  selection.ulMode = 0x40;
  ASSERT_EQ(IC_RegDebugSwitch(
                0x990000, "TESTIF", &selection, [] {}, [] {}, show_switches),
            0U);
  EXPECT_EQ(IC_DisplayIfDebugging(0x990000, loopback->if_ulIfIndex, 0), 0U);
  EXPECT_EQ(*shown_indexes, std::vector<uint32_t>{loopback->if_ulIfIndex});
  shown_indexes->clear();
  // Every configurable interface: LoopBack5 and NULL0, not InLoopBack0.
  EXPECT_EQ(IC_DisplayIfDebugging(0x990000, kIcEveryInterface, 0), 0U);
  std::vector<uint32_t> expected;
  {
    const GlobalSection section;
    expected = {loopback->if_ulIfIndex, IF_GetIfByName("NULL0")->if_ulIfIndex};
  }
  // Both lists are sorted because the order in which the display visits interfaces is not under
  // test.
  std::sort(expected.begin(), expected.end());
  std::sort(shown_indexes->begin(), shown_indexes->end());
  EXPECT_EQ(*shown_indexes, expected);
}

}  // namespace
}  // namespace yrn::test
