// The VTY debugging switches as the command, the switch-all operations and the display see them,
// and the texts of the negotiate trace.

#include "console/vty/debugging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cli/gbk_round_trip.h"
#include "console/plane/message.h"
#include "console/plane/registry.h"
#include "console/vty/line_types.h"
#include "log/debug_switches.h"
#include "log/info_registry.h"
#include "support/library/os_fixture.h"
#include "support/pattern.h"

namespace yrn::test {
namespace {

class VtyDebugging : public testing::Test {
 protected:
  VtyDebugging() {
    start_os();
    VTY_DebugAllOff();
  }
  ~VtyDebugging() override { VTY_DebugAllOff(); }

  // A request as the command line sends it for "[undo] debugging vty <which>".
  static uint32_t command(bool undo, uint32_t which) {
    CfgMsg* request = nullptr;
    EXPECT_EQ(CFG_CreateMsg(kCfgModuleCommandLine, 0, request), 0U);
    CFG_SetMsgOpType(request, 2);
    EXPECT_EQ(CFG_AddMsgPara(request, 0, kVtyOidUndo, 0, undo ? 1 : 0, 4), 0U);
    EXPECT_EQ(CFG_AddMsgPara(request, 0, kVtyOidSwitch, 0, which, 4), 0U);
    CfgMsg* reply = nullptr;
    const uint32_t result = VTY_CfgMsgProc(request, reply);
    CFG_FreeMsg(reply);
    return result;
  }

  // The VTY module as its start-up leaves it with the information center.
  static std::optional<InfoModule> registered() {
    IC_InitModuleList();
    IC_DebugInit();
    if (VTY_DebugInit() != 0) return std::nullopt;
    return IC_FindModule(kVtyModule);
  }

  static std::string shown() {
    std::string text;
    uintptr_t continuation = 0;
    VTY_DebugShow(text, 1024, 0, continuation, 0);
    return text;
  }
};

TEST_F(VtyDebugging, TheCommandSwitchesOneAndLeavesTheOther) {
  struct Step {
    bool undo;
    uint32_t which;
    bool fsm;
    bool negotiate;
  };
  const Step steps[] = {
      {false, kVtyDebugFsm, true, false},       {false, kVtyDebugNegotiate, true, true},
      {true, kVtyDebugFsm, false, true},        {true, kVtyDebugFsm, false, true},
      {true, kVtyDebugNegotiate, false, false},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(command(step.undo, step.which), 0U);
    EXPECT_EQ(vty_debugging(kVtyDebugFsm), step.fsm);
    EXPECT_EQ(vty_debugging(kVtyDebugNegotiate), step.negotiate);
  }
}

TEST_F(VtyDebugging, RegistersItsSwitchWhoseDisplayNamesNegotiateFirst) {
  const std::optional<InfoModule> module = registered();
  ASSERT_TRUE(module.has_value());
  EXPECT_STREQ(module->name.data(), "VTY");
  EXPECT_EQ(module->tables[2].size(), 10U);
  EXPECT_EQ(module->tables[0].size(), 1U);

  EXPECT_EQ(shown(), "");
  IC_DebugAllOn();
  EXPECT_EQ(shown(), "\r\nVTY negotiate Debugging switch is on\r\nVTY fsm Debugging switch is on");
  std::string for_interface;
  uintptr_t continuation = 0;
  VTY_DebugShow(for_interface, 1024, 0, continuation, 1);
  EXPECT_EQ(for_interface, "");
  IC_DebugAllOff();
  EXPECT_FALSE(vty_debugging(kVtyDebugFsm) || vty_debugging(kVtyDebugNegotiate));
}

TEST_F(VtyDebugging, NegotiationTextNamesEachByteFromTheFirstIac) {
  struct Row {
    Bytes bytes;
    std::optional<std::string> text;
  };
  const Row rows[] = {
      {{255, 251, 1, 255, 251, 1, 255, 251, 1},
       "\r\n (255)IAC (251)WILL (1)ECHO/SEND\r\n (255)IAC (251)WILL (1)ECHO/SEND\r\n (255)IAC "
       "(251)WILL (1)ECHO/SEND"},
      {{255, 251, 3, 255, 253, 24, 255, 253, 31},
       "\r\n (255)IAC (251)WILL (3)SUPPRESS GO AH\r\n (255)IAC (253)DO (24)TERMINAL TYPE\r\n "
       "(255)IAC (253)DO (31)NAWS"},
      {{'a', 'b', 255, 250, 31, 0, 80, 255, 240},
       "\r\n (255)IAC (250)SB (31)NAWS (0)BINARY/IS 80 \r\n (255)IAC (240)SE"},
      {{'a', 'b', 13}, std::nullopt},
      {Bytes(1024, 255), std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(vty_negotiation_text(row.bytes), row.text);
}

// The Chinese twins of the VTY module's information texts and of the line types' help leave as
// GBK that converts back to their UTF-8 source.
TEST_F(VtyDebugging, ChineseTextsConvertBackFromGbk) {
  const std::optional<InfoModule> module = registered();
  ASSERT_TRUE(module.has_value());
  std::vector<std::string> sources;
  for (const auto& table : module->tables) {
    for (const InfoDesc& desc : table) sources.emplace_back(desc.chinese);
  }
  const CliMessageRow* help = line_help_table();
  for (size_t row = 0; row < kLineHelpRows; ++row) {
    if (help[row].chinese[0] != '\0') sources.emplace_back(help[row].chinese);
  }
  ASSERT_GT(sources.size(), 20U);
  EXPECT_EQ(through_iconv(sources), sources);
}

}  // namespace
}  // namespace yrn::test
