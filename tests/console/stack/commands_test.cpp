// The stack's commands as the configuration terminal types them, their handlers given requests
// directly, and the configuration lines that they leave.

#include "console/stack/commands.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

#include <yrn/environment.h>

#include "../cli/cli_fixture.h"
#include "../cli/gbk_round_trip.h"
#include "console/cli/builtin_commands.h"
#include "console/cli/input_line.h"
#include "console/cli/view_changes.h"
#include "console/config_file/sections.h"
#include "console/plane/registry.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/command_log.h"
#include "console/terminal/lines.h"
#include "net/socket/debug.h"
#include "net/socket/kit.h"
#include "net/tcp/connection.h"
#include "os/global_section.h"
#include "os/memory/allocate.h"
#include "startup/console.h"
#include "support/library/file_device.h"
#include "support/library/stack.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

using testing::ElementsAre;

constexpr std::string_view kChangedTcpLines =
    "\r\n tcp window 16 \r\n tcp timer syn-timeout 10 \r\n tcp timer fin-timeout 100 ";

// The configuration terminal in the system view; the stack's settings, switches and hosts go back
// to their start after each test.
class StackCommands : public CommandLineTest {
 protected:
  StackCommands() : state(made_state()) {
    EXPECT_EQ(TCP_RegisterCmds(), 0U);
    state.error_report_enable = 1;
  }
  ~StackCommands() override {
    run_in_task([] { EXPECT_EQ(EXEC_DeleteCfgFileState(), 0U); });
    CFM_SetCfgState(kCfgStateNone);
    CFM_SetCfgRun(0, 0);
    exec_free_command_log();
    SOCK_DebugAllOff();
    const GlobalSection section;
    g_tcp->settings = {};
    host_table().g_lIpHostNum = 0;
  }

  static CliTermState& made_state() {
    EXPECT_EQ(CFG_PlaneInit(), 0U);
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    CFM_SetCfgState(kCfgStateRecovered);
    CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
    run_in_task([] { EXPECT_EQ(EXEC_CreateCfgFileState(), 0U); });
    CliTermState* made = EXEC_GetCliState(kCfgFileTerminal);
    if (made == nullptr) std::abort();
    return *made;
  }
  void type(std::string_view line, std::string_view view = "system") {
    ASSERT_EQ(CLI_EnterCmdMode(kCfgFileTerminal, view), kCliOk) << view;
    ASSERT_LT(line.size(), sizeof state.input_line);
    std::memcpy(state.input_line, line.data(), line.size());
    state.input_line[line.size()] = '\0';
    run_in_task([this] { CLI_ProcessInputLine(state); });
  }
  static std::string saved(uint32_t (*build)(std::string_view, char*&)) {
    char* text = nullptr;
    EXPECT_EQ(build("system", text), 0U);
    std::string lines = text == nullptr ? "" : text;
    VOS_Free_X(text);
    return lines;
  }
  static TcpSettings settings() { return snapshot(g_tcp->settings); }

  CliTermState& state;
};

TEST_F(StackCommands, SetTheTcpTimersAndWindowAndSaveOnlyWhatDiffers) {
  // The stack's own start writes nothing, not even the window it cannot be given by a command.
  EXPECT_EQ(saved(TCP_BuildRunCfg), "");
  type("tcp timer fin-timeout 675");
  type("tcp timer syn-timeout 75");
  EXPECT_EQ(settings().max_idle, 1200);
  EXPECT_EQ(settings().keep_interval, 150);
  EXPECT_EQ(saved(TCP_BuildRunCfg), "");

  type("tcp window 16");
  type("tcp timer syn-timeout 10");
  type("tcp timer fin-timeout 100");
  EXPECT_EQ(settings().send_space, 16384U);
  EXPECT_EQ(settings().receive_space, 16384U);
  EXPECT_EQ(settings().keep_interval, 20);
  EXPECT_EQ(settings().max_idle, 50);
  EXPECT_EQ(saved(TCP_BuildRunCfg), kChangedTcpLines);

  type("tcp window 33");  // beyond the range: refused by the command line
  EXPECT_EQ(settings().send_space, 16384U);
  type("undo tcp window");
  type("undo tcp timer syn-timeout");
  type("undo tcp timer fin-timeout");
  EXPECT_EQ(settings().send_space, 8192U);
  EXPECT_EQ(settings().keep_interval, 150);
  EXPECT_EQ(settings().max_idle, 1200);
  EXPECT_EQ(saved(TCP_BuildRunCfg), "");
}

TEST_F(StackCommands, SwitchDebuggingByFilterPairs) {
  const StackDebug& debug = g_stack_debug;
  type("debugging tcp packet", "monitor");
  EXPECT_EQ(debug.g_ulTcpDebugFlag.load(), kTcpDebugPackets);
  EXPECT_EQ(debug.g_stTcpPktDebugFilter.count, 1U);
  EXPECT_EQ(SOCK_DebugFilterCheck(debug.g_stTcpPktDebugFilter, 42, 42), 0U);  // the any-pair

  type("debugging tcp event 5 7", "monitor");
  type("debugging tcp md5", "monitor");
  EXPECT_EQ(debug.g_ulTcpDebugFlag.load(), kTcpDebugAll);
  EXPECT_EQ(SOCK_DebugFilterCheck(debug.g_stTcpEvtDebugFilter, 5, 7), 0U);
  EXPECT_EQ(SOCK_DebugFilterCheck(debug.g_stTcpEvtDebugFilter, 6, 7), 1U);

  // Undo empties the whole filter, whatever pair it names.
  type("undo debugging tcp packet 5 7", "monitor");
  EXPECT_EQ(debug.g_stTcpPktDebugFilter.count, 0U);
  EXPECT_EQ(debug.g_ulTcpDebugFlag.load(), kTcpDebugEvents | kTcpDebugMd5);
  type("undo debugging tcp md5", "monitor");
  EXPECT_EQ(debug.g_ulTcpDebugFlag.load(), kTcpDebugEvents);

  for (uint32_t socket = 0; socket < 6; ++socket) {
    type("debugging udp packet 3 " + std::to_string(socket), "monitor");
  }
  EXPECT_EQ(debug.g_stUdpDebugFilter.count, 5U);  // the sixth is refused
  EXPECT_EQ(debug.g_ulUdpDebugFlag.load(), 1U);
  type("undo debugging udp packet", "monitor");
  EXPECT_EQ(debug.g_ulUdpDebugFlag.load(), 0U);

  type("debugging ip socket 4 9", "hidecmd");
  EXPECT_EQ(debug.g_ulSockDebugFlag.load(), 1U);
  EXPECT_EQ(SOCK_DebugFilterCheck(debug.g_stSockDebugFilter, 4, 9), 0U);
  type("undo debugging ip socket", "hidecmd");
  EXPECT_EQ(debug.g_ulSockDebugFlag.load(), 0U);
}

std::vector<std::string> hosts() {
  const GlobalSection section;
  std::vector<std::string> lines;
  const HostTable& table = host_table();
  for (int32_t i = 0; i < table.g_lIpHostNum; ++i) {
    const IP_HOST_S& host = table.g_astIpHost[i];
    std::string line(field_text(host.szHostName));
    for (uint32_t a = 0; a < host.ulAddrNum; ++a)
      line += " " + std::string(field_text(host.aszAddr[a]));
    lines.push_back(line);
  }
  return lines;
}

TEST_F(StackCommands, KeepTheStaticHostTable) {
  type("ip host a.b 10.1.1.1");
  type("ip host a.b 10.1.1.2");  // replaces the first address
  type("ip host web 10.9.0.1");
  type("ip host 1.2 10.1.1.1");  // no letter
  type("ip host " + std::string(21, 'x') + " 10.1.1.1");
  EXPECT_THAT(hosts(), ElementsAre("a.b 10.1.1.2", "web 10.9.0.1"));
  EXPECT_EQ(saved(IP_BuildHostRunCfg), "\r\n ip host a.b 10.1.1.2\r\n ip host web 10.9.0.1");

  type("undo ip host a.b 10.9.9.9");  // not its address
  EXPECT_THAT(hosts(), ElementsAre("a.b 10.1.1.2", "web 10.9.0.1"));
  type("undo ip host a.b");
  EXPECT_THAT(hosts(), ElementsAre("web 10.9.0.1"));

  for (int i = 0; i < 50; ++i) type("ip host h" + std::to_string(i) + " 10.2.0.1");
  EXPECT_EQ(hosts().size(), 50U);
  EXPECT_EQ(hosts().back(), "h48 10.2.0.1");  // the 51st was refused
}

// --- The handlers given requests directly ---

struct Record {
  uint32_t oid;
  uint32_t value = 0;
  std::string text = {};
};

struct Answer {
  uint32_t error;
  uint32_t index;
  bool request_returned;
};

Answer handle(std::initializer_list<Record> records, uint32_t operation = kCfgOpCommand) {
  CfgMsg* request = nullptr;
  EXPECT_EQ(CFG_CreateMsg(kStackModule, 0, request), 0U);
  CFG_SetTermIndex(request, 3);
  CFG_SetMsgOpType(request, operation);
  for (const Record& record : records) {
    if (record.text.empty()) {
      EXPECT_EQ(CFG_AddMsgPara(request, 0, record.oid, kCfgParaU32, record.value, 4), 0U);
    } else {
      EXPECT_EQ(CFG_AddMsgPara(request, 0, record.oid, kCfgParaString,
                               ByteView(reinterpret_cast<const uint8_t*>(record.text.data()),
                                        record.text.size())),
                0U);
    }
  }
  CfgMsg* reply = nullptr;
  EXPECT_EQ(TCP_CfgMsgProc(request, reply), 0U);
  Answer answer{0, 0, reply == request};
  CFG_GetMsgError(reply, answer.error, answer.index);
  CFG_FreeMsg(reply);
  return answer;
}

constexpr uint32_t kAddress = 0x0A010101;  // 10.1.1.1

TEST_F(StackCommands, RefusalsCarryErrorOneInTheReply) {
  const struct {
    std::initializer_list<Record> records;
    uint32_t error;
  } rows[] = {
      {{{0x03910305, 0, "a.b"}, {0x03910306, kAddress}, {0x03910304, 1}}, 0},
      {{{0x03910305, 0, "a.b"}, {0x03910306, kAddress}, {0x03910304, 1}}, 1},  // added before
      {{{0x03910305, 0, "1.2"}, {0x03910306, kAddress}, {0x03910304, 1}}, 1},  // bad name
      {{{0x03910305, 0, std::string(21, 'x')}, {0x03910306, kAddress}, {0x03910304, 1}}, 1},
      {{{0x03910305, 0, "a.b"}, {0x03910306, kAddress + 1}, {0x03910304, 0}}, 1},
      {{{0x03910305, 0, "zz"}, {0x03910304, 0}}, 1},  // no such host
      {{{0x03910304, 1}}, 0},                         // the display
      {{{0x03910201, 1}}, 0},
      {{{0x03910201, 1}}, 1},  // the pair is on already
      {{{0x0391010A, 0, "statistics"}}, 0},
      {{{0x03910107, 0, "0"}}, 0},  // not found, which is no refusal
      {{{0x03911001, 1}}, 1},       // no handler of that byte: the request comes back
  };
  for (const auto& row : rows) {
    const Answer answer = handle(row.records);
    EXPECT_EQ(answer.error, row.error) << std::hex << std::data(row.records)[0].oid;
    if (row.error != 0) {
      EXPECT_EQ(answer.index, kCfgWholeRequest);
    }
  }
  EXPECT_THAT(hosts(), ElementsAre("a.b 10.1.1.1"));
}

TEST_F(StackCommands, AHandlerWithoutMemoryForItsReplyGivesTheRequestBack) {
  memory_hooks.refuse.set([](uint32_t info, size_t) { return info == kMemCfgMessage; });
  CfgMsg* request = nullptr;
  memory_hooks.refuse.set(nullptr);
  ASSERT_EQ(CFG_CreateMsg(kStackModule, 0, request), 0U);
  CFG_SetMsgOpType(request, kCfgOpCommand);
  ASSERT_EQ(CFG_AddMsgPara(request, 0, 0x0391010A, kCfgParaU32, 0, 4), 0U);
  memory_hooks.refuse.set([](uint32_t info, size_t) { return info == kMemCfgMessage; });
  CfgMsg* reply = nullptr;
  EXPECT_EQ(TCP_CfgMsgProc(request, reply), 0xFFFFFFFFU);
  memory_hooks.refuse.set(nullptr);
  EXPECT_EQ(reply, request);
  uint32_t error = 0;
  uint32_t index = 0;
  CFG_GetMsgError(reply, error, index);
  EXPECT_NE(error, 0U);
  EXPECT_EQ(index, kCfgWholeRequest);
  CFG_FreeMsg(reply);
}

// In a process of its own: the lines that the stack saved come back as the same settings.
TEST(StackConfiguration, TheSavedLinesReplayToTheSameSettings) {
  const FileDevice device;
  const std::string hosts_lines = "\r\n ip host web 10.9.0.1";
  device.fill(
      FileDevice::saved("\r\n#" + std::string(kChangedTcpLines) + hosts_lines + "\r\n#\r\nreturn"));
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  ASSERT_EQ(start_console(), 0U);
  ASSERT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
  const TcpSettings settings = snapshot(g_tcp->settings);
  EXPECT_EQ(settings.send_space, 16384U);
  EXPECT_EQ(settings.keep_interval, 20);
  EXPECT_EQ(settings.max_idle, 50);
  EXPECT_THAT(hosts(), ElementsAre("web 10.9.0.1"));
  char* text = nullptr;
  EXPECT_EQ(TCP_BuildRunCfg("system", text), 0U);
  EXPECT_EQ(std::string(text), kChangedTcpLines);
  VOS_Free_X(text);
  EXPECT_EQ(IP_BuildHostRunCfg("system", text), 0U);
  EXPECT_EQ(std::string(text), hosts_lines);
  VOS_Free_X(text);
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

TEST(StackTexts, EveryChineseTextLeavesInGbkThatConvertsBackToItsSource) {
  std::vector<std::string> sources;
  for (const StackText& text : kStackTexts) sources.emplace_back(text.chinese);
  EXPECT_EQ(through_iconv(sources), sources);
}

}  // namespace
}  // namespace yrn::test
