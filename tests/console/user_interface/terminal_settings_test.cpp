// The terminal and serial settings over ranges of lines: the values they store, the device codes
// that reach a pseudo-terminal's settings, the refusals, and the redirect requests that go to the
// VTY task's queue in the order typed.

#include "console/user_interface/terminal_settings.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal/paging.h"
#include "console/terminal/text_tables.h"
#include "console/user_interface/config_text.h"
#include "console/vty/server.h"
#include "os/kernel/queues.h"
#include "support/library/pty_line.h"
#include "support/wait.h"
#include "ui_fixture.h"

namespace yrn::test {
namespace {

std::string line_text(size_t row) {
  return EXEC_GetTextTablesByLang(kExecEnglish)[kExecLineTexts][row];
}

Outcome set(const std::string& range, uint32_t range_oid, Records records) {
  records.insert(records.begin(), {range_oid, range});
  return send_to_handler(LINE_CfgMsgProc, records, 1, 1);
}

TEST_F(UserInterface, StoresIdleTimeHistoryAndScreenLengthWithTheirUndoDefaults) {
  const Line& vty3 = *LINE_GetLine(kLineFirstVty + 3);
  const std::string vtys = "ui-vty0-4";
  struct Case {
    Records records;
    uint32_t minutes;
    uint32_t seconds;
  };
  const Case idle[] = {
      {{{0x1400502, 0U}, {0x1400503, 0U}}, 0, 0},
      {{{0x1400502, 5U}}, 5, 0},
      {{{0x1400502, 35791U}, {0x1400503, 59U}}, 35791, 59},
      {{{0x1400504, 1U}}, 10, 0},
  };
  for (const Case& c : idle) {
    EXPECT_EQ(set(vtys, 0x1400501, c.records).result, 0U);
    EXPECT_EQ(vty3.ulIdleMinutes, c.minutes);
    EXPECT_EQ(vty3.ulIdleSeconds, c.seconds);
  }
  EXPECT_EQ(LINE_PendingCmd(), "\r\n undo idle-timeout");

  EXPECT_EQ(set(vtys, 0x1401301, {{0x1401302, 0U}}).result, 0U);
  EXPECT_EQ(vty3.ulScreenLength, 0U);
  EXPECT_EQ(set(vtys, 0x1401301, {{0x1401303, 1U}}).result, 0U);
  EXPECT_EQ(vty3.ulScreenLength, 24U);

  // The history of the running session on the typing line is resized at once; an unchanged size
  // traces nothing.
  EXPECT_EQ(send(LINE_CfgMsgProc, {{0x1401801, 0U}}).result, 0U);
  tty_.take_new();
  EXPECT_EQ(set("ui-tty1", 0x1400601, {{0x1400602, 20U}}).result, 0U);
  EXPECT_EQ(LINE_GetLine(1)->ulHistorySize, 20U);
  EXPECT_EQ(line_session(1)->ulHistorySize, 20U);
  EXPECT_EQ(tty_.take_new(),
            "\r\nUser-interface index = 1 size of command history record buffer is 20\r\n");
  EXPECT_EQ(set("ui-tty1", 0x1400601, {{0x1400602, 20U}}).result, 0U);
  EXPECT_TRUE(tty_.take_new().empty());
  EXPECT_EQ(set("ui-tty1", 0x1400601, {{0x1400603, 1U}}).result, 0U);
  EXPECT_EQ(line_session(1)->ulHistorySize, 10U);
}

// The session walks and fills its history while another task resizes it: no entry is read from
// a freed array (ASan), and no field is written by both tasks unguarded (TSan).
TEST_F(UserInterface, ResizesARunningSessionsHistoryWhileItsOwnTaskUsesIt) {
  std::atomic<bool> done{false};
  std::thread resizer([&] {
    for (uint32_t round = 0; round < 200 && !done.load(); ++round) {
      set("ui-tty1", 0x1400601, {{0x1400602, round % 2 == 0 ? 3U : 40U}});
    }
  });
  for (int i = 0; i < 40; ++i) {
    tty_.type("display clock\r\x10\x10\x0e\x03");
  }
  done = true;
  resizer.join();
  tty_.type("\x03");
  EXPECT_TRUE(tty_.wait_for(">"));
  EXPECT_NE(line_session(1), nullptr);
}

// A display of the line pages by its screen length while a command of another task sets it: each
// read gives a length that was set (TSan: none is written and read unguarded).
TEST_F(UserInterface, PagesByAScreenLengthThatACommandOfAnotherTaskSets) {
  std::thread setter([] {
    for (uint32_t round = 0; round < 100; ++round) {
      set("ui-tty1", 0x1401301, {{0x1401302, round % 2 == 0 ? 30U : 0U}});
    }
  });
  for (int i = 0; i < 100; ++i) {
    const uint32_t length = EXEC_GetScreenLength(tty_.line());
    EXPECT_TRUE(length == 24 || length == 30 || length == kExecNoPaging) << length;
  }
  setter.join();
  EXPECT_EQ(EXEC_GetScreenLength(tty_.line()), kExecNoPaging);
}

// The slave's settings of a pty-backed line, as the kernel's terminal layer reports them.
struct Serial {
  speed_t speed;
  tcflag_t parity;  // PARENB | PARODD | CMSPAR
  tcflag_t size;
  bool two_stop_bits;
  bool hardware_flow;
  bool software_flow;
};

Serial serial_of(const PtyLine& pty) {
  const termios now = pty.settings();
  return {cfgetospeed(&now),
          now.c_cflag & (PARENB | PARODD | CMSPAR),
          now.c_cflag & CSIZE,
          (now.c_cflag & CSTOPB) != 0,
          (now.c_cflag & CRTSCTS) != 0,
          (now.c_iflag & IXON) != 0};
}

TEST_F(UserInterface, SerialSettingsReachThePseudoTerminalsOfTheRange) {
  std::vector<std::unique_ptr<PtyLine>> ptys;
  for (uint32_t line = 2; line <= 4; ++line) ptys.push_back(std::make_unique<PtyLine>(line));
  const std::string range = "ui-tty2-4";
  EXPECT_EQ(set(range, 0x1400801, {{0x1400802, 115200U}}).result, 0U);
  EXPECT_EQ(set(range, 0x1401101, {{0x1401104, 3U}}).result, 0U);
  EXPECT_EQ(set(range, 0x1400901, {{0x1400903, 3U}}).result, 0U);
  EXPECT_EQ(tty_.take_new(), "");
  for (const auto& pty : ptys) {
    const Serial now = serial_of(*pty);
    EXPECT_EQ(now.speed, B115200);
    EXPECT_TRUE(now.two_stop_bits);
    EXPECT_TRUE(now.hardware_flow);
    const Line& record = *LINE_GetLine(pty->line());
    EXPECT_EQ(record.ulSpeed, 115200U);
    EXPECT_EQ(record.ulStopbits, kLineStopTwo);
    EXPECT_EQ(record.ulFlowControl, kLineFlowHardware);
  }
  EXPECT_EQ(LINE_PendingCmd(), "\r\n flow-control hardware");

  // The kernel's pseudo-terminals keep eight data bits and no parity whatever is asked: there the
  // device refuses, at the first line, with one failure text.
  const bool kernel_keeps_parity = [] {
    PtyLine probe(5);
    termios wanted = probe.settings();
    wanted.c_cflag |= PARENB;
    return probe.settings_taken(wanted);
  }();
  EXPECT_EQ(set(range, 0x1401001, {{0x1401002, 1U}}).result, 0U);
  EXPECT_EQ(set(range, 0x1401201, {{0x1401204, 3U}}).result, 0U);
  if (kernel_keeps_parity) {
    EXPECT_EQ(tty_.take_new(), "");
    EXPECT_EQ(serial_of(*ptys[2]).parity, static_cast<tcflag_t>(PARENB));
    EXPECT_EQ(serial_of(*ptys[2]).size, static_cast<tcflag_t>(CS7));
    EXPECT_EQ(LINE_GetLine(4)->ulParity, kLineParityEven);
  } else {
    EXPECT_EQ(tty_.take_new(), "\r\n% Set UI's parity failed!\r\n% Set UI's Databits failed!");
    EXPECT_EQ(serial_of(*ptys[0]).size, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(LINE_GetLine(2)->ulParity, kLineParityNone);
    EXPECT_EQ(LINE_GetLine(2)->ulDatabits, kLineDataEight);
  }

  // Software flow control carries the hardware keyword's OID number plus one; the undo forms give
  // the defaults.
  EXPECT_EQ(set(range, 0x1400901, {{0x1400904, 2U}}).result, 0U);
  EXPECT_TRUE(serial_of(*ptys[0]).software_flow);
  EXPECT_FALSE(serial_of(*ptys[0]).hardware_flow);
  for (const auto& [oid, undo] :
       {std::pair{0x1401101U, 0x1401105U}, {0x1400801U, 0x1400803U}, {0x1400901U, 0x1400905U}}) {
    EXPECT_EQ(set(range, oid, {{undo, 1U}}).result, 0U);
  }
  const Serial reset = serial_of(*ptys[2]);
  EXPECT_EQ(reset.speed, B9600);
  EXPECT_FALSE(reset.two_stop_bits || reset.hardware_flow || reset.software_flow);
  EXPECT_EQ(LINE_GetLine(4)->ulFlowControl, kLineFlowNone);
  EXPECT_EQ(LINE_GetLine(4)->ulStopbits, kLineStopOne);
  EXPECT_EQ(tty_.take_new(), "");
}

TEST_F(UserInterface, ARefusedSettingStopsTheWalkWithOneFailureText) {
  // Line 3 has no driver yet, as a port that was never inserted: like a refusing device.
  PtyLine first(2);
  Line& third = *LINE_GetLine(3);
  third.ulPresent = 1;
  third.ulAsyncMode = 2;
  PtyLine fourth(4);
  EXPECT_EQ(set("ui-tty2-4", 0x1401101, {{0x1401104, 3U}}).result, 0U);
  EXPECT_EQ(tty_.take_new(), "\r\n% Set UI's stopbits failed!");
  EXPECT_EQ(LINE_GetLine(2)->ulStopbits, kLineStopTwo);
  EXPECT_TRUE(serial_of(first).two_stop_bits);
  EXPECT_EQ(third.ulStopbits, kLineStopOne);
  EXPECT_EQ(LINE_GetLine(4)->ulStopbits, kLineStopOne);
  EXPECT_FALSE(serial_of(fourth).two_stop_bits);
  third.ulPresent = 0;
  third.ulAsyncMode = 0;

  // A speed the terminal layer does not know is refused by the device at the first line.
  EXPECT_EQ(set("ui-tty2", 0x1400801, {{0x1400802, 12345U}}).result, 0U);
  EXPECT_EQ(tty_.take_new(), "\r\n% Set UI's speed failed!");
  EXPECT_EQ(LINE_GetLine(2)->ulSpeed, 9600U);

  // VTY lines are no serial lines: nothing changes.
  EXPECT_EQ(set("ui-vty0-4", 0x1400801, {{0x1400802, 115200U}}).result, 0U);
  EXPECT_EQ(tty_.take_new(), line_text(8));
  EXPECT_EQ(LINE_GetLine(kLineFirstVty)->ulSpeed, 9600U);
}

TEST_F(UserInterface, RedirectOpensAndClosesTheLinesPortsInTheOrderTypedAndOnlyOnTtyOrAux) {
  for (const char* range : {"ui-vty0-4", "ui32-33", "ui-console0"}) {
    EXPECT_EQ(set(range, 0x1402901, {{0x1402902, 0U}}).result, 0U) << range;
    EXPECT_EQ(tty_.take_new(), line_text(18)) << range;
  }
  // The VTY server opens both ports of each line of the range, and closes them again.
  for (uint32_t line = 2; line <= 8; ++line) LINE_GetLine(line)->ulPresent = 1;
  const uint32_t listeners = g_ulVtyListenNum.load();
  EXPECT_EQ(set("ui-tty1-8", 0x1402901, {{0x1402902, 0U}}).result, 0U);
  EXPECT_EQ(LINE_GetLine(8)->ulRedirect, 1U);
  EXPECT_EQ(LINE_PendingCmd(), "\r\n redirect ");
  EXPECT_TRUE(eventually([&] { return g_ulVtyListenNum.load() == listeners + 16; }));
  // An unchanged value sends nothing; an undo and a redirect at once are served in that order.
  EXPECT_EQ(set("ui-tty1-8", 0x1402901, {{0x1402902, 0U}}).result, 0U);
  EXPECT_EQ(set("ui-tty1-8", 0x1402901, {{0x1402902, 1U}}).result, 0U);
  EXPECT_EQ(set("ui-tty1-4", 0x1402901, {{0x1402902, 0U}}).result, 0U);
  EXPECT_EQ(LINE_GetLine(8)->ulRedirect, 0U);
  EXPECT_TRUE(eventually([&] { return g_ulVtyListenNum.load() == listeners + 8; }));
  EXPECT_EQ(set("ui-tty1-4", 0x1402901, {{0x1402902, 1U}}).result, 0U);
  EXPECT_TRUE(eventually([&] { return g_ulVtyListenNum.load() == listeners; }));
  for (uint32_t line = 2; line <= 8; ++line) LINE_GetLine(line)->ulPresent = 0;
  EXPECT_EQ(LINE_GetRedirectIndex(7), 7U);
}

}  // namespace
}  // namespace yrn::test
