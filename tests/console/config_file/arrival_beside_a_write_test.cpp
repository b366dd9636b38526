// A port that arrives while a session in its view waits for its terminal, to take a write or at a
// More prompt: the arrival goes ahead at once, and the rest of the session's line is refused, with
// nothing of it under the replay of the port's saved settings.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "console/config_file/arriving_ports.h"
#include "console/session/session_fixture.h"

namespace yrn::test {
namespace {

using std::chrono::steady_clock;

constexpr std::string_view kPort = "LoopBack1";
constexpr std::string_view kPortPrompt = "[Brennix-LoopBack1]";
constexpr std::string_view kBusy = "System is busy";
constexpr auto kArrivalBound = std::chrono::seconds(1);

// A terminal whose writes stick, while the test says so, at the first one that holds the text.
class StickingTerminal {
 public:
  void watch(std::string_view sent) {
    std::unique_lock lock(mutex_);
    if (arrived_taken_back_ == false && sent.find(kPortPrompt) != std::string_view::npos) {
      prompt_under_arrival_ = true;
    }
    if (!sticking_ || sent.find(sticky_) == std::string_view::npos) return;
    stuck_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !sticking_; });
  }
  void stick_at(std::string text) {
    const std::lock_guard lock(mutex_);
    sticky_ = std::move(text);
    sticking_ = true;
  }
  [[nodiscard]] bool stuck() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return stuck_; });
  }
  void let_go() {
    const std::lock_guard lock(mutex_);
    sticking_ = false;
    changed_.notify_all();
  }
  // From the arrival's mark on until it is taken back, the port's prompt may not come.
  void arrival(bool marked) {
    const std::lock_guard lock(mutex_);
    arrived_taken_back_ = !marked;
  }
  bool prompt_under_arrival() {
    const std::lock_guard lock(mutex_);
    return prompt_under_arrival_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string sticky_;
  bool sticking_ = false;
  bool stuck_ = false;
  bool arrived_taken_back_ = true;
  bool prompt_under_arrival_ = false;
};

class ArrivalBesideAWrite : public SessionTest {
 protected:
  ArrivalBesideAWrite() {
    LINE_GetLine(1)->ulPrivilege = 3;
    line_.watch([this](std::string_view sent) { terminal_.watch(sent); });
    open(line_);
    run(line_, "system-view\r", kSystemPrompt);
    run(line_, "interface loopback1\r", kPortPrompt);
    run(line_, "description before\r", kPortPrompt);
  }

  // The port arrives beside the line, which then goes on and is refused; once the arrival has
  // ended, the next line in the view runs as before.
  void arrive_beside_the_line(const std::function<void()>& line_goes_on) {
    const auto asked = steady_clock::now();
    terminal_.arrival(true);
    cfm_port_arriving(kPort);
    const auto took = steady_clock::now() - asked;
    std::cout << "the arrival took "
              << std::chrono::duration_cast<std::chrono::microseconds>(took).count()
              << " us beside the waiting line\n";
    EXPECT_LT(took, kArrivalBound);

    line_goes_on();
    EXPECT_TRUE(eventually([this] { return line_.screen().find(kBusy) != std::string::npos; }))
        << line_.screen();
    // A while for the rest of the line to show itself under the arrival, if it would.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    terminal_.arrival(false);
    cfm_port_arrived(kPort);

    // Refused, the line ends without a prompt.
    const std::string answer = run(line_, "description after\r", kPortPrompt);
    EXPECT_EQ(answer.find(kBusy), std::string::npos) << answer;
    EXPECT_FALSE(terminal_.prompt_under_arrival()) << line_.screen();
    EXPECT_EQ(line_.screen().find("\r\nreturn"), std::string::npos)
        << "the refused display went on: " << line_.screen();
  }

  StickingTerminal terminal_;
  RecordingLine line_{1};
};

TEST_F(ArrivalBesideAWrite, ThePortArrivesAtOnceAndTheStuckLineIsRefused) {
  terminal_.stick_at("description before");
  line_.type("display this\r");
  ASSERT_TRUE(terminal_.stuck());
  // The write goes on once the client reads, while the arrival still replays.
  arrive_beside_the_line([this] { terminal_.let_go(); });
}

TEST_F(ArrivalBesideAWrite, ThePortArrivesAtOnceBesideALineAtItsMorePrompt) {
  set_line_setting(*LINE_GetLine(1), &Line::ulScreenLength, 4U);
  line_.type("display current-configuration\r");
  ASSERT_TRUE(line_.wait_for("---- More ----")) << line_.screen();
  // The reader pages on while the arrival still replays.
  arrive_beside_the_line([this] { line_.type(" "); });
}

}  // namespace
}  // namespace yrn::test
