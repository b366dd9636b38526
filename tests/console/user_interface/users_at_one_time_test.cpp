// "display users" whose terminal takes its first write only after one user has left and another
// has come: the display shows the users of the moment it began, not some of each moment.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "console/session/session_fixture.h"
#include "console/terminal/session_access.h"

namespace yrn::test {
namespace {

constexpr std::string_view kUsersHeader = "User-Intf";

// Holds the first transmit that carries the header until the test lets it go.
class HeldHeader {
 public:
  void watch(std::string_view sent) {
    std::unique_lock lock(mutex_);
    if (!armed_ || sent.find(kUsersHeader) == std::string_view::npos) return;
    armed_ = false;
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !held_; });
  }
  void arm() {
    const std::lock_guard lock(mutex_);
    armed_ = true;
  }
  [[nodiscard]] bool holding() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return held_; });
  }
  void let_go() {
    const std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool held_ = false;
};

class UsersAtOneTime : public SessionTest {};

TEST_F(UsersAtOneTime, TheUsersShownAreThoseOfTheMomentTheDisplayBegan) {
  for (uint32_t line = 1; line <= 3; ++line) LINE_GetLine(line)->ulPrivilege = 3;
  HeldHeader header;
  RecordingLine reader(1);
  reader.watch([&header](std::string_view sent) { header.watch(sent); });
  open(reader);
  RecordingLine leaving(2);
  open(leaving);
  RecordingLine coming(3);

  header.arm();
  const size_t start = reader.screen().size();
  reader.type("display users\r");
  ASSERT_TRUE(header.holding());
  leaving.type("quit\r");
  ASSERT_TRUE(eventually([] { return line_session(2) == nullptr; }));
  open(coming);
  header.let_go();

  ASSERT_TRUE(reader.wait_for(kUserPrompt)) << reader.screen();
  const std::string shown = reader.screen().substr(start);
  EXPECT_NE(shown.find("2   TTY 2"), std::string::npos) << "the user who was there: " << shown;
  EXPECT_EQ(shown.find("3   TTY 3"), std::string::npos) << "the user who came later: " << shown;
}

}  // namespace
}  // namespace yrn::test
