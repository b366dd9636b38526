// The information center's handler given the requests that the command line would send: the
// errors that refused commands leave in the reply, "debugging all" on the running SOCK task and
// the moved clock, and the choice of the terminals that an item is written to.

#include <gtest/gtest.h>
#include <yrn/environment.h>

#include <atomic>
#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "console/info_center/info_center.h"
#include "console/info_center/oids.h"
#include "console/plane/message.h"
#include "console/plane/registry.h"
#include "log/channels.h"
#include "log/debug_switches.h"
#include "log/info_line.h"
#include "log/log_hosts.h"
#include "log/terminal_records.h"
#include "support/library/debug_sink.h"
#include "support/library/os_fixture.h"

namespace yrn::test {
namespace {

using namespace std::chrono_literals;
using namespace ic_oid;

// The tests build configuration requests as lists of parameters, pass them to the information
// center's handler and read the error code and index from the reply. The fixture starts the whole
// environment for each test and shuts it down after. Effects that a reply can't show are observed
// elsewhere: in counters that registered debug switches raise, in a recorder of debug output, and
// in the line that a terminal record would be given. Time-outs are tested by moving the clock, not
// by waiting.
struct Para {
  uint32_t oid;
  std::variant<uint32_t, std::string> value;
};

// Code 0 means the command was carried out. The index is the position, from 0, of the parameter at
// fault, or kCfgWholeRequest where no single one is.
struct Reply {
  uint32_t code = 0;
  uint32_t index = 0;
};

// No test makes a terminal record for this number, and the "unknown terminal" refusal depends on
// that.
constexpr uint32_t kTerminal = 5;

// Sends one command through the handler as if typed on the given terminal. The handler itself
// returns 0 even for a refused command, so the refusal has to be read from the reply, before the
// reply is freed.
Reply handle(const std::vector<Para>& paras, uint32_t terminal = kTerminal) {
  CfgMsg* request = nullptr;
  EXPECT_EQ(CFG_CreateMsg(kCfgModuleCommandLine, 0, request), 0U);
  CFG_SetMsgOpType(request, kCfgOpCommand);
  CFG_SetTermIndex(request, terminal);
  for (const Para& para : paras) {
    // The type held by the variant picks the parameter's type, which is why numbers in the tables
    // carry a U suffix.
    if (const auto* number = std::get_if<uint32_t>(&para.value)) {
      EXPECT_EQ(CFG_AddMsgPara(request, 0, para.oid, kCfgParaU32, *number, 4), 0U);
    } else {
      const std::string& text = std::get<std::string>(para.value);
      // The length passed leaves out the terminating zero.
      EXPECT_EQ(
          CFG_AddMsgPara(request, 0, para.oid, kCfgParaString,
                         ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
          0U);
    }
  }
  CfgMsg* reply = nullptr;
  EXPECT_EQ(IC_CfgMsgProc(request, reply), 0U);
  Reply answer;
  CFG_GetMsgError(reply, answer.code, answer.index);
  CFG_FreeMsg(reply);
  return answer;
}

class InfoCenterHandler : public testing::Test {
 protected:
  InfoCenterHandler() {
    EXPECT_EQ(YRN_API_InitEnv(), 0U);
    info_system_name.set([] { return std::string("Brennix"); });
  }
  ~InfoCenterHandler() override { EXPECT_EQ(YRN_API_CleanEnv(), 0U); }
};

struct Refusal {
  const char* what;
  std::vector<Para> paras;
  uint32_t code;
  uint32_t index;
};

TEST_F(InfoCenterHandler, RefusedCommandsSayWhyInTheReply) {
  for (uint32_t host = 1; host <= 4; ++host) {
    ASSERT_EQ(IC_AddLogHost(0x0A000000 + host, false, 0, false, 0, false, 0), 0U);
  }
  // Where a value is refused, the index points at it: the name "6x" is the second parameter, so
  // its index is 1. A 300-character word fails the request as a whole instead. Removing a mask
  // that isn't there has the same code as an unknown module, and only index 2 against 0 tells them
  // apart.
  const std::vector<Refusal> refusals = {
      {"unknown group", {{0x1750901, 1U}}, kIcUnknownGroup, kCfgWholeRequest},
      {"taken name",
       {{kChannelNumber, 6U}, {kChannelName, "console"}, {kChannelNameForm, 1U}},
       1,
       1},
      {"digit first", {{kChannelNumber, 6U}, {kChannelName, "6x"}, {kChannelNameForm, 1U}}, 1, 1},
      {"over-long word",
       {{kChannelNumber, 6U}, {kChannelName, std::string(300, 'a')}, {kChannelNameForm, 1U}},
       1,
       kCfgWholeRequest},
      {"loopback host", {{kHostAddress, 0x7F000001U}, {kHostForm, kHostAdd}}, 1, 0},
      {"class D host", {{kHostAddress, 0xE0000001U}, {kHostForm, kHostAdd}}, 1, 0},
      {"fifth host", {{kHostAddress, 0x0A000005U}, {kHostForm, kHostAdd}}, 1, 0},
      {"unknown host", {{kHostAddress, 0x0A000009U}, {kHostForm, kHostRemove}}, 1, 0},
      {"no address", {{kHostForm, kHostAdd}}, kIcMissingAddress, 0},
      {"unknown module",
       {{kSourceModule, "NOSUCH"}, {kSourceChannelNumber, 0U}, {kSourceForm, 1U}},
       kIcUnknownModule,
       0},
      {"no mask to remove",
       {{kSourceModule, "SOCKET"}, {kSourceChannelNumber, 0U}, {kSourceForm, 0U}},
       kIcUnknownModule,
       2},
      {"timestamp without which", {{kTimestamp, 0U}, {kTimestampForm, 1U}}, kIcMissingWhich, 0},
      {"timestamp without form", {{kTimestamp, 0U}, {kTimestampWhich, 1U}}, kIcMissingForm, 1},
      {"unknown terminal", {{kTermDebugging, 1U}}, kIcTerminalUnknown, 0},
      {"unknown channel name",
       {{kDisplayChannelName, "nosuch"}, {kDisplayChannel, 1U}},
       kIcBadChannelName,
       0},
      {"unknown debugging module", {{kDebugModule, "NOSUCH"}, {kDebugDisplay, 1U}}, 1, 0},
  };
  for (const Refusal& refusal : refusals) {
    const Reply reply = handle(refusal.paras);
    EXPECT_EQ(reply.code, refusal.code) << refusal.what;
    EXPECT_EQ(reply.index, refusal.index) << refusal.what;
  }
  // The refused names must have left channel 6 as it was. The same command with a valid name then
  // succeeds, so it was the name that was refused.
  EXPECT_EQ(IC_ChannelNoToName(6), "channel6");
  EXPECT_EQ(handle({{kChannelNumber, 6U}, {kChannelName, "spare"}, {kChannelNameForm, 1U}}).code,
            0U);
  EXPECT_EQ(IC_ChannelNoToName(6), "spare");
}

// The counters are never reset, so the tests compare differences from a value read beforehand.
std::atomic<int> g_on{0};
std::atomic<int> g_off{0};

void test_module_on() { ++g_on; }
void test_module_off() { ++g_off; }
void vty_on() { ++g_on; }
void vty_off() { ++g_off; }
void test_module_display(std::string& text, uint32_t, uint32_t, uintptr_t&, uint32_t) {
  text += "\r\nTest module debugging switch is on";
}

TEST_F(InfoCenterHandler, DebuggingAllSwitchesOnUntilItsTimeOut) {
  // Two switches are registered, so "debugging all" must raise the count by exactly 2, and its end
  // must do the same for the off count.
  ASSERT_EQ(IC_RegDebugSwitch(0x1800000, "VTY", nullptr, vty_on, vty_off, test_module_display), 0U);
  ASSERT_EQ(IC_RegDebugSwitch(0x3990000, "TESTMOD", nullptr, test_module_on, test_module_off,
                              test_module_display),
            0U);
  const int on_before = g_on;
  // The time-out is in minutes: 2 leaves the switches on at 119 seconds and turns them off at 120.
  EXPECT_EQ(handle({{kDebugTimeout, 2U}, {kDebugAll, 1U}}).code, 0U);
  EXPECT_EQ(g_on - on_before, 2);  // the stack's own switch counts nothing here
  EXPECT_TRUE(debugging_all_pending());
  const int off_before = g_off;
  advance_clock(119s);
  EXPECT_EQ(g_off, off_before);
  advance_clock(1s);
  EXPECT_EQ(g_off - off_before, 2);
  EXPECT_FALSE(debugging_all_pending());

  // Twice on and once off leave no time-out behind.
  EXPECT_EQ(handle({{kDebugAll, 1U}}).code, 0U);
  EXPECT_EQ(handle({{kDebugAll, 1U}}).code, 0U);
  EXPECT_EQ(handle({{kDebugAll, 0U}}).code, 0U);
  EXPECT_FALSE(debugging_all_pending());
  // Read after the undo, which runs the off functions itself; what follows must add nothing more.
  const int off_after_undo = g_off;
  advance_clock(5min);
  EXPECT_EQ(g_off, off_after_undo);

  const DebugSinkRecorder sink;
  // The name "test" finds TESTMOD, so a module may be given shortened and in lower case. VTY
  // shares the display function, so a single text shows that just one module was displayed.
  EXPECT_EQ(handle({{kDebugModule, "test"}, {kDebugDisplay, 1U}}).code, 0U);
  EXPECT_EQ(sink.taken(), std::vector<std::string>{"\r\nTest module debugging switch is on"});
}

// The digit after 0x392 gives the kind: 1 for log, 2 for trap, 3 for debug. The hidden items add 8
// to it, so 1 becomes 9 and 2 becomes A.
constexpr uint32_t kLogItem = 0x3921005;
constexpr uint32_t kTrapItem = 0x3922005;
constexpr uint32_t kDebugItem = 0x3923005;
constexpr uint32_t kHiddenLogItem = 0x3929005;
constexpr uint32_t kHiddenTrapItem = 0x392A005;

// Gives the line that the terminal would get, without writing it. A missing record and an item
// held back both give nullopt, so a test that expects no line needs the record to exist.
std::optional<std::string> line_for(uint32_t terminal, uint32_t id, uint8_t level) {
  const std::optional<IcTermRecord> record = IC_GetTerminal(terminal);
  if (!record) return std::nullopt;
  return terminal_line(*record, {id, "MOD", 0, level, "MNEM", "中文", "text"});
}

TEST_F(InfoCenterHandler, TerminalsGetWhatTheirSwitchesAndChannelLetThrough) {
  constexpr uint32_t kConsole = 0;
  constexpr uint32_t kVty = 34;
  const auto add = [](uint32_t terminal, uint8_t kind) {
    return IC_SetTerminalInfo({.terminal = terminal,
                               .operation = static_cast<uint8_t>(IcTermOperation::kAdd),
                               .kind = kind,
                               .output_on = 1,
                               .language = kIcEnglish});
  };
  ASSERT_EQ(add(kConsole, kIcConsoleTerminal), 0U);
  ASSERT_EQ(add(kVty, 3), 0U);
  // Gives the other lines a channel of their own, so that their results can't come from the
  // console's.
  set_monitor_channel(kTrapBufferChannel);

  struct Row {
    uint32_t terminal;
    uint32_t id;
    uint8_t level;
    bool shown;
  };
  // Log items reach the console up to level 5, while a trap passes even at 8. The hidden item has
  // a level that the plain log item passes with, so its id alone holds it back.
  const Row rows[] = {
      {kConsole, kLogItem, 5, true},        {kConsole, kLogItem, 6, false},
      {kConsole, kTrapItem, 8, true},       {kConsole, kDebugItem, 8, false},
      {kConsole, kHiddenLogItem, 5, false}, {kConsole, 0x1411002, 1, false},
      {kVty, kLogItem, 1, false},  // monitor is off on other lines
  };
  for (const Row& row : rows) {
    EXPECT_EQ(line_for(row.terminal, row.id, row.level).has_value(), row.shown)
        << row.terminal << " " << std::hex << row.id << " " << int{row.level};
  }
  // The record's language is English, so the line ends in the English text and not the Chinese
  // one. Slot 0 is not named in it.
  const std::optional<std::string> line = line_for(kConsole, kLogItem, 5);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->starts_with("\r\n%")) << *line;
  EXPECT_TRUE(line->ends_with(" Brennix MOD/5/MNEM:text")) << *line;

  // Switches: the terminal's own, then the channel of other lines.
  EXPECT_EQ(handle({{kTermMonitor, 1U}, {kTermDebugging, 1U}, {kTermHiddenInfo, 1U}}, kVty).code,
            0U);
  EXPECT_FALSE(line_for(kVty, kDebugItem, 8).has_value());  // channel 3 lets no debug through
  EXPECT_TRUE(line_for(kVty, kTrapItem, 5).has_value());
  // The channel's limit for traps lies between 5 and 6, as the line before passes at 5.
  EXPECT_FALSE(line_for(kVty, kTrapItem, 6).has_value());
  EXPECT_TRUE(line_for(kVty, kHiddenTrapItem, 5).has_value());  // a hidden trap
  EXPECT_EQ(handle({{kTermTrapping, 0U}}, kVty).code, 0U);
  // The same trap passed above, so here the trapping switch alone stops it.
  EXPECT_FALSE(line_for(kVty, kTrapItem, 5).has_value());

  // Without a session nothing is written, and nothing fails.
  IC_OutputToTerminals(kLogItem, "MOD", 0, 5, "MNEM", "", "text");
}

}  // namespace
}  // namespace yrn::test
