// The login of a VTY line with a password, reached by the kernel's TCP through a TUN device: one
// limit for the whole login, a pause after each refusal that its address waits out, two lines at
// most for an address that has not logged in, a report of each refusal, and no password, typed at
// a prompt or on a command line, left in clear.

#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/cli/builtin_commands.h"
#include "console/cli/device_settings.h"
#include "console/config_file/sections.h"
#include "console/plane/message.h"
#include "console/plane/registry.h"
#include "console/telnet/driver.h"
#include "console/terminal/command_log.h"
#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "console/vty/debugging.h"
#include "console/vty/server.h"
#include "console_on_stack.h"
#include "crowded_address.h"
#include "log/info_queues.h"
#include "os/kernel/time.h"
#include "os/memory/allocate.h"
#include "startup/console.h"
#include "support/library/debug_sink.h"
#include "support/library/log_lines.h"
#include "support/library/os_fixture.h"
#include "support/library/stack.h"
#include "support/network.h"
#include "support/process.h"
#include "support/terminal.h"
#include "support/wait.h"
#include "telnet_streams.h"

namespace yrn::test {
namespace {

constexpr const char* kLinePassword = "L0gin9pw";
constexpr uint64_t kFailurePauseMs = 2000;

// The console as the starter leaves it, its VTY lines asking for a password.
class VtyLogin : public ConsoleOnStack {
 protected:
  VtyLogin() : ConsoleOnStack([](Line& line) { ask_for_password(line, kLinePassword); }) {
    EXPECT_TRUE(open_info_queues());
  }
};

bool send_text(const Fd& socket, std::string_view text) {
  return send_all(socket, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// The strings of the items that have reached the information center's queues.
struct TakenItem {
  uint32_t id;
  std::vector<std::string> texts;
};
std::vector<TakenItem> take_items() {
  std::vector<TakenItem> items;
  for (const InfoKind kind : {InfoKind::kLog, InfoKind::kTrap, InfoKind::kDebug}) {
    while (InfoItem item = take_info_item(kind)) {
      TakenItem taken{IC_GetInfoId(item), {}};
      for (uint32_t i = 0; i < IC_GetInfoParamNum(item); ++i) {
        InfoType type{};
        std::vector<uint8_t> value;
        if (IC_GetInfoParam(item, i, type, value) != 0) continue;
        taken.texts.emplace_back(value.begin(), std::find(value.begin(), value.end(), 0));
      }
      IC_FreeInfo(item);
      items.push_back(std::move(taken));
    }
  }
  return items;
}

size_t failures_in(const std::vector<TakenItem>& items) {
  return static_cast<size_t>(std::ranges::count_if(
      items, [](const TakenItem& item) { return item.id == kInfoShellLoginFailed; }));
}

// One byte every 25 s keeps an answer going, but not the login: it ends at its limit.
TEST_F(VtyLogin, ASlowAnswerIsCutAtTheLimitOfTheWholeLogin) {
  const Fd client = connect();
  ASSERT_TRUE(client);
  ASSERT_NE(receive_until(client, "Password:").find("Password:"), std::string::npos);
  const uint64_t start = VOS_Tm_MsecSinceStart();
  for (int step = 0; step < 3; ++step) {
    ASSERT_TRUE(send_text(client, "x"));
    ASSERT_TRUE(eventually([] {
      const std::shared_ptr<ExecSession> session = line_session(kLineFirstVty);
      return session && exec_ring_waiting(*session) == 0;
    }));
    advance_clock(std::chrono::seconds(25));
  }
  // Past the limit, a byte now and then would keep an answer alive, but the login ends.
  std::string rest;
  for (int byte = 0; byte < 600 && rest.find("timeout expired!") == std::string::npos; ++byte) {
    if (!send_text(client, "x")) {
      rest += receive_until(client, "timeout expired!");  // the login has ended meanwhile
      break;
    }
    pollfd wait{client.get(), POLLIN, 0};
    if (poll(&wait, 1, 100) == 1) {
      const Bytes some = receive_up_to(client, 1);
      if (some.empty()) break;
      rest.append(some.begin(), some.end());
    }
  }
  EXPECT_NE(rest.find("% Password:  timeout expired!"), std::string::npos) << rest;
  EXPECT_GE(VOS_Tm_MsecSinceStart() - start, uint64_t{kExecLoginLimitMs});
  EXPECT_TRUE(eventually([] { return line_session(kLineFirstVty) == nullptr; }));
  EXPECT_TRUE(eventually([] { return g_ulTelnetUserNum.load() == 0; }));
}

// The pause after a refusal belongs to the address: the next prompt waits for it, on the same
// connection as on a new one, while a hang-up frees the line at once. All is read on the library's
// clock, from the moment the wrong password was sent.
TEST_F(VtyLogin, ARefusedPasswordCostsItsAddressAPauseThatAHangUpDoesNotShorten) {
  std::vector<TakenItem> items;
  const auto failures = [&items] {
    for (TakenItem& item : take_items()) items.push_back(std::move(item));
    return failures_in(items);
  };
  {
    const Fd client = connect();
    ASSERT_TRUE(client);
    ASSERT_NE(receive_until(client, "Password:").find("Password:"), std::string::npos);
    const uint64_t sent = VOS_Tm_MsecSinceStart();
    ASSERT_TRUE(send_text(client, "Wr0ngGuess\r"));
    ASSERT_TRUE(eventually([&] { return failures() == 1; }));
    advance_clock(std::chrono::milliseconds(kFailurePauseMs));
    ASSERT_NE(receive_until(client, "Password:").find("Password:"), std::string::npos);
    EXPECT_GE(VOS_Tm_MsecSinceStart() - sent, kFailurePauseMs);
  }
  ASSERT_TRUE(eventually([] { return line_session(kLineFirstVty) == nullptr; }));

  uint64_t sent = 0;
  {
    const Fd client = connect();
    ASSERT_TRUE(client);
    ASSERT_NE(receive_until(client, "Password:").find("Password:"), std::string::npos);
    sent = VOS_Tm_MsecSinceStart();
    ASSERT_TRUE(send_text(client, "Wr0ngAgain\r"));
    ASSERT_TRUE(eventually([&] { return failures() == 2; }));
  }  // hung up during the pause
  ASSERT_TRUE(eventually([] { return line_session(kLineFirstVty) == nullptr; }));
  const uint64_t freed = VOS_Tm_MsecSinceStart() - sent;
  EXPECT_LT(freed, kFailurePauseMs) << "the line was freed before the pause was over";
  EXPECT_TRUE(eventually([] { return g_ulTelnetUserNum.load() == 0; }));
  {
    const Fd again = connect();
    ASSERT_TRUE(again);
    ASSERT_NE(receive_until(again, "Password:").find("Password:"), std::string::npos);
    EXPECT_GE(VOS_Tm_MsecSinceStart() - sent, kFailurePauseMs) << "the new connection waited";
  }
  std::cout << "the line was free " << freed << " ms after the refused password\n";

  // The reports name the line and the peer, and nothing that was typed.
  ASSERT_EQ(failures(), 2U);
  for (const TakenItem& item : items) {
    if (item.id != kInfoShellLoginFailed) continue;
    EXPECT_EQ(item.texts, (std::vector<std::string>{"vty0", dotted(kPeerAddress)}));
  }
  for (const TakenItem& item : items) {
    for (const std::string& text : item.texts) {
      EXPECT_EQ(text.find("Wr0ng"), std::string::npos) << text;
    }
  }
}

// The VTY lines that carry a session.
uint32_t held_vty_lines() {
  uint32_t held = 0;
  for (uint32_t index = kLineFirstVty; index < kLineCount; ++index)
    held += line_session(index) ? 1 : 0;
  return held;
}

// Clients that guess as fast as they are let, and connect again whenever they are let go, over ten
// seconds of the library's clock.
TEST_F(VtyLogin, AGuessingClientMakesFewGuessesInTenSeconds) {
  constexpr int kClients = 6;  // one more than the lines
  constexpr int kRoundsMax = 100'000;
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&stop, c] {
      for (int round = 0; round < kRoundsMax && !stop.load(); ++round) {
        const Fd client = connect();
        if (!client) continue;
        for (int guess = 0; !stop.load(); ++guess) {
          if (receive_until(client, "Password:").find("Password:") == std::string::npos) break;
          const std::string password = "g" + std::to_string(c) + "x" + std::to_string(guess) + "\r";
          if (!send_text(client, password)) break;
        }
      }
    });
  }
  // One address holds at most two lines that have not logged in.
  ASSERT_TRUE(eventually([] { return held_vty_lines() == 2; }));
  take_items();
  // The clock moves in small steps, so that the window also lasts a while on the host's clock,
  // which the library's follows besides: the bound is read on the window the library saw.
  const uint64_t start = VOS_Tm_MsecSinceStart();
  size_t guesses = 0;
  for (int step = 0; step < 500; ++step) {
    guesses += failures_in(take_items());
    advance_clock(std::chrono::milliseconds(20));
  }
  guesses += failures_in(take_items());
  const uint64_t window_ms = VOS_Tm_MsecSinceStart() - start;
  stop = true;
  // The pauses end and the sessions end with them; the clients then see their streams end.
  advance_clock(std::chrono::seconds(70));
  for (std::thread& client : clients) client.join();
  EXPECT_GT(guesses, 0U);
  EXPECT_LE(guesses * 10'000, 100 * window_ms) << guesses << " in " << window_ms << " ms";
}

// An operator at a second address of the test's network, beside five clients of the first that
// guess and five that stay silent.
TEST_F(VtyLogin, AnOperatorGetsInBesideAnAddressThatGuessesOrStaysSilent) {
  constexpr uint32_t kOperatorAddress = ipv4(10, 9, 0, 3);
  must_run("ip address add " + dotted(kOperatorAddress) + "/24 dev tun0");
  expect_an_operator_to_get_in_beside_a_crowd(
      {[] { return connect(); },
       [] { return connect_tcp(kStackAddress, kTelnetPort, kOperatorAddress); }, kLinePassword});
}

// Two clients of one address, each with one connection at a time, read the greeting and hang up
// at once: a line whose client has gone no longer counts against the address, so the next
// connection of either never finds two lines of the address waiting.
TEST_F(VtyLogin, ClientsThatHangUpAfterTheGreetingNeverCountAgainstTheirAddress) {
  constexpr int kConnectionsEach = 1000;
  std::atomic<int> refused{0};
  std::atomic<int> failed{0};
  std::mutex mutex;
  std::string first_failure;
  const auto client = [&] {
    for (int i = 0; i < kConnectionsEach; ++i) {
      const TcpConnection connection = connect_tcp(kStackAddress, kTelnetPort);
      const std::string greeting =
          connection ? receive_until(connection.socket, "Password:") : std::string();
      if (greeting.find("Password:") != std::string::npos) continue;
      (greeting.find(kVtyAllUsed) != std::string::npos ? refused : failed).fetch_add(1);
      const std::lock_guard lock(mutex);
      if (first_failure.empty()) first_failure = connection.failure() + ", after: " + greeting;
    }
  };
  std::thread other(client);
  client();
  other.join();
  EXPECT_EQ(refused.load(), 0) << "of " << 2 * kConnectionsEach << "; first: " << first_failure;
  EXPECT_EQ(failed.load(), 0) << "first: " << first_failure;
}

// --- No password anywhere ---

struct Secrets {
  std::mutex mutex;
  std::vector<std::string> words;
  std::vector<std::string> found;  // in a configuration request as it was freed
};
Secrets& secrets() {
  static Secrets value;
  return value;
}

// Looks into every configuration message as the pool takes it back.
uint32_t inspect_freed_block(void*& block) {
  if (VOS_Mem_GetInfo(block) != kMemCfgMessage) return 1;
  const std::string_view bytes(static_cast<const char*>(block), kCfgMsgStep);
  const std::lock_guard lock(secrets().mutex);
  for (const std::string& word : secrets().words) {
    if (bytes.find(word) != std::string_view::npos) secrets().found.push_back(word);
  }
  return 1;
}

std::string text_of(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

TEST_F(VtyLogin, NoPasswordTypedAnywhereStaysInClear) {
  struct Prompted {
    const char* typed;
    const char* awaited;
  };
  // Every password typed at a prompt, refused and accepted, and every one on a command line:
  // matched, refused by its length, and in a line that matches no command.
  const Prompted kTyped[] = {
      {"wr0ngL0gin\r", "Password:"},
      {"L0gin9pw\r", "<Brennix>"},
      {"super 3\r", "Password:"},
      {"Sup3rWr0ng\r", "Password:"},
      {"Sup3rSecret\r", "<Brennix>"},
      {"lock\r", "Password:"},
      {"Opal-77\r", "Again:"},
      {"Opal-77\r", "locked !"},
      {"\r", "Password:"},
      {"Wr0ngOpal\r", "Password:"},
      {"Opal-77\r", "<Brennix>"},
      {"system-view\r", "[Brennix]"},
      {"super password level 3 simple Leak3dPw\r", "[Brennix]"},
      {"super password level 1 simple Secret99 extra\r", "[Brennix]"},
      {"user-interface vty 1\r", "[Brennix-ui-vty1]"},
      {"set authentication password simple Abcdefghijklmnopq\r", "[Brennix-ui-vty1]"},
      {"set authentication password simple N3wLinePw\r", "[Brennix-ui-vty1]"},
      {"\x1a", "<Brennix>"},
  };
  const std::vector<std::string> at_prompts = {"wr0ngL0gin",  "L0gin9pw", "Sup3rWr0ng",
                                               "Sup3rSecret", "Opal-77",  "Wr0ngOpal"};
  const std::vector<std::string> on_lines = {"Leak3dPw", "Secret99", "Abcdefghijklmnopq",
                                             "N3wLinePw"};
  {
    const std::lock_guard lock(secrets().mutex);
    secrets().words = at_prompts;
    secrets().words.insert(secrets().words.end(), on_lines.begin(), on_lines.end());
    secrets().found.clear();
  }
  {
    const std::lock_guard lock(console_mutex());
    LINE_GetLine(kLineFirstVty)->ulLockable = 1;
  }
  {
    const std::lock_guard lock(cli_device_settings_mutex());
    std::string("Sup3rSecret").copy(cli_device_settings().clear_passwords[3].data(), 24);
    cli_device_settings().password_forms[3] = kPasswordSimple;
  }
  DebugSinkRecorder sink;
  collect_log_lines();
  VTY_DebugAllOn();
  memory_hooks.free.set(inspect_freed_block);

  std::vector<std::string> traced;
  const auto take_traces = [&] {
    for (TakenItem& item : take_items()) {
      for (std::string& text : item.texts) traced.push_back(std::move(text));
    }
  };
  Terminal client({"telnet", "10.9.0.2", "23"});
  ASSERT_TRUE(client.await("Password:")) << client.screen();
  std::shared_ptr<ExecSession> session;
  std::shared_ptr<VTYDRV> driver;
  for (const Prompted& row : kTyped) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.typed)));
    const size_t before = client.screen().size();
    client.type(row.typed);
    // The refused login waits out its pause on the library's clock.
    if (std::string_view(row.typed) == "wr0ngL0gin\r") {
      ASSERT_TRUE(eventually([&] {
        take_traces();
        return std::ranges::count(traced, "vty0") > 0;
      }));
      advance_clock(std::chrono::milliseconds(kFailurePauseMs));
    }
    ASSERT_TRUE(client.await(row.awaited, before)) << client.screen();
    take_traces();
    if (!session) session = line_session(kLineFirstVty);
    if (!driver) driver = line_vty_driver(kLineFirstVty);
  }
  ASSERT_TRUE(session && driver);
  std::vector<std::string> history;
  {
    const std::lock_guard lock(session->history_mutex);
    for (uint32_t i = 0; i < session->ulHistorySize; ++i)
      history.emplace_back(session->ppszHistory[i]);
  }
  // Every line is kept, its passwords masked; one that matched nothing from its first password
  // keyword on.
  EXPECT_NE(std::ranges::find(history, "super password level 3 simple ******"), history.end());
  EXPECT_NE(std::ranges::find(history, "super password ****** ****** simple ****** ******"),
            history.end());
  EXPECT_NE(std::ranges::find(history, "set authentication password simple ******"), history.end());
  const std::vector<std::string> log = exec_command_log_texts();
  client.type("quit\r");
  EXPECT_TRUE(client.await_exit()) << client.screen();
  // Once the session has let go of its line, what it held can be read here.
  ASSERT_TRUE(eventually([] { return line_session(kLineFirstVty) == nullptr; }));
  memory_hooks.free.set(nullptr);
  VTY_DebugAllOff();
  take_traces();
  for (std::string& text : sink.taken()) traced.push_back(std::move(text));
  for (std::string& text : take_log_messages()) traced.push_back(std::move(text));
  EXPECT_TRUE(std::ranges::any_of(traced, [](const std::string& text) { return text == "0x**"; }))
      << "the switches were on";

  // The fsm trace names each data byte in an item of its own, as "0x%2x".
  std::string spelled;
  for (const std::string& text : traced) {
    if (text.size() == 4 && text.starts_with("0x") && std::isxdigit(text[3]) != 0) {
      spelled += static_cast<char>(std::strtoul(text.c_str() + 2, nullptr, 16));
    }
  }
  const std::string editor(session->szCmdBuf, sizeof session->szCmdBuf);
  const std::string clipboard(session->szClipboard, sizeof session->szClipboard);
  const std::string ring = text_of(session->aucInRing);
  const std::string received = text_of(driver->ucRecvBuf);
  for (const std::string& password : secrets().words) {
    SCOPED_TRACE(password);
    for (const std::string& entry : history) EXPECT_EQ(entry.find(password), std::string::npos);
    for (const std::string& entry : log) EXPECT_EQ(entry.find(password), std::string::npos);
    EXPECT_EQ(editor.find(password), std::string::npos);
    EXPECT_EQ(clipboard.find(password), std::string::npos);
    EXPECT_EQ(ring.find(password), std::string::npos);
    EXPECT_EQ(received.find(password), std::string::npos);
    EXPECT_EQ(spelled.find(password), std::string::npos);
    for (const std::string& text : traced)
      EXPECT_EQ(text.find(password), std::string::npos) << text;
  }
  for (const std::string& password : at_prompts) {
    EXPECT_EQ(client.screen().find(password), std::string::npos) << password;
  }
  const std::lock_guard lock(secrets().mutex);
  EXPECT_TRUE(secrets().found.empty()) << testing::PrintToString(secrets().found);
}

}  // namespace
}  // namespace yrn::test
