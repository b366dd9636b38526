// A port whose peer has stopped reading while a megabyte is sent to it, from its own line and from
// a telnet client redirected to it: every other line, the telnet server, another port's arrival,
// the port's own removal, the console's stop and the environment's end each go on within a bound,
// and the removed port's driver is never used after its removal has returned.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <yrn/environment.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "console/terminal/output.h"
#include "support/library/pty_line.h"
#include "typed_over_telnet.h"

namespace yrn::test {
namespace {

constexpr size_t kMegabyte = 1024 * 1024;
constexpr auto kBound = std::chrono::seconds(2);
constexpr uint32_t kTty1 = 1;
constexpr uint32_t kTty2 = 2;
constexpr uint32_t kTty3 = 3;
constexpr uint16_t kRawPortOfTty2 = 4002;

// What a peer that reads nothing is sent: printable, so that no byte ends a redirect.
std::string megabyte_of_text() {
  std::string text(kMegabyte, ' ');
  for (size_t at = 0; at < text.size(); ++at) text[at] = static_cast<char>('a' + at % 26);
  return text;
}

// Runs each step in a thread of its own and tells whether it returned within the bound. A step
// that does not return is waited for only once the stalled peers have been read (the sound code
// never gets there), so that a fault fails the test and does not hang it.
class BoundedSteps {
 public:
  BoundedSteps() = default;
  BoundedSteps(const BoundedSteps&) = delete;
  BoundedSteps& operator=(const BoundedSteps&) = delete;

  [[nodiscard]] bool within_bound(std::function<void()> step) {
    const auto begun = std::chrono::steady_clock::now();
    std::future<void>& done = steps_.emplace_back(std::async(std::launch::async, std::move(step)));
    const bool returned = done.wait_for(kBound) == std::future_status::ready;
    longest_ = std::max(longest_, std::chrono::steady_clock::now() - begun);
    return returned;
  }
  // Starts a load that ends on its own once the port takes no more, or is gone.
  void start(std::function<void()> load) {
    steps_.push_back(std::async(std::launch::async, std::move(load)));
  }
  bool all_returned() {
    return std::ranges::all_of(steps_, [](const std::future<void>& step) {
      return step.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
  }
  double longest_seconds() const { return std::chrono::duration<double>(longest_).count(); }

 private:
  std::vector<std::future<void>> steps_;
  std::chrono::steady_clock::duration longest_{};
};

// The stalled peers read again until every step has returned.
void read_until_returned(BoundedSteps& steps, std::initializer_list<const PtyLine*> ports) {
  while (!steps.all_returned()) {
    for (const PtyLine* port : ports) port->receive(kMegabyte, std::chrono::milliseconds(10));
  }
}

// The session that a peer's Enter starts on its line.
void start_session(const PtyLine& port) {
  port.type("\r");
  ASSERT_TRUE(eventually([&port] { return line_session(port.line()) != nullptr; }));
}

// A telnet login on port 23 as far as the shell's prompt.
void log_in_over_telnet() {
  const Fd client = connect_tcp(kStackAddress, kTelnetPort);
  ASSERT_TRUE(client);
  std::string seen;
  while (!seen.ends_with(">")) {
    const Bytes some = receive_up_to(client, 1);
    ASSERT_FALSE(some.empty()) << "no prompt: " << seen;
    seen.append(some.begin(), some.end());
  }
}

TEST_F(TypedOverTelnet, APortWhosePeerStopsReadingHoldsNoOtherLineNorTheServerNorTheStop) {
  PtyLine tty1(kTty1, PtyLine::HotPlugged{});
  PtyLine tty2(kTty2, PtyLine::HotPlugged{});
  log_in();
  type("user-interface tty 2");
  type("undo shell");
  type("redirect");
  type("quit");
  ASSERT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 3; }));
  start_session(tty1);
  Fd raw = connect_tcp(kStackAddress, kRawPortOfTty2);
  ASSERT_TRUE(raw);
  ASSERT_TRUE(eventually([] { return line_use(kTty2) == kLineRedirected; }));

  const std::string text = megabyte_of_text();
  BoundedSteps steps;
  steps.start([&text] { EXEC_OutString(kTty1, text); });
  steps.start([&raw, &text] { send_all(raw, to_bytes(text)); });
  ASSERT_TRUE(eventually([&] { return tty1.found_full() && tty2.found_full(); }));

  EXPECT_TRUE(steps.within_bound([this] {
    type("user-interface tty 3");
    type("speed 19200");
    type("quit");
  })) << "another line's commands";
  EXPECT_TRUE(steps.within_bound(log_in_over_telnet)) << "a telnet login";
  std::optional<PtyLine> tty3;
  EXPECT_TRUE(steps.within_bound([&tty3] { tty3.emplace(kTty3, PtyLine::HotPlugged{}); }))
      << "another port's arrival";
  for (PtyLine* port : {&tty1, &tty2}) {
    EXPECT_TRUE(steps.within_bound([port] { EXPECT_EQ(port->remove(), 0U); }))
        << "the removal of tty" << port->line();
  }
  EXPECT_TRUE(steps.within_bound([] { stop_console(); })) << "the console's stop";
  shutdown(raw.get(), SHUT_RDWR);
  read_until_returned(steps, {&tty1, &tty2});
  RecordProperty("longest_step_seconds", std::to_string(steps.longest_seconds()));

  EXPECT_EQ(tty1.used_after_removal(), 0U);
  EXPECT_EQ(tty2.used_after_removal(), 0U);
}

// The environment as an application starts it, with the console over it.
class StalledPortInEnvironment : public testing::Test {
 protected:
  StalledPortInEnvironment() {
    EXPECT_EQ(YRN_API_InitEnv(), 0U);
    EXPECT_EQ(start_console(), 0U);
    EXPECT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
  }
};

// The port's removal, a returning port whose settings the configuration-file task replays, and the
// environment's end, while the stalled port's session writes a megabyte.
TEST_F(StalledPortInEnvironment, TheEnvironmentEndsWithinItsBound) {
  {
    PtyLine first(kTty2, PtyLine::HotPlugged{});
    set_line_setting(*LINE_GetLine(kTty2), &Line::ulScreenLength, 30);
    ASSERT_EQ(first.remove(), 0U);
  }
  PtyLine tty1(kTty1, PtyLine::HotPlugged{});
  start_session(tty1);
  const std::string text = megabyte_of_text();
  BoundedSteps steps;
  steps.start([&text] { EXEC_OutString(kTty1, text); });
  ASSERT_TRUE(eventually([&tty1] { return tty1.found_full(); }));

  EXPECT_TRUE(steps.within_bound([&tty1] { EXPECT_EQ(tty1.remove(), 0U); })) << "the removal";
  std::optional<PtyLine> again;
  EXPECT_TRUE(steps.within_bound([&again] { again.emplace(kTty2, PtyLine::HotPlugged{}); }))
      << "the returning port's arrival";
  EXPECT_TRUE(steps.within_bound([] { EXPECT_EQ(YRN_API_CleanEnv(), 0U); }))
      << "the environment's end";
  read_until_returned(steps, {&tty1});
  RecordProperty("longest_step_seconds", std::to_string(steps.longest_seconds()));
  EXPECT_EQ(tty1.used_after_removal(), 0U);
}

}  // namespace
}  // namespace yrn::test
