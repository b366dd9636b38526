// The line table and the operations that need no executive task: binding connections to lines,
// the detach of a VTY line and the input ring.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/telnet/driver.h"
#include "console/terminal/lines.h"
#include "console/terminal/session.h"
#include "support/library/os_fixture.h"

namespace yrn::test {
namespace {

class LineTableTest : public testing::Test {
 protected:
  LineTableTest() {
    start_os();
    EXPECT_EQ(LINE_Init(), 0U);
  }
  ~LineTableTest() override { LINE_Free(); }
};

TEST_F(LineTableTest, NumbersTheLinesByTypeWithTheirDefaults) {
  struct Row {
    uint32_t index;
    uint32_t type;
    uint32_t relative;
    uint32_t login;
    uint32_t privilege;
  };
  for (const Row& row :
       {Row{0, kLineCon, 0, kLoginNone, 3}, Row{1, kLineTty, 0, kLoginNone, 0},
        Row{32, kLineTty, 31, kLoginNone, 0}, Row{33, kLineAux, 0, kLoginNone, 0},
        Row{34, kLineVty, 0, kLoginPassword, 0}, Row{48, kLineVty, 14, kLoginPassword, 0}}) {
    const Line* line = LINE_GetLine(row.index);
    ASSERT_NE(line, nullptr) << row.index;
    EXPECT_EQ(line->ulLineIndex, row.index);
    EXPECT_EQ(line->ulLineType, row.type);
    EXPECT_EQ(line->ulRelIndex, row.relative);
    EXPECT_EQ(line->ulLoginMode, row.login);
    EXPECT_EQ(line->ulPrivilege, row.privilege);
    EXPECT_EQ(line->ulPresent, row.type == kLineVty ? 1U : 0U);
  }
  EXPECT_STREQ(LINE_GetLine(34)->szLineName, "vty0");
  EXPECT_STREQ(LINE_GetLine(48)->szLineName, "vty14");
  EXPECT_EQ(LINE_GetLine(49), nullptr);
  EXPECT_EQ(LINE_GetLine(kCfgFileTerminal), nullptr);
  EXPECT_EQ(LINE_GetAsyncLineNum(), 33U);
  EXPECT_EQ(LINE_GetAuxIndex(), 33U);
  EXPECT_EQ(g_ulMaxVtyUser.load(), 5U);
}

TEST_F(LineTableTest, AConnectionPrefersALineOfItsProtocol) {
  LINE_GetLine(36)->ulProtocolInbound = 1;
  const auto first = std::make_shared<VTYDRV>();
  const auto second = std::make_shared<VTYDRV>();
  first->lSocket = 7;
  second->lSocket = 8;
  EXPECT_EQ(LINE_GetFreeVtyLine(first, 1), 36U);
  EXPECT_EQ(LINE_GetFreeVtyLine(second, 1), 34U);
  EXPECT_EQ(LINE_FindVtyDrv(8), second);
  EXPECT_EQ(LINE_FindVtyDrv(9), nullptr);
  LINE_ClearVtyDrv(34);
  EXPECT_EQ(LINE_GetLine(34)->ulDrvHandle, 0U);
  EXPECT_EQ(LINE_FindVtyDrv(8), nullptr);
  for (uint32_t i = 0; i < kLineVtyCount - 1; ++i) {
    EXPECT_NE(LINE_GetFreeVtyLine(std::make_shared<VTYDRV>(), 0), kLineNoneFree);
  }
  EXPECT_EQ(LINE_GetFreeVtyLine(std::make_shared<VTYDRV>(), 0), kLineNoneFree);
}

TEST_F(LineTableTest, ARedirectedPortFindsItsTtyLineOrSaysWhyNot) {
  const auto driver = std::make_shared<VTYDRV>();
  EXPECT_EQ(LINE_GetRedirectLine(2001, driver), kLineNotInteractive);
  Line* tty = LINE_GetLine(1);
  tty->ulAsyncMode = 2;
  EXPECT_EQ(LINE_GetRedirectLine(2001, driver), kLineShellOn);
  tty->ulShellDisable = 1;
  EXPECT_EQ(LINE_GetRedirectLine(2001, driver), 1U);
  EXPECT_EQ(tty->ulRedirectDrv, reinterpret_cast<uintptr_t>(driver.get()));
  LINE_PhyControl(1, kLineCtlRedirectBegin);
  EXPECT_EQ(LINE_GetRedirectLine(4001, driver), kLineBusy);
  LINE_PhyControl(1, kLineCtlRedirectEnd);
  EXPECT_EQ(tty->ulRedirectDrv, 0U);
  EXPECT_EQ(line_use(1), kLineFree);
  EXPECT_EQ(LINE_GetRedirectLine(2999, driver), kLineNoneFree);
}

std::vector<std::pair<uint32_t, uint32_t>> g_ioctls;  // code, port kind read at the call

uintptr_t recording_ioctl(uintptr_t driver, uint32_t code, uintptr_t /*argument*/) {
  g_ioctls.emplace_back(code, reinterpret_cast<VTYDRV*>(driver)->ulPortKind);
  return 0;
}

TEST_F(LineTableTest, ADetachLetsTheLineGoOfItsDriverBeforeReleasingIt) {
  LINE_SetVtyDriverOps(nullptr, recording_ioctl);
  auto driver = std::make_shared<VTYDRV>();
  const uint32_t line = LINE_GetFreeVtyLine(driver, 0);
  ASSERT_EQ(line, kLineFirstVty);
  LINE_GetLine(line)->ulShellDisable = 1;
  LINE_VtyControl(line, kLineCtlConnected);  // refused: the shell is off
  EXPECT_EQ(LINE_GetLine(line)->ulDrvHandle, 0U);
  EXPECT_EQ(line_vty_driver(line), nullptr);
  EXPECT_THAT(g_ioctls, testing::ElementsAre(std::pair{kLineIoRelease, kVtyPortTelnet}));
  EXPECT_EQ(driver.use_count(), 1);
}

TEST_F(LineTableTest, TheRingHoldsTwoThousandAndFortySevenBytes) {
  Line* tty = LINE_GetLine(1);
  tty->ulPresent = 1;
  auto session = std::make_shared<ExecSession>();
  session->ulLineIndex = 1;
  EXPECT_EQ(EXEC_PutInput(1, reinterpret_cast<const uint8_t*>("a"), 1), 1U);  // no session yet
  LINE_PhyAttach(1, kLineAttach, reinterpret_cast<uintptr_t>(session.get()));
  const std::string paste(3000, 'p');
  EXPECT_EQ(EXEC_PutInput(1, reinterpret_cast<const uint8_t*>(paste.data()), 3000), 0U);
  EXPECT_EQ(exec_ring_waiting(*session), 2047U);
  EXPECT_EQ(EXEC_PutInput(1, reinterpret_cast<const uint8_t*>("b"), 1), 2U);
  std::vector<uint8_t> taken(100);
  uint32_t count = 0;
  EXPECT_EQ(EXEC_ReadInputRing(1, taken.data(), 100, count), 0U);
  EXPECT_EQ(count, 100U);
  EXPECT_EQ(exec_ring_waiting(*session), 1947U);

  // Ctrl-C is stored and flagged, unless breaks are off.
  EXPECT_EQ(EXEC_PutInput(1, reinterpret_cast<const uint8_t*>("\x03"), 1), 0U);
  EXPECT_EQ(session->ulCtrlC.load(), 1U);
  session->ulCtrlC = 0;
  session->ulNoBreak = 1;
  EXPECT_EQ(EXEC_PutInput(1, reinterpret_cast<const uint8_t*>("\x03"), 1), 0U);
  EXPECT_EQ(session->ulCtrlC.load(), 0U);
  EXPECT_EQ(exec_ring_waiting(*session), 1949U);
  LINE_PhyAttach(1, kLineDetach, 0);
  EXPECT_EQ(line_session(1), nullptr);
}

TEST_F(LineTableTest, TheMillisecondDifferenceNeverGoesBackwards) {
  EXPECT_EQ(EXEC_MsecDiff(1000, 3500), 2500U);
  EXPECT_EQ(EXEC_MsecDiff(0xFFFFFFF0ULL, 0x100000010ULL), 0x20U);
  EXPECT_EQ(EXEC_MsecDiff(5000, 4000), 0U);
}

}  // namespace
}  // namespace yrn::test
