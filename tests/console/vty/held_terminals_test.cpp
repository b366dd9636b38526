// Terminals whose readers pause hold nothing that the others need: a display parked at its More
// prompt and one whose client stops reading leave every other terminal's commands served, and a
// reset whose client stops reading holds no other session's save. Over telnet on the library's
// stack, the kernel's TCP on the far side.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/bytes.h"
#include "base/scope_exit.h"
#include "console/config_file/storage.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "console_on_stack.h"
#include "stalled_output.h"
#include "support/library/os_fixture.h"
#include "support/network.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

using std::chrono::steady_clock;

constexpr std::string_view kBusy = "System is busy with configuration building up";
constexpr std::string_view kMore = "---- More ----";
constexpr std::string_view kSaved = "Save the current configuration to the device successfully.";
// Only turns an answer that never comes into a failure.
constexpr auto kAnswerPatience = std::chrono::seconds(10);

class HeldTerminals : public ConsoleOnStack {
 protected:
  HeldTerminals() : ConsoleOnStack([](Line& line) { line.ulLoginMode = kLoginNone; }) {}

  // The line's privilege and screen length; an idle limit in seconds where one is given.
  static void set_line(uint32_t line, uint32_t privilege, uint32_t screen_length,
                       std::optional<uint32_t> idle_seconds = std::nullopt) {
    const std::lock_guard lock(console_mutex());
    Line& record = *LINE_GetLine(line);
    record.ulPrivilege = privilege;
    record.ulScreenLength = screen_length;
    if (idle_seconds) LINE_SetIdle(record, 0, *idle_seconds);
  }
};

// What came back to a typed line, and whether its prompt came within the patience.
struct Answer {
  std::string text;
  bool complete = false;
};

bool ends_at_question(std::string_view seen) {
  return seen.ends_with("[Y/N]") || seen.ends_with("[Y/N] ");
}

// The last line of the text is a prompt "<name>" or "[view]".
bool ends_at_prompt(std::string_view seen) {
  if (ends_at_question(seen)) return false;
  const size_t start = seen.rfind('\n');
  const std::string_view last = seen.substr(start == std::string_view::npos ? 0 : start + 1);
  return (last.starts_with('<') && last.ends_with('>')) ||
         (last.starts_with('[') && last.ends_with(']'));
}

// Reads until the text ends at a prompt or a question, within the patience.
Answer read_answer(const Fd& client) {
  Answer answer;
  const auto deadline = steady_clock::now() + kAnswerPatience;
  while (!ends_at_prompt(answer.text) && !ends_at_question(answer.text)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return answer;
    pollfd wait{client.get(), POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left.count())) != 1) return answer;
    char byte = 0;
    if (recv(client.get(), &byte, 1, 0) != 1) return answer;
    answer.text += byte;
  }
  answer.complete = true;
  return answer;
}

// Types the line and Enter, answers Y to its question, and gives what came back to the prompt.
Answer type(const Fd& client, std::string_view line) {
  std::string typed(line);
  typed += '\r';
  if (!send_all(client, to_bytes(typed))) return {};
  Answer answer = read_answer(client);
  while (answer.complete && ends_at_question(answer.text)) {
    if (!send_all(client, to_bytes("Y\r"))) return {};
    Answer rest = read_answer(client);
    answer.text += rest.text;
    answer.complete = rest.complete;
  }
  return answer;
}

// A small receive buffer, which the session's output fills soon.
void shrink_receive_buffer(const Fd& client) {
  const int small = 4096;
  ASSERT_EQ(setsockopt(client.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
}

constexpr uint32_t kParked = kLineFirstVty;
constexpr uint32_t kStalled = kLineFirstVty + 1;
constexpr uint32_t kTypist = kLineFirstVty + 2;

// A level-1 user leaves the display at its More prompt, another user's client stops reading inside
// displays that its Ctrl+G starts again and again; for 20 s a third terminal's lines are all
// answered, none with the busy text. The free of the parked line then ends its session, and the
// stalled one ends at its line's idle limit.
TEST_F(HeldTerminals, ADisplayAtItsMorePromptAndOneThatNobodyReadsHoldNoOtherTerminal) {
  constexpr auto kHeldFor = std::chrono::seconds(20);
  constexpr uint32_t kStalledIdleSeconds = 40;
  set_line(kParked, 1, 24);
  set_line(kStalled, 3, 0, kStalledIdleSeconds);
  set_line(kTypist, 3, 0);

  const Fd parked = connect();
  ASSERT_NE(receive_until(parked, ">").find('>'), std::string::npos);
  ASSERT_TRUE(send_all(parked, to_bytes("display current-configuration\r")));
  ASSERT_NE(receive_until(parked, kMore).find(kMore), std::string::npos);

  const Fd stalled = connect();
  shrink_receive_buffer(stalled);
  ASSERT_NE(receive_until(stalled, ">").find('>'), std::string::npos);
  stall_vty(kStalled, stalled, "\x07");
  const auto stalled_at = steady_clock::now();
  // Both sessions now wait for their readers, inside the display.
  ASSERT_TRUE(eventually([] {
    return send_buffer_full(kStalled, kNoRoom) && CFM_IsBuildingCfg() == 0;
  })) << "a display that waits for its reader counts as a build";

  const Fd typist = connect();
  ASSERT_TRUE(read_answer(typist).complete);
  uint32_t rounds = 0;
  while (steady_clock::now() < stalled_at + kHeldFor) {
    const std::string name = "Held" + std::to_string(++rounds);
    for (const std::string& line :
         {std::string("system-view"), "sysname " + name, std::string("quit"),
          std::string("display clock"), std::string("save")}) {
      const Answer answer = type(typist, line);
      ASSERT_TRUE(answer.complete) << line << " had no answer: " << answer.text;
      EXPECT_EQ(answer.text.find(kBusy), std::string::npos) << line << ": " << answer.text;
      if (line == "quit") {
        EXPECT_TRUE(answer.text.ends_with("<" + name + ">")) << answer.text;
      }
      if (line == "save") {
        EXPECT_NE(answer.text.find(kSaved), std::string::npos) << answer.text;
      }
    }
  }
  std::cout << rounds << " rounds of five lines answered while the two displays were held\n";
  ASSERT_NE(line_session(kParked), nullptr) << "the parked display lasted";
  ASSERT_NE(line_session(kStalled), nullptr) << "the stalled display lasted";

  const Answer freed = type(typist, "free user-interface vty 0");
  ASSERT_TRUE(freed.complete);
  EXPECT_NE(freed.text.find("[OK]"), std::string::npos) << freed.text;
  EXPECT_EQ(freed.text.find(kBusy), std::string::npos) << freed.text;
  EXPECT_TRUE(eventually([] { return line_session(kParked) == nullptr; }));

  EXPECT_TRUE(eventually([] { return line_session(kStalled) == nullptr; },
                         std::chrono::seconds(kStalledIdleSeconds) + kPatience));
  std::cout << "the stalled display ended " << seconds_since(stalled_at)
            << " s after its output stuck, at an idle limit of " << kStalledIdleSeconds << " s\n";

  ASSERT_TRUE(send_all(typist, to_bytes("quit\r")));
  receive_up_to(typist);
  EXPECT_TRUE(eventually([] { return line_session(kTypist) == nullptr; }));
}

// The device's write of a reset waits until the test lets it go, so that the reset's terminal is
// full before its text of the outcome is written. Other writes go through at once.
std::atomic<bool> g_hold_reset{false};
std::atomic<bool> g_reset_writing{false};

uint32_t gated_write(uint32_t length, uint32_t /*offset*/, const uint8_t* /*bytes*/) {
  if (length == kSavedLengthBytes && g_hold_reset.load()) {
    g_reset_writing = true;
    while (g_hold_reset.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return kDeviceOk;
}

// A client answers Y to the reset and reads nothing more while another task fills its terminal;
// each time, another session's save comes back within 1 s.
TEST_F(HeldTerminals, AResetWhoseClientStopsReadingHoldsNoOtherSessionsSave) {
  constexpr int kRounds = 20;
  constexpr auto kSaveBound = std::chrono::seconds(1);
  cfm_device_write().set(gated_write);
  set_line(kLineFirstVty, 3, 0);
  set_line(kLineFirstVty + 1, 3, 0, 0);  // no idle limit: only the client's leaving ends a stall
  const Fd saver = connect();            // vty 0
  ASSERT_TRUE(read_answer(saver).complete);
  int within = 0;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(eventually([] { return line_vty_driver(kLineFirstVty + 1) == nullptr; }));
    const Fd resetter = connect();  // vty 1
    shrink_receive_buffer(resetter);
    ASSERT_TRUE(read_answer(resetter).complete);
    g_reset_writing = false;
    g_hold_reset = true;
    ASSERT_TRUE(send_all(resetter, to_bytes("reset saved-configuration\r")));
    ASSERT_NE(receive_until(resetter, "[Y/N]").find("[Y/N]"), std::string::npos);
    ASSERT_TRUE(send_all(resetter, to_bytes("Y\r")));
    ASSERT_TRUE(eventually([] { return g_reset_writing.load(); }));
    // From here on the client reads nothing; another task keeps its terminal full meanwhile.
    std::atomic<bool> saved{false};
    TestTask filler([&saved] {
      const std::string chunk(4000, 'x');
      while (!saved.load() && line_session(kLineFirstVty + 1)) {
        EXEC_OutString(kLineFirstVty + 1, chunk);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const bool full = eventually([] { return send_buffer_full(kLineFirstVty + 1, kNoRoom); });
    g_hold_reset = false;
    const ScopeExit stop_filling([&] {
      saved = true;
      filler.join();
    });
    ASSERT_TRUE(full) << "round " << round << ": the terminal never filled";

    const auto asked = steady_clock::now();
    const Answer answer = type(saver, "save");
    const auto took = steady_clock::now() - asked;
    ASSERT_TRUE(answer.complete) << "round " << round << ": the save was held: " << answer.text;
    EXPECT_NE(answer.text.find(kSaved), std::string::npos) << answer.text;
    if (took < kSaveBound) ++within;
    std::cout << "round " << round << ": save " << std::chrono::duration<double>(took).count()
              << " s\n";
  }
  EXPECT_EQ(within, kRounds);
  cfm_device_write().set(nullptr);
}

}  // namespace
}  // namespace yrn::test
