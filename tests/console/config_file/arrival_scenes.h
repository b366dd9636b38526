// What the scenes of ports arriving while an operator types share: a turn of the
// configuration-file task that holds it, and the answer to a line typed on a terminal line.

#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "console/config_file/sections.h"
#include "support/library/recording_line.h"
#include "support/wait.h"

namespace yrn::test {

inline constexpr std::string_view kBusyText = "System is busy";

// Types the line on the session and gives what came back from its echo on: up to and with the
// next prompt, or the busy text, after which a line refused as the whole system is busy gets no
// prompt. The prompt that follows another busy text may still come before the echo.
inline std::string answer_to(RecordingLine& session, const std::string& line) {
  const size_t before = session.screen().size();
  session.type(line + "\r");
  std::string answer;
  EXPECT_TRUE(eventually([&] {
    const std::string seen = session.screen().substr(before);
    const size_t echo = seen.find(line);
    if (echo == std::string::npos) return false;
    answer = seen.substr(echo);
    return answer.ends_with("]") || answer.find(kBusyText) != std::string::npos;
  })) << line
      << "\n"
      << session.screen();
  session.take_new();
  return answer;
}

// A request that the configuration-file task serves in its turn, after every replay posted before
// it, and in which it stays until the test lets it go: it holds the task as a long replay would.
// It names the lines' recovery section and no row of it, so that it replays nothing.
class HeldTurn {
 public:
  HeldTurn() = default;
  HeldTurn(const HeldTurn&) = delete;
  HeldTurn& operator=(const HeldTurn&) = delete;
  // Lets the task go and waits for it to leave the turn.
  ~HeldTurn() {
    std::unique_lock lock(mutex());
    post_.released = true;
    changed().notify_all();
    if (post_.record.done != nullptr) {
      changed().wait_for(lock, kPatience, [this] { return post_.finished; });
    }
  }

  // Posts the turn, held there or not; a turn that the task has left may be posted again.
  void post(bool held) {
    {
      const std::lock_guard lock(mutex());
      post_ = Post{};
      post_.released = !held;
    }
    std::strcpy(post_.record.section.data(), "user-interface_recover");
    post_.record.module_id = 0;
    post_.record.done = done;
    ASSERT_EQ(CFM_PostMsg(kReplayOneModule, &post_.record), 0U);
  }
  // Waits until the task has come to the turn.
  [[nodiscard]] bool reached() {
    std::unique_lock lock(mutex());
    return changed().wait_for(lock, kPatience, [this] { return post_.reached; });
  }
  void release() {
    const std::lock_guard lock(mutex());
    post_.released = true;
    changed().notify_all();
  }
  // Waits until the task has left the turn.
  [[nodiscard]] bool finished() {
    std::unique_lock lock(mutex());
    return changed().wait_for(lock, kPatience, [this] { return post_.finished; });
  }

 private:
  static constexpr auto kPatience = std::chrono::seconds(20);

  struct Post {
    CfmPostRecord record{};  // first, so that the record leads back to its post
    bool reached = false;
    bool released = false;
    bool finished = false;
  };
  static_assert(std::is_standard_layout_v<Post>);

  static std::mutex& mutex() {
    static std::mutex held;
    return held;
  }
  static std::condition_variable& changed() {
    static std::condition_variable condition;
    return condition;
  }
  static void done(CfmPostRecord* record, uint32_t /*result*/) {
    auto* post = reinterpret_cast<Post*>(record);
    std::unique_lock lock(mutex());
    post->reached = true;
    changed().notify_all();
    changed().wait(lock, [post] { return post->released; });
    post->finished = true;
    changed().notify_all();
  }

  Post post_;
};

}  // namespace yrn::test
