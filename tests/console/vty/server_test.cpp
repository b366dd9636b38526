// The telnet server on the library's own stack, reached by the kernel's TCP through a TUN device:
// what a client receives first, how many are let in, what a real telnet client and the server
// settle on, and that connections come and go without leaving anything behind.

#include "console/vty/server.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "console/cli/builtin_commands.h"
#include "console/cli/device_settings.h"
#include "console/config_file/sections.h"
#include "console/plane/registry.h"
#include "console/terminal/command_log.h"
#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "console/typed_lines/typed_line_table.h"
#include "console/vty/debugging.h"
#include "console_on_stack.h"
#include "flood.h"
#include "log/info_queues.h"
#include "net/socket/buffer.h"
#include "net/socket/calls.h"
#include "net/socket/descriptors.h"
#include "net/socket/socket.h"
#include "os/global_section.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/memory/level.h"
#include "os/task.h"
#include "stalled_output.h"
#include "startup/console.h"
#include "support/library/debug_sink.h"
#include "support/library/log_lines.h"
#include "support/library/os_fixture.h"
#include "support/library/recording_line.h"
#include "support/library/stack.h"
#include "support/network.h"
#include "support/terminal.h"
#include "support/wait.h"
#include "telnet_streams.h"

namespace yrn::test {
namespace {

// The console as the starter leaves it, its VTY lines open without login.
class TelnetServer : public ConsoleOnStack {
 protected:
  TelnetServer() : ConsoleOnStack([](Line& line) { line.ulLoginMode = kLoginNone; }) {}
};

// The TCP segments of port 23 as the wire carried them, each way.
class WireTap {
 public:
  explicit WireTap(KernelPeer& peer) : peer_(peer) {
    peer.lose_if([this](Way way, View packet) {
      const bool from_library = way == Way::kToKernel;
      if (auto segment = telnet_segment(packet, from_library)) {
        (from_library ? from_library_ : to_library_).push_back(std::move(*segment));
      }
      return false;
    });
  }
  WireTap(const WireTap&) = delete;
  WireTap& operator=(const WireTap&) = delete;
  ~WireTap() { peer_.lose_if(nullptr); }

  std::vector<TelnetSegment> from_library() const { return snapshot(from_library_); }
  Bytes stream(Way way) const {
    return telnet_stream(snapshot(way == Way::kToKernel ? from_library_ : to_library_));
  }

 private:
  KernelPeer& peer_;
  std::vector<TelnetSegment> from_library_;  // under the global section
  std::vector<TelnetSegment> to_library_;
};

uint32_t descriptor_tables() {
  const GlobalSection section;
  uint32_t count = 0;
  for (uint32_t task = 1; task <= kMaxTasks; ++task) count += SOCK_FindTaskTable(task) ? 1 : 0;
  return count;
}

uint32_t descriptors_of(uint32_t task) {
  const GlobalSection section;
  const SOCK_TCB_S* table = SOCK_FindTaskTable(task);
  return table == nullptr ? 0 : table->usUsedCount;
}

TEST_F(TelnetServer, OpensWithItsNegotiationAndRefusesTheSixthClient) {
  std::vector<Fd> clients;
  for (int i = 0; i < 5; ++i) {
    clients.push_back(connect());
    ASSERT_TRUE(clients.back()) << i;
    EXPECT_EQ(receive_up_to(clients.back(), kOpening.size()), kOpening) << i;
  }
  const Fd sixth = connect();
  ASSERT_TRUE(sixth);
  EXPECT_EQ(text_of(receive_up_to(sixth)), kVtyAllUsed) << "and then the end of the stream";
  EXPECT_EQ(g_ulTelnetUserNum.load(), 5U);
  EXPECT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 5; }));
}

TEST_F(TelnetServer, RealClientGivesItsTypeAndGetsAShell) {
  const WireTap tap(peer_);
  Terminal client({"telnet", "10.9.0.2", "23"});
  ASSERT_TRUE(client.await(">")) << client.screen();
  // Typing waits until the client has answered every ask and given up its window size.
  ASSERT_TRUE(eventually(
      [&] { return telnet_type_settled(tap.stream(Way::kToKernel), tap.stream(Way::kToStack)); }));
  client.type("display version\r");
  ASSERT_TRUE(client.await("position.")) << client.screen();
  // Every later line is echoed, answered and prompted for again.
  for (const char* line : {"display nothing", "display nothing-else"}) {
    const size_t before = client.screen().size();
    client.type(std::string(line) + "\r");
    ASSERT_TRUE(client.await(line, before)) << client.screen();
    ASSERT_TRUE(client.await("Unrecognized command", before)) << client.screen();
    ASSERT_TRUE(client.await(">", client.screen().find("Unrecognized command", before)))
        << client.screen();
  }
  client.type("quit\r");
  EXPECT_TRUE(client.await_exit()) << client.screen();
  EXPECT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 0; }));

  expect_settled_negotiation(tap.stream(Way::kToKernel), tap.stream(Way::kToStack), "display");
  for (const TelnetSegment& segment : tap.from_library()) {
    if ((segment.flags & TelnetSegment::kSyn) == 0) {
      EXPECT_EQ(segment.tos, 0xC0);
    }
  }
}

// Every text that left the library by another road than the connection: information items of
// every kind with all their strings, the debug sink's traces and the log's lines.
class OtherRoads {
 public:
  OtherRoads() {
    EXPECT_TRUE(open_info_queues());
    collect_log_lines();
  }
  // Takes what has come so far; the queues hold only so many items.
  void take() {
    for (const InfoKind kind : {InfoKind::kLog, InfoKind::kTrap, InfoKind::kDebug}) {
      while (InfoItem item = take_info_item(kind)) {
        for (uint32_t i = 0; i < IC_GetInfoParamNum(item); ++i) {
          InfoType type{};
          std::vector<uint8_t> value;
          if (IC_GetInfoParam(item, i, type, value) != 0) continue;
          texts_.emplace_back(value.begin(), std::find(value.begin(), value.end(), 0));
          // The state machine's trace names each byte it takes on its own, as "0x%2x".
          if (texts_.back().starts_with("0x") && texts_.back().size() == 4) {
            traced_ += static_cast<char>(std::strtoul(texts_.back().c_str() + 2, nullptr, 16));
          }
        }
        IC_FreeInfo(item);
      }
    }
    for (std::string& text : sink_.taken()) texts_.push_back(std::move(text));
    for (std::string& text : take_log_messages()) texts_.push_back(std::move(text));
  }
  const std::vector<std::string>& texts() const { return texts_; }
  // The bytes that the traces named one at a time, in order.
  const std::string& traced_bytes() const { return traced_; }

 private:
  DebugSinkRecorder sink_;
  std::vector<std::string> texts_;
  std::string traced_;
};

// Keys as a person types them at a real telnet client under a pseudo-terminal, and what each
// leaves on its screen once the server has answered: the text awaited and, after a command, the
// system name that the command line was given.
struct KeyRow {
  const char* typed;
  const char* shown;
  const char* sysname = nullptr;
};
constexpr KeyRow kKeyRows[] = {
    {"system-view\r", "[Brennix]"},
    {"sysname edgeX\b\r", "[edge]", "edge"},           // Backspace as 8
    {"sysname routr\x1b[De\r", "[router]", "router"},  // Left
    {"ysname core\x01s\r", "[core]", "core"},          // Ctrl-A
    {"sysname hub\x7f\r", "\a", "hub"},                // DEL at the end rings
    {"\x1b[A\x1b[A\r", "[core]", "core"},              // Up twice
    {"\x10\x10\x10\x10\r", "[router]", "router"},      // Ctrl-P four times
    {"sysn\tlink\r", "[link]", "link"},                // TAB
    {"sysname ?", "TEXT"},                             // help, the line kept
    {"\x18sysname gate\r", "[gate]", "gate"},          // Ctrl-X clears it
    {"\x1a", "<gate>"},                                // Ctrl-Z leaves the view
    {"language-mode chinese\r", "[Y/N]"},
    {"n\r", "<gate>"},
};

TEST_F(TelnetServer, KeysAtARealClientEditTheLineAndNoTypedPasswordGoesAnywhere) {
  OtherRoads roads;
  VTY_DebugAllOn();
  {
    const std::lock_guard lock(console_mutex());
    Line& line = *LINE_GetLine(kLineFirstVty);
    line.ulLoginMode = kLoginPassword;
    std::string("L0gin9pw").copy(line.szPassword, sizeof line.szPassword - 1);
    line.ulPasswordEncrypt = 0;
  }
  {
    const std::lock_guard lock(cli_device_settings_mutex());
    std::string("Sup3rSecret").copy(cli_device_settings().clear_passwords[3].data(), 24);
    cli_device_settings().password_forms[3] = kPasswordSimple;
  }
  const WireTap tap(peer_);
  Terminal client({"telnet", "10.9.0.2", "23"});
  ASSERT_TRUE(client.await("Password:")) << client.screen();
  ASSERT_TRUE(eventually(
      [&] { return telnet_type_settled(tap.stream(Way::kToKernel), tap.stream(Way::kToStack)); }));
  const auto answer = [&](std::string_view typed, std::string_view awaited) {
    const size_t before = client.screen().size();
    client.type(typed);
    EXPECT_TRUE(client.await(awaited, before)) << client.screen();
    roads.take();
  };
  answer("wr0ngL0gin\x12\r", "Password:");  // Ctrl-R in the prompt shows nothing
  answer("L0gin9pw\r", "<Brennix>");
  answer("super 3\r", "Password:");
  answer("\x03", "<Brennix>");  // Ctrl-C gives up the question
  ASSERT_EQ(EXEC_GetUserLevel(kLineFirstVty), 0U);
  answer("super 3\r", "Password:");
  answer("Sup3rWr0ng\x12\r", "Password:");
  answer("Sup3rSecret\r", "<Brennix>");
  ASSERT_EQ(EXEC_GetUserLevel(kLineFirstVty), 3U);

  for (const KeyRow& row : kKeyRows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.typed)));
    answer(row.typed, row.shown);
    if (row.sysname != nullptr) {
      EXPECT_TRUE(eventually([&] { return CLI_GetSysname() == row.sysname; }));
    }
  }
  EXPECT_EQ(EXEC_GetLanguage(kLineFirstVty), kExecEnglish);
  const Bytes typed = tap.stream(Way::kToStack);
  EXPECT_NE(std::ranges::find(typed, 8), typed.end()) << "the client sent Backspace as typed";

  const std::vector<std::string> history = [] {
    const std::shared_ptr<ExecSession> session = line_session(kLineFirstVty);
    std::vector<std::string> entries;
    for (uint32_t i = 0; session && i < session->ulHistorySize; ++i) {
      if (session->ppszHistory[i] != nullptr) entries.emplace_back(session->ppszHistory[i]);
    }
    return entries;
  }();
  EXPECT_FALSE(history.empty());
  client.type("quit\r");
  EXPECT_TRUE(client.await_exit()) << client.screen();
  roads.take();
  // The traces name the control bytes typed; the characters of a line they mask.
  EXPECT_NE(roads.traced_bytes().find('\r'), std::string::npos)
      << "the switches were on: " << roads.traced_bytes();
  const Bytes sent = tap.stream(Way::kToKernel);
  const std::string transmitted(sent.begin(), sent.end());
  for (const char* password : {"wr0ngL0gin", "L0gin9pw", "Sup3rWr0ng", "Sup3rSecret"}) {
    SCOPED_TRACE(password);
    EXPECT_EQ(transmitted.find(password), std::string::npos);
    EXPECT_EQ(client.screen().find(password), std::string::npos);
    for (const std::string& entry : history) EXPECT_EQ(entry.find(password), std::string::npos);
    for (const std::string& entry : exec_command_log_texts()) {
      EXPECT_EQ(entry.find(password), std::string::npos) << entry;
    }
    for (const std::string& text : roads.texts()) {
      EXPECT_EQ(text.find(password), std::string::npos) << text;
    }
    EXPECT_EQ(roads.traced_bytes().find(password), std::string::npos);
  }
  VTY_DebugAllOff();
}

// A line's idle limit counts on the library's clock from the last key.
TEST_F(TelnetServer, ARealClientThatTypesNothingMoreIsEndedAtTheIdleLimit) {
  {
    const std::lock_guard lock(console_mutex());
    LINE_GetLine(kLineFirstVty)->ulIdleMinutes = 0;
    LINE_GetLine(kLineFirstVty)->ulIdleSeconds = 2;
  }
  Terminal client({"telnet", "10.9.0.2", "23"});
  ASSERT_TRUE(client.await(">")) << client.screen();
  advance_clock(std::chrono::milliseconds(1500));
  client.type("x");
  ASSERT_TRUE(client.await(">x")) << client.screen();
  advance_clock(std::chrono::milliseconds(1500));
  client.read_available();
  EXPECT_NE(line_session(kLineFirstVty), nullptr) << "the key began the wait again";
  advance_clock(std::chrono::milliseconds(1000));
  EXPECT_TRUE(client.await_exit()) << client.screen();
  EXPECT_TRUE(eventually([] { return line_session(kLineFirstVty) == nullptr; }));
}

// A few of the command line's typed lines at a real telnet client: what the module receives,
// and the caret under the line where it failed.
TEST_F(TelnetServer, ARealClientTypesTheCommandLinesTableOfLines) {
  install_test_module();
  TestModule direct{kDirect, ModuleMode::kDirect};
  TestModule queued{kQueued, ModuleMode::kQueue};
  {
    const std::lock_guard lock(console_mutex());
    LINE_GetLine(kLineFirstVty)->ulPrivilege = 3;
  }
  Terminal client({"telnet", "10.9.0.2", "23"});
  ASSERT_TRUE(client.await("<Brennix>")) << client.screen();
  client.type("system-view\r");
  ASSERT_TRUE(client.await("[Brennix]")) << client.screen();
  constexpr std::string_view kPrompt = "[Brennix]";
  size_t typed = 0;
  for (const LineRow& row : line_rows()) {
    const bool printable = std::ranges::all_of(std::string_view(row.line),
                                               [](char c) { return c >= ' ' && c <= '~'; });
    if (std::string_view(row.view) != "system" || row.view_after != nullptr || !printable) continue;
    SCOPED_TRACE(row.line);
    const size_t before = client.screen().size();
    client.type(std::string(row.line) + "\r");
    ASSERT_TRUE(client.await("\n" + std::string(kPrompt), before)) << client.screen();
    const std::string shown = client.screen().substr(before);
    Records records;
    for (TestModule* module : {&direct, &queued}) {
      for (PlaneExchange& exchange : module->taken()) {
        records.insert(records.end(), exchange.records.begin(), exchange.records.end());
      }
    }
    EXPECT_EQ(records, row.records);
    const size_t caret = shown.find('^');
    ASSERT_EQ(caret != std::string::npos, row.failure.has_value()) << shown;
    if (row.failure.has_value()) {
      const size_t start = shown.rfind('\n', caret) + 1;
      const std::string blanks = shown.substr(start, caret - start);
      EXPECT_EQ(blanks.find_first_not_of(' '), std::string::npos) << shown;
      EXPECT_EQ(blanks.size(), kPrompt.size() + row.column) << shown;
      EXPECT_NE(shown.find(kCliMatchMessages[*row.failure].english.substr(2), caret),
                std::string::npos)
          << shown;
    }
    ++typed;
  }
  EXPECT_GT(typed, 30U);
  client.type("return\r");
  ASSERT_TRUE(client.await("<Brennix>", client.screen().size()));
  client.type("quit\r");
  EXPECT_TRUE(client.await_exit()) << client.screen();
}

// No VTY line holds a session or a connection.
bool every_vty_line_free() {
  for (uint32_t index = kLineFirstVty; index < kLineCount; ++index) {
    if (line_session(index) || line_vty_driver(index)) return false;
  }
  return true;
}

TEST_F(TelnetServer, QuickConnectionsLeaveNothingBehindAndFiveLogInAgain) {
  const uint32_t blocks = pool_blocks_in_use();
  const uint32_t tables = descriptor_tables();
  for (int cycle = 0; cycle < 200; ++cycle) {
    Fd client = connect();
    ASSERT_TRUE(client) << cycle;
    if (cycle % 2 == 1) reset_connection(std::move(client));
  }
  // A close that found the task's queue full is seen by the next read of its connection; what
  // no read sees is reaped after 500 quiet passes of 100 ms.
  for (int pass = 0; pass < 2 * 500 && g_ulVtyUserNum.load() != 0; ++pass) {
    advance_clock(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 0; }));
  EXPECT_EQ(g_ulTelnetUserNum.load(), 0U);
  ASSERT_TRUE(eventually(every_vty_line_free));
  EXPECT_TRUE(eventually([&] { return pool_blocks_in_use() <= blocks; }))
      << pool_blocks_in_use() << " blocks against " << blocks;
  EXPECT_TRUE(eventually([&] { return descriptor_tables() == tables; }));
  EXPECT_EQ(descriptors_of(vty_task_id()), 1U) << "the listener alone";

  {
    const Fd left = connect();
    ASSERT_NE(receive_until(left, ">").find(">"), std::string::npos);
  }
  // The line just left is the first free one again once the server has let the connection go
  // and its session has ended: until then it still counts among the five.
  ASSERT_TRUE(eventually([] { return g_ulTelnetUserNum.load() == 0; }));
  ASSERT_TRUE(eventually(every_vty_line_free));
  std::vector<Fd> clients;
  for (int i = 0; i < 5; ++i) clients.push_back(connect());
  for (const Fd& client : clients) {
    const std::string seen = receive_until(client, ">");
    EXPECT_NE(seen.find("<"), std::string::npos) << seen;
  }
  EXPECT_EQ(g_ulTelnetUserNum.load(), 5U);
}

// The address that each VTY row of a `display users` shows.
std::vector<std::string> shown_vty_addresses(const std::string& shown) {
  // Each row follows its two-character mark: index, type and number in four columns each, the
  // idle time in ten, the type in seven, then the address in sixteen.
  constexpr size_t kMark = 2;
  constexpr size_t kTypeColumn = kMark + 4;
  constexpr size_t kAddressColumn = kMark + 4 + 4 + 4 + 10 + 7;
  constexpr size_t kAddressWidth = 16;
  std::vector<std::string> addresses;
  for (size_t start = shown.find("\r\n"); start != std::string::npos;) {
    start += 2;
    const size_t end = shown.find("\r\n", start);
    if (end == std::string::npos) break;
    const std::string row = shown.substr(start, end - start);
    start = end;
    if (row.size() < kAddressColumn + kAddressWidth || row.compare(kTypeColumn, 4, "VTY ") != 0) {
      continue;
    }
    const std::string field = row.substr(kAddressColumn, kAddressWidth);
    addresses.push_back(field.substr(0, field.find(' ')));
  }
  return addresses;
}

// `display users` reads the address of every VTY line while the server binds callers to them, and
// so shows each caller's whole address: the server fills it before the line holds its connection.
TEST_F(TelnetServer, DisplayUsersBesideAThousandCallersShowsEveryAddressWhole) {
  RecordingLine tty(1);
  {
    const std::lock_guard lock(console_mutex());
    LINE_GetLine(1)->ulPrivilege = 1;  // where `display users` is known
  }
  tty.type("\r");
  ASSERT_TRUE(tty.wait_for("<Brennix>")) << tty.screen();
  std::atomic<bool> callers_done{false};
  std::vector<std::string> addresses;  // the viewer's until it is joined
  int displays = 0;
  bool answered = true;
  std::thread viewer([&] {
    while (answered && !callers_done.load()) {
      const size_t before = tty.screen().size();
      tty.type("display users\r");
      answered = tty.wait_for("<Brennix>");
      std::ranges::move(shown_vty_addresses(tty.screen().substr(before)),
                        std::back_inserter(addresses));
      ++displays;
    }
  });
  constexpr int kCallerThreads = 4;
  constexpr int kCallsEach = 250;
  {
    std::vector<std::jthread> callers;
    for (int thread = 0; thread < kCallerThreads; ++thread) {
      callers.emplace_back([thread] {
        for (int call = 0; call < kCallsEach; ++call) {
          Fd client = connect();
          if (client && (call + thread) % 2 == 1) reset_connection(std::move(client));
        }
      });
    }
  }
  callers_done = true;
  viewer.join();
  EXPECT_TRUE(answered) << tty.screen();
  EXPECT_GT(displays, 1);
  EXPECT_FALSE(addresses.empty()) << tty.screen().substr(0, 4000);
  for (const std::string& address : addresses) EXPECT_EQ(address, "10.9.0.1");
  for (int pass = 0; pass < 2 * 500 && g_ulVtyUserNum.load() != 0; ++pass) {
    advance_clock(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(eventually(every_vty_line_free));
}

// The request of the redirect command: open (0) or close (1) the ports of a slot pair.
void redirect(uint32_t close, uint32_t reverse_slot, uint32_t raw_slot) {
  uint32_t queue = 0;
  ASSERT_EQ(VOS_Que_GetID("VTYRedirectQueue", queue), 0U);
  const QueueMessage message{close, reverse_slot, raw_slot, 0};
  ASSERT_EQ(VOS_Que_Write(queue, message, kVosNoWait), 0U);
  ASSERT_EQ(VOS_Ev_Write(vty_task_id(), kVtyEventRedirect), 0U);
}

TEST_F(TelnetServer, RedirectedLineCarriesEveryByteUntilCtrlBracket) {
  RecordingLine tty(1);
  {
    const std::lock_guard lock(console_mutex());
    LINE_GetLine(1)->ulAsyncMode = 2;
    LINE_GetLine(1)->ulShellDisable = 1;
  }
  const uint32_t async_lines = LINE_GetAsyncLineNum();
  redirect(0, 1, async_lines + 1);
  ASSERT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 3; }));

  {
    const Fd reverse = connect_tcp(kStackAddress, 2001);
    ASSERT_TRUE(reverse);
    EXPECT_EQ(receive_up_to(reverse, kOpening.size()), kOpening);
    ASSERT_TRUE(send_all(reverse, to_bytes("abc")));
    ASSERT_TRUE(tty.wait_for("abc")) << "every byte of a read reaches the line: " << tty.screen();
    tty.type("from the port");
    EXPECT_EQ(text_of(receive_up_to(reverse, 13)), "from the port");
    ASSERT_TRUE(send_all(reverse, Bytes{29}));
    EXPECT_TRUE(receive_up_to(reverse).empty()) << "Ctrl-] ends the connection";
    EXPECT_TRUE(eventually([] { return line_use(1) == kLineFree && g_ulVtyUserNum == 0; }));
  }
  {
    const Fd raw = connect_tcp(kStackAddress, 4001);
    ASSERT_TRUE(raw);
    ASSERT_TRUE(send_all(raw, Bytes{'x', 29, 'y'}));
    ASSERT_TRUE(tty.wait_for("x\x1dy")) << "a raw port passes Ctrl-] inside a read";
    ASSERT_TRUE(send_all(raw, Bytes{'z', 29}));
    EXPECT_TRUE(receive_up_to(raw).empty()) << "and ends at one that closes a read";
    EXPECT_TRUE(eventually([] { return line_use(1) == kLineFree && g_ulVtyUserNum == 0; }));
    EXPECT_EQ(tty.screen().find('z'), std::string::npos);
  }

  redirect(1, 1, async_lines + 1);
  EXPECT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));
  EXPECT_FALSE(connect_tcp(kStackAddress, 2001)) << "a closed port refuses";
}

// A redirect request is served after the messages written to the task's other queues before it:
// its listener shows that they were.
void await_queued_messages_served() {
  redirect(0, 1, kVtyPortSlots);
  ASSERT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 2; }));
  redirect(1, 1, kVtyPortSlots);
  ASSERT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));
}

// The client's session still echoes what it types.
void expect_still_served(const Fd& client) {
  ASSERT_TRUE(send_all(client, to_bytes("#still here\r")));
  EXPECT_NE(receive_until(client, "#still here").find("#still here"), std::string::npos);
}

// Holds every free VTY line with the record of a connection gone, as a line holds it until its
// session has stopped and the server has served the release, which a loaded machine can delay.
class LinesOfClientsGone {
 public:
  LinesOfClientsGone() {
    for (;;) {
      auto gone = std::make_shared<VTYDRV>();
      gone->lSocket = -1;  // the server has let the connection go
      const uint32_t index = LINE_GetFreeVtyLine(gone, 1);
      if (index >= kLineNoneFree) break;
      gone->ulLineIndex = index;
      held_.push_back(index);
    }
  }
  LinesOfClientsGone(const LinesOfClientsGone&) = delete;
  LinesOfClientsGone& operator=(const LinesOfClientsGone&) = delete;
  ~LinesOfClientsGone() {
    for (const uint32_t index : held_) LINE_ClearVtyDrv(index);
  }

  size_t count() const { return held_.size(); }
  // The line, which comes free.
  uint32_t let_one_go() {
    const uint32_t index = held_.back();
    held_.pop_back();
    LINE_ClearVtyDrv(index);
    return index;
  }

 private:
  std::vector<uint32_t> held_;
};

// A connection that finds every line held by a client gone waits for one to come free: it is
// neither closed without a word nor kept from the line by a newer connection, and a client that
// hangs up while it waits leaves nothing held.
TEST_F(TelnetServer, AConnectionThatFindsEveryLineHeldByClientsGoneGetsTheFirstToComeFree) {
  LinesOfClientsGone gone;
  ASSERT_GT(gone.count(), 1U);
  const Fd first = connect();
  ASSERT_TRUE(first);
  ASSERT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 1; }));
  {
    const Fd impatient = connect();
    ASSERT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 2; }));
  }
  ASSERT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 1; }));
  const Fd second = connect();
  ASSERT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 2; }));

  // One line comes free, and the connection that has waited longer takes it.
  const uint32_t freed = gone.let_one_go();
  ASSERT_NE(receive_until(first, ">").find(">"), std::string::npos);
  EXPECT_NE(line_vty_driver(freed), nullptr);
  expect_still_served(first);
  gone.let_one_go();
  ASSERT_NE(receive_until(second, ">").find(">"), std::string::npos);
  expect_still_served(second);
}

// A connection does not wait for ever: when no line has come free within the bound, it is let go
// as when no line is free at all, and leaves nothing held.
TEST_F(TelnetServer, AConnectionWaitsForALineNoLongerThanItsBound) {
  LinesOfClientsGone gone;
  const Fd waiting = connect();
  ASSERT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 1; }));
  advance_clock(std::chrono::milliseconds(kVtyLineWaitMs));
  EXPECT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 0; }));
  EXPECT_EQ(g_ulTelnetUserNum.load(), 0U);
  EXPECT_TRUE(eventually([&] {
    char byte = 0;
    return recv(waiting.get(), &byte, 1, MSG_DONTWAIT) == 0;
  })) << "the stream ends with no word";
}

// At the limit of users, a connection waits for a line whose client has not logged in yet rather
// than being refused while that client may leave it: it takes the line when that client hangs up,
// and a connection that none comes to within the bound hears that every line is used.
TEST_F(TelnetServer, AConnectionAtTheFullServerWaitsForALineAtItsLoginAndTakesItInTurn) {
  std::vector<Fd> shells;
  for (uint32_t index = 0; index + 1 < g_ulMaxVtyUser.load(); ++index) {
    shells.push_back(connect());
    ASSERT_NE(receive_until(shells.back(), ">").find(">"), std::string::npos) << index;
  }
  {
    const std::lock_guard lock(console_mutex());
    for (uint32_t index = kLineFirstVty; index < kLineCount; ++index) {
      ask_for_password(*LINE_GetLine(index), "L0gin9pw");
    }
  }
  std::optional<Fd> at_login = connect();
  ASSERT_NE(receive_until(*at_login, "Password:").find("Password:"), std::string::npos);
  const Fd waiting = connect();
  ASSERT_TRUE(eventually([] { return g_ulVtyUserNum.load() == g_ulMaxVtyUser.load() + 1; }));
  EXPECT_EQ(g_ulTelnetUserNum.load(), g_ulMaxVtyUser.load()) << "it is no user while it waits";
  char byte = 0;
  EXPECT_EQ(recv(waiting.get(), &byte, 1, MSG_DONTWAIT), -1) << "nothing while it waits";

  at_login.reset();
  ASSERT_NE(receive_until(waiting, "Password:").find("Password:"), std::string::npos);
  const Fd late = connect();
  ASSERT_TRUE(eventually([] { return g_ulVtyUserNum.load() == g_ulMaxVtyUser.load() + 1; }));
  advance_clock(std::chrono::milliseconds(kVtyLineWaitMs));
  EXPECT_EQ(text_of(receive_up_to(late)), kVtyAllUsed) << "and then the end of the stream";
  EXPECT_TRUE(eventually([] { return g_ulVtyUserNum.load() == g_ulMaxVtyUser.load(); }));
  EXPECT_EQ(g_ulTelnetUserNum.load(), g_ulMaxVtyUser.load());
}

// Those who read the count of users, the login's note and `user-interface maximum-vty`, never find
// it past the limit while the full server refuses callers or lets them wait for a line.
TEST_F(TelnetServer, TheCountOfUsersStaysWithinTheLimitWhileCallersAreRefusedOrWait) {
  std::vector<Fd> shells;
  for (uint32_t index = 0; index + 1 < g_ulMaxVtyUser.load(); ++index) {
    shells.push_back(connect());
    ASSERT_NE(receive_until(shells.back(), ">").find(">"), std::string::npos) << index;
  }
  std::atomic<bool> done{false};
  std::atomic<uint32_t> highest{0};
  const std::jthread sampler([&] {
    while (!done.load()) highest.store(std::max(highest.load(), g_ulTelnetUserNum.load()));
  });
  constexpr int kRounds = 50;
  std::optional<Fd> last = connect();
  ASSERT_NE(receive_until(*last, ">").find(">"), std::string::npos);
  for (int round = 0; round < kRounds; ++round) {
    const Fd refused = connect();
    ASSERT_EQ(text_of(receive_up_to(refused)), kVtyAllUsed) << "every line logged in, " << round;
  }
  EXPECT_EQ(highest.load(), g_ulMaxVtyUser.load()) << "while callers are refused";
  last.reset();
  ASSERT_TRUE(eventually([] { return g_ulVtyUserNum.load() + 1 == g_ulMaxVtyUser.load(); }));
  highest = 0;
  {
    const std::lock_guard lock(console_mutex());
    for (uint32_t index = kLineFirstVty; index < kLineCount; ++index) {
      ask_for_password(*LINE_GetLine(index), "L0gin9pw");
    }
  }
  const Fd at_login = connect();
  ASSERT_NE(receive_until(at_login, "Password:").find("Password:"), std::string::npos);
  for (int round = 0; round < kRounds; ++round) {
    std::optional<Fd> waiting = connect();
    ASSERT_TRUE(eventually([] { return g_ulVtyUserNum.load() == g_ulMaxVtyUser.load() + 1; }));
    const Fd refused = connect();  // its address has a line at its login and a call waiting
    ASSERT_EQ(text_of(receive_up_to(refused)), kVtyAllUsed) << "one address's guard, " << round;
    waiting.reset();
    ASSERT_TRUE(eventually([] { return g_ulVtyUserNum.load() == g_ulMaxVtyUser.load(); }));
  }
  done = true;
  EXPECT_EQ(highest.load(), g_ulMaxVtyUser.load()) << "while callers wait";
  EXPECT_EQ(g_ulTelnetUserNum.load(), g_ulMaxVtyUser.load());
}

// A connection's release reaches the server after its line was freed, and an accept served first
// in the same pass may already have put a new session there: the release leaves that one alone.
TEST_F(TelnetServer, AReleaseLeavesTheNextSessionOfItsLineRunning) {
  const Fd client = connect();
  ASSERT_NE(receive_until(client, ">").find(">"), std::string::npos);
  ASSERT_NE(EXEC_GetSession(kLineFirstVty), nullptr);
  VTYDRV earlier{};  // the record of a connection that had the line before
  earlier.ulLineIndex = kLineFirstVty;
  earlier.lSocket = 4000;
  uint32_t queue = 0;
  ASSERT_EQ(VOS_Que_GetID("VTYLineErrQueue", queue), 0U);
  const QueueMessage release{kVtyLineErrorCode, reinterpret_cast<uintptr_t>(&earlier), 0, 0};
  ASSERT_EQ(VOS_Que_Write(queue, release, kVosNoWait), 0U);
  ASSERT_EQ(VOS_Ev_Write(vty_task_id(), kVtyEventLineError), 0U);
  await_queued_messages_served();
  expect_still_served(client);
  EXPECT_NE(EXEC_GetSession(kLineFirstVty), nullptr);
}

// A line lets its connection's record go through the line-error queue, which a busy server may
// not have read for a while: a release that finds it full is still served, and the connection
// goes with it.
TEST_F(TelnetServer, AReleaseThatFindsTheLineErrorQueueFullStillFreesItsConnection) {
  {
    const Fd client = connect();
    ASSERT_NE(receive_until(client, ">").find(">"), std::string::npos);
    // Messages that the server skips, written without the event that would have it read them.
    uint32_t queue = 0;
    ASSERT_EQ(VOS_Que_GetID("VTYLineErrQueue", queue), 0U);
    constexpr size_t kWritesMax = 1000;  // far past any limit the queue has
    const QueueMessage skipped{};
    size_t written = 0;
    while (written < kWritesMax && VOS_Que_Write(queue, skipped, kVosNoWait) == 0) ++written;
    ASSERT_LT(written, kWritesMax) << "the queue has a limit";
  }
  // The server counts a connection as a user until it has freed its record.
  EXPECT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 0 && every_vty_line_free(); }));
  const Fd next = connect();
  ASSERT_NE(receive_until(next, ">").find(">"), std::string::npos);
  expect_still_served(next);
}

// The close messages of a connection can still wait in the server's queue when the server has let
// it go and the next connection has taken its descriptor, the lowest free: they leave that one
// running.
TEST_F(TelnetServer, CloseMessagesOfAConnectionGoneLeaveTheNextOnItsDescriptorRunning) {
  int32_t descriptor = 0;
  {
    const Fd gone = connect();
    ASSERT_NE(receive_until(gone, ">").find(">"), std::string::npos);
    descriptor = line_vty_driver(kLineFirstVty)->lSocket;
  }
  ASSERT_TRUE(eventually([] { return g_ulVtyUserNum.load() == 0 && every_vty_line_free(); }));
  const Fd next = connect();
  ASSERT_NE(receive_until(next, ">").find(">"), std::string::npos);
  const std::shared_ptr<VTYDRV> driver = line_vty_driver(kLineFirstVty);
  ASSERT_NE(driver, nullptr);
  ASSERT_EQ(driver->lSocket, descriptor) << "the descriptor of the connection gone";

  uint32_t queue = 0;
  ASSERT_EQ(VOS_Que_GetID("VTYAsynQueue", queue), 0U);
  for (const uint16_t event : {ASYN_PEERCLOSE, ASYN_CLOSE}) {
    QueueMessage words{};
    store(words.data(), SOCK_ASYNMSG_S{kAsynMessageMagic, kVtyUserWord, 0,
                                       static_cast<uint16_t>(descriptor), event});
    ASSERT_EQ(VOS_Que_Write(queue, words, kVosNoWait), 0U);
  }
  ASSERT_EQ(VOS_Ev_Write(vty_task_id(), kVtyEventSocket), 0U);
  await_queued_messages_served();

  const std::shared_ptr<ExecSession> session = line_session(kLineFirstVty);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->ulStopped.load(), 0U) << "the session was told to stop";
  expect_still_served(next);
  EXPECT_EQ(line_vty_driver(kLineFirstVty), driver);
}

TEST_F(TelnetServer, SendsThatKeepFailingAreReportedAtTheThirtiethAndASuccessForgetsThem) {
  const Fd listener = listen_tcp(7000);
  run_in_task([&] {
    // Two connections of this task's own: one that can send, one shut for sending.
    const auto open = [] {
      const int32_t fd = SOCK_Socket(kAfInet, kSockStream, 0);
      const SockAddrIn peer = stack_endpoint(kPeerAddress, 7000);
      EXPECT_EQ(SOCK_Connect(fd, &peer, kSockAddrInLength), 0);
      return fd;
    };
    const int32_t good = open();
    const int32_t shut = open();
    ASSERT_EQ(SOCK_Shutdown(shut, kShutSend), 0);
    VTYDRV driver;
    driver.ulTaskID = VOS_GetCurrentTaskID();
    const auto handle = reinterpret_cast<uintptr_t>(&driver);
    const uint8_t byte = 'x';
    const auto send_on = [&](int32_t fd) {
      driver.lSocket = fd;
      return VTY_Trans(handle, &byte, 1);
    };
    for (int i = 1; i < 30; ++i) ASSERT_EQ(send_on(shut), kVtyTransDone) << i;
    EXPECT_EQ(send_on(good), kVtyTransDone);
    for (int i = 1; i < 30; ++i) ASSERT_EQ(send_on(shut), kVtyTransDone) << i;
    EXPECT_EQ(send_on(shut), kVtyTransBroken);
    EXPECT_EQ(VTY_Trans(handle, &byte, 0), kVtyTransDone) << "nothing to send";
    EXPECT_EQ(VTY_Transmit(0, &byte, 1), kVtyTransFailed);
    SOCK_Close(good);
    SOCK_Close(shut);
  });
}

// The kernel's clients, and a connection of the stack's own to the kernel beside them.
FloodScene kernel_scene() {
  return {[] { return connect_tcp(kStackAddress, kTelnetPort); },
          [](uint16_t port) { return listen_tcp(port); }, kPeerAddress};
}

TEST_F(TelnetServer, AFloodAtThePasswordPromptLeavesTheOtherClientsServed) {
  expect_others_served_during_a_flood(kernel_scene(), true);
}

TEST_F(TelnetServer, AFloodOfALoggedInClientLeavesTheOtherClientsServed) {
  expect_others_served_during_a_flood(kernel_scene(), false);
}

// Clients come and go every 200 ms while a logged-in client floods.
TEST_F(TelnetServer, ClientsThatLeaveDuringAFloodFreeTheirLinesAtOnce) {
  expect_leaving_clients_to_free_their_lines_during_a_flood(kernel_scene());
}

// Sends keys on the connection of vty 0 without reading any answer, until its output is stuck.
void stall_first_vty(const Fd& client, std::string_view keys) {
  stall_vty(kLineFirstVty, client, keys);
}

void open_first_vtys_for_output(uint32_t idle_seconds) {
  const std::lock_guard lock(console_mutex());
  for (const uint32_t index : {kLineFirstVty, kLineFirstVty + 1}) {
    Line& line = *LINE_GetLine(index);
    line.ulPrivilege = 3;
    line.ulScreenLength = 0;
  }
  LINE_GetLine(kLineFirstVty)->ulIdleMinutes = 0;
  LINE_GetLine(kLineFirstVty)->ulIdleSeconds = idle_seconds;
}

// The line is free for the next client once the stalled one has gone.
void expect_first_vty_free_again() {
  EXPECT_TRUE(eventually([] { return line_vty_driver(kLineFirstVty) == nullptr; }));
  const Fd next = connect_tcp(kStackAddress, kTelnetPort);
  ASSERT_NE(receive_until(next, ">").find(">"), std::string::npos);
  EXPECT_NE(line_session(kLineFirstVty), nullptr) << "the next client has vty 0";
}

TEST_F(TelnetServer, AClientThatStopsReadingIsEndedAtItsLinesIdleLimit) {
  constexpr uint32_t kIdleSeconds = 2;
  open_first_vtys_for_output(kIdleSeconds);
  const Fd client = connect();
  ASSERT_NE(receive_until(client, ">").find(">"), std::string::npos);
  stall_first_vty(client, "display users\r");  // output between commands
  const auto stalled = std::chrono::steady_clock::now();
  EXPECT_TRUE(eventually([] { return line_session(kLineFirstVty) == nullptr; }));
  std::cout << "a stalled session ended " << seconds_since(stalled) << " s after its output stuck, "
            << "at an idle limit of " << kIdleSeconds << " s\n";
  expect_first_vty_free_again();
}

TEST_F(TelnetServer, AClientThatStopsReadingIsEndedByAFreeFromAnotherTerminal) {
  open_first_vtys_for_output(0);  // no idle limit: only the free can end it
  const Fd client = connect();
  ASSERT_NE(receive_until(client, ">").find(">"), std::string::npos);
  stall_first_vty(client, "ab\b\b");  // the echo of keys that leave the line empty
  const Fd other = connect();         // on vty 1
  ASSERT_NE(receive_until(other, ">").find(">"), std::string::npos);
  ASSERT_TRUE(send_all(other, to_bytes("free user-interface vty 0\r")));
  ASSERT_NE(receive_until(other, "[Y/N]").find("[Y/N]"), std::string::npos);
  ASSERT_TRUE(send_all(other, to_bytes("Y\r")));
  ASSERT_NE(receive_until(other, "[OK]").find("[OK]"), std::string::npos);
  const auto freed = std::chrono::steady_clock::now();
  EXPECT_TRUE(eventually([] { return line_session(kLineFirstVty) == nullptr; }));
  std::cout << "a stalled session ended " << seconds_since(freed)
            << " s after its line was freed\n";
  expect_first_vty_free_again();
}

}  // namespace
}  // namespace yrn::test
