// Clients that guess passwords, stay silent at the prompt or keep the server's refusal, from one
// address or many, and an operator at another address who must still get in beside them; and the
// watch of what the rest of the network gets from the stack meanwhile.

#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "console/vty/server.h"
#include "flood.h"
#include "os/kernel/time.h"
#include "os/memory/level.h"
#include "os/memory/statistics.h"
#include "packet/low_memory.h"
#include "received_text.h"
#include "support/descriptor.h"
#include "support/network.h"
#include "support/pattern.h"
#include "support/wait.h"

namespace yrn::test {

// The crowd's connections come from one address and the operator's from another.
struct CrowdScene {
  std::function<Fd()> connect_crowd;
  std::function<Fd()> connect_operator;
  std::string password;  // of every VTY line
  // Whether the client's address answered a ping, and an echo of a connection of the library's own.
  std::function<bool()> ping;
  std::function<bool()> echo;
  // When set: a new connection of the library's own to a server that nothing else reaches, and an
  // echo through it; gives the connect's wait, or nothing when either failed.
  std::function<std::optional<double>()> connect_elsewhere;
};

// Whatever loads the stack in a scene: it starts when made.
class StackLoad {
 public:
  StackLoad() = default;
  StackLoad(const StackLoad&) = delete;
  StackLoad& operator=(const StackLoad&) = delete;
  virtual ~StackLoad() = default;

  virtual bool under_way() const = 0;
  // Ends the load, says what it did, and judges what it alone can see.
  virtual void finish() = 0;
};

using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();

// Reads what comes: false when the stream ends, `stop` is set or the deadline passes first, and
// true as soon as `enough` holds for what has come.
template <typename Enough>
bool read_while(const Fd& socket, const std::atomic<bool>& stop, std::string& seen, Enough enough,
                Deadline deadline = kNoDeadline) {
  constexpr int kLookMs = 100;
  while (!enough(seen)) {
    if (stop.load() || std::chrono::steady_clock::now() > deadline) return false;
    pollfd wait{socket.get(), POLLIN, 0};
    if (poll(&wait, 1, kLookMs) < 0) return false;
    if (wait.revents == 0) continue;
    char chunk[4096];
    const ssize_t count = recv(socket.get(), chunk, sizeof chunk, MSG_DONTWAIT);
    if (count <= 0) return false;
    seen.append(chunk, static_cast<size_t>(count));
  }
  return true;
}

// Reads until the text has come: false when the stream ends or `stop` is set first.
inline bool await_text(const Fd& socket, std::string_view text, const std::atomic<bool>& stop,
                       std::string& seen, Deadline deadline = kNoDeadline) {
  return read_while(
      socket, stop, seen,
      [text](const std::string& now) { return now.find(text) != std::string::npos; }, deadline);
}

// Reads until the stream ends: false when `stop` is set or the deadline passes first.
inline bool await_end(const Fd& socket, const std::atomic<bool>& stop, std::string& seen,
                      Deadline deadline = kNoDeadline) {
  read_while(
      socket, stop, seen, [](const std::string&) { return false; }, deadline);
  return !stop.load() && std::chrono::steady_clock::now() <= deadline;
}

// What the crowd's clients do, how many of each, and how long each waits before it calls again.
// Those that keep or leave a refusal reset at once a connection that is offered a line.
struct CrowdMix {
  int guessing = 0;  // guess at every prompt
  int silent = 0;    // stay silent until the server lets them go
  int closing = 0;   // close as soon as anything has come
  int keeping = 0;   // read the refusal and keep the connection open until the server resets it
  int leaving = 0;   // read the refusal and close
  std::chrono::milliseconds again{0};
};

// Clients of the crowd that connect again and again until the crowd goes.
class Crowd : public StackLoad {
 public:
  static constexpr int kEach = 5;

  Crowd(const CrowdScene& scene, const CrowdMix& mix) {
    int number = 0;
    for (const auto& [count, kind] :
         {std::pair{mix.guessing, Kind::kGuessing}, std::pair{mix.silent, Kind::kSilent},
          std::pair{mix.closing, Kind::kClosing}, std::pair{mix.keeping, Kind::kKeeping},
          std::pair{mix.leaving, Kind::kLeaving}}) {
      for (int c = 0; c < count; ++c, ++number) {
        clients_.emplace_back([this, &scene, mix, kind, number] { run(scene, mix, kind, number); });
      }
    }
  }
  explicit Crowd(const CrowdScene& scene) : Crowd(scene, kPausingCrowd) {}
  ~Crowd() override { stop(); }

  void stop() {
    stop_ = true;
    for (std::thread& client : clients_) {
      if (client.joinable()) client.join();
    }
  }

  // Once it has been refused, or, for a crowd that only reads the answer or closes on its first
  // bytes, answered at all: calls from many addresses wait for the line in turn and may never be
  // refused.
  bool under_way() const override { return refused() > 0 || answered_.load() > 0; }
  void finish() override {
    stop();
    std::cout << "the crowd made " << connections() << " connections, " << refused()
              << " refused, and " << guesses() << " guesses; it kept up to " << most_kept_.load()
              << " refused connections open at once, and closed " << kept_too_long_.load()
              << " that outlived its share of descriptors\n";
  }

  uint64_t guesses() const { return guesses_.load(); }
  uint64_t connections() const { return connections_.load(); }
  // Connections told that every line is taken.
  uint64_t refused() const { return refused_.load(); }

 private:
  enum class Kind { kGuessing, kSilent, kClosing, kKeeping, kLeaving };
  static constexpr CrowdMix kPausingCrowd{
      .guessing = kEach, .silent = kEach, .again = std::chrono::milliseconds(50)};
  // Of the process's descriptors, what one keeping client may hold; it closes its oldest beyond.
  static constexpr size_t kKeptMax = 1500;
  static constexpr int kRoundsBetweenLooks = 32;

  // Lets go what the server has reset, and the oldest beyond the client's share.
  void look_at_kept(std::deque<Fd>& kept) {
    constexpr short kGone = POLLHUP | POLLERR;
    std::vector<pollfd> waits;
    for (const Fd& socket : kept) waits.push_back({socket.get(), 0, 0});
    if (poll(waits.data(), waits.size(), 0) > 0) {
      size_t index = 0;
      std::erase_if(kept, [&](const Fd&) { return (waits[index++].revents & kGone) != 0; });
    }
    for (; kept.size() > kKeptMax; kept.pop_front()) ++kept_too_long_;
    uint64_t most = most_kept_.load();
    while (kept.size() > most && !most_kept_.compare_exchange_weak(most, kept.size())) {
    }
  }

  // Reads until the server has refused or offered a line, and keeps, closes or resets.
  void take_the_answer(Fd& client, std::string& seen, Kind kind, std::deque<Fd>& kept) {
    read_while(client, stop_, seen, [](const std::string& now) {
      return now.find(kVtyAllUsed) != std::string::npos ||
             now.find("Password:") != std::string::npos;
    });
    const bool refused = seen.find(kVtyAllUsed) != std::string::npos;
    if (refused || seen.find("Password:") != std::string::npos) ++answered_;
    if (!refused) {
      reset_connection(std::move(client));
    } else if (kind == Kind::kKeeping) {
      kept.push_back(std::move(client));
    }
  }

  void run(const CrowdScene& scene, const CrowdMix& mix, Kind kind, int number) {
    constexpr int kRoundsMax = 10'000'000;
    std::deque<Fd> kept;
    for (int round = 0; round < kRoundsMax && !stop_.load(); ++round) {
      if (kind == Kind::kKeeping && round % kRoundsBetweenLooks == 0) look_at_kept(kept);
      if (Fd client = scene.connect_crowd()) {
        ++connections_;
        std::string seen;
        if (kind == Kind::kKeeping || kind == Kind::kLeaving) {
          take_the_answer(client, seen, kind, kept);
        }
        if (kind == Kind::kSilent) await_end(client, stop_, seen);
        // A closer reads no further than the first bytes, which need not hold the refusal's text.
        if (kind == Kind::kClosing &&
            read_while(client, stop_, seen, [](const std::string& now) { return !now.empty(); })) {
          ++answered_;
        }
        for (int guess = 0; kind == Kind::kGuessing && await_text(client, "Password:", stop_, seen);
             ++guess) {
          seen.erase(0, seen.find("Password:") + 1);
          if (!send_all(client, to_bytes("c" + std::to_string(number) + "g" +
                                         std::to_string(guess) + "\r"))) {
            break;
          }
          ++guesses_;
        }
        if (seen.find(kVtyAllUsed) != std::string::npos) ++refused_;
      }
      if (mix.again.count() != 0) std::this_thread::sleep_for(mix.again);
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> guesses_{0};
  std::atomic<uint64_t> connections_{0};
  std::atomic<uint64_t> refused_{0};
  std::atomic<uint64_t> answered_{0};
  std::atomic<uint64_t> most_kept_{0};
  std::atomic<uint64_t> kept_too_long_{0};
  std::vector<std::thread> clients_;
};

// One login and logout of the operator, with its waits from the first call.
struct OperatorVisit {
  bool logged_in = false;
  bool ended = false;  // the session ended after "quit"
  double prompt_wait = 0;
  double login_wait = 0;
  int calls = 0;        // the first and those made again when refused
  std::string seen;     // what came last
  std::string failure;  // which step failed, after how long, and why
};

// A refused call is made again at once when `call_again_when_refused` is set. Gives up after a
// limit far above any wait judged, so that a stack that stops answering fails the test.
inline OperatorVisit visit_as_operator(const CrowdScene& scene, bool call_again_when_refused) {
  constexpr auto kVisitLimit = std::chrono::seconds(30);
  const std::atomic<bool> never{false};
  const auto began = std::chrono::steady_clock::now();
  const Deadline deadline = began + kVisitLimit;
  OperatorVisit visit;
  const auto failed = [&](const char* step) {
    visit.failure = std::string(step) + " after " + std::to_string(seconds_since(began)) + " s (" +
                    std::strerror(errno) + ")";
    return visit;
  };
  for (;;) {
    errno = 0;
    ++visit.calls;
    const Fd operator_client = scene.connect_operator();
    if (!operator_client) return failed("no connection");
    visit.seen.clear();
    if (!await_text(operator_client, "Password:", never, visit.seen, deadline)) {
      const bool refused = visit.seen.find(kVtyAllUsed) != std::string::npos;
      if (call_again_when_refused && refused && std::chrono::steady_clock::now() < deadline) {
        continue;
      }
      return failed("no prompt");
    }
    visit.prompt_wait = seconds_since(began);
    if (!send_all(operator_client, to_bytes(scene.password + "\r"))) return failed("no password");
    visit.seen.clear();
    if (!await_text(operator_client, ">", never, visit.seen, deadline)) return failed("no login");
    visit.login_wait = seconds_since(began);
    visit.logged_in = true;
    visit.ended = send_all(operator_client, to_bytes("quit\r")) &&
                  await_end(operator_client, never, visit.seen, deadline);
    return visit;
  }
}

// The bound on each of the operator's logins, and on each echo, beside a crowd.
inline constexpr double kServedWithinSeconds = 3;
// Far above any wait judged, so that a scene whose connects go unanswered ends in its time.
inline constexpr std::chrono::seconds kConnectPatience{10};

// The operator logs in and out again and again for a minute beside the crowd, each time within the
// bound; the crowd's guesses are counted on the library's clock.
inline void expect_an_operator_to_get_in_beside_a_crowd(const CrowdScene& scene) {
  constexpr auto kOperatorTime = std::chrono::seconds(60);
  const Crowd crowd(scene);
  // The crowd is under way once it has been refused lines.
  ASSERT_TRUE(eventually([&] { return crowd.refused() > 0; }));
  const uint64_t window_start = VOS_Tm_MsecSinceStart();
  const uint64_t guesses_before = crowd.guesses();

  std::vector<double> prompt_waits;
  std::vector<double> login_waits;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < kOperatorTime) {
    const OperatorVisit visit = visit_as_operator(scene, false);
    ASSERT_TRUE(visit.logged_in) << visit.failure << ": " << visit.seen;
    prompt_waits.push_back(visit.prompt_wait);
    login_waits.push_back(visit.login_wait);
    EXPECT_TRUE(visit.ended) << "the session ends";
  }
  const uint64_t guesses = crowd.guesses() - guesses_before;
  const uint64_t window_ms = VOS_Tm_MsecSinceStart() - window_start;

  std::cout << login_waits.size() << " logins of the operator: prompt after at most "
            << std::ranges::max(prompt_waits) << " s, logged in after "
            << std::ranges::min(login_waits) << " to " << std::ranges::max(login_waits) << " s, "
            << std::ranges::count_if(login_waits, [](double wait) { return wait > 1; })
            << " after more than a second; the crowd made " << crowd.connections()
            << " connections, " << crowd.refused() << " refused, and " << guesses << " guesses in "
            << window_ms << " ms\n";
  EXPECT_GT(login_waits.size(), 1U);
  EXPECT_LE(std::ranges::max(login_waits), kServedWithinSeconds);
  EXPECT_LE(guesses * 10'000, 100 * window_ms) << guesses << " in " << window_ms << " ms";
}

// The modules that hold the most of the pool, with their bytes, largest first.
inline std::string largest_pool_holders() {
  constexpr size_t kShown = 4;
  std::vector<ModuleAmount> modules = VOS_MemBytesByModule();
  std::ranges::sort(modules, std::ranges::greater{}, &ModuleAmount::amount);
  std::string text;
  for (size_t row = 0; row < modules.size() && row < kShown; ++row) {
    char line[48];
    std::snprintf(line, sizeof line, "%smodule %04x: %u bytes", row == 0 ? "" : ", ",
                  modules[row].module >> 16, modules[row].amount);
    text += line;
  }
  return text;
}

// Watches, on threads of its own, what the rest of the network gets from the stack: the pool's
// lowest free memory, and pings and echoes of the library's own connections one after another.
// Below the packet threshold it also notes who holds the pool at the lowest.
class StackWatch {
 public:
  explicit StackWatch(const CrowdScene& scene) {
    threads_.emplace_back([this, threshold = packet_memory_threshold()] {
      constexpr auto kSampleEvery = std::chrono::milliseconds(5);
      while (!stop_.load()) {
        uint32_t free = VOS_MemAvailable();
        uint32_t lowest = lowest_free_.load();
        while (free < lowest && !lowest_free_.compare_exchange_weak(lowest, free)) {
        }
        if (free < lowest && free < threshold) holders_at_lowest_ = largest_pool_holders();
        std::this_thread::sleep_for(kSampleEvery);
      }
    });
    threads_.emplace_back([this, &scene] { repeat(timed(scene.ping), pings_); });
    threads_.emplace_back([this, &scene] { repeat(timed(scene.echo), echoes_); });
    if (scene.connect_elsewhere) {
      threads_.emplace_back([this, &scene] { repeat(scene.connect_elsewhere, connections_); });
    }
  }
  StackWatch(const StackWatch&) = delete;
  StackWatch& operator=(const StackWatch&) = delete;
  ~StackWatch() { stop(); }

  // Results are whole once this has returned.
  void stop() {
    stop_ = true;
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

  // Tries, failures, and the longest wait of one: of a failure, the whole time it took.
  struct Tally {
    uint64_t tries = 0;
    uint64_t failures = 0;
    double longest = 0;
  };
  uint32_t lowest_free() const { return lowest_free_.load(); }
  // Empty unless the pool went below the packet threshold.
  const std::string& holders_at_lowest() const { return holders_at_lowest_; }
  const Tally& pings() const { return pings_; }
  const Tally& echoes() const { return echoes_; }
  // Judged by the connect's wait.
  const Tally& connections_elsewhere() const { return connections_; }

 private:
  // An attempt gives the wait that it is judged by, or nothing when it went unanswered.
  using Attempt = std::function<std::optional<double>()>;

  static Attempt timed(const std::function<bool()>& attempt) {
    return [&attempt]() -> std::optional<double> {
      const auto began = std::chrono::steady_clock::now();
      if (!attempt()) return std::nullopt;
      return seconds_since(began);
    };
  }

  void repeat(const Attempt& attempt, Tally& tally) {
    constexpr auto kBetween = std::chrono::milliseconds(100);
    while (!stop_.load()) {
      const auto began = std::chrono::steady_clock::now();
      const std::optional<double> wait = attempt();
      ++tally.tries;
      if (!wait) ++tally.failures;
      tally.longest = std::max(tally.longest, wait.value_or(seconds_since(began)));
      std::this_thread::sleep_for(kBetween);
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> lowest_free_{UINT32_MAX};
  std::string holders_at_lowest_;  // written only by the sampling thread
  Tally pings_;
  Tally echoes_;
  Tally connections_;
  std::vector<std::thread> threads_;
};

// The bound on the connect of a new connection elsewhere, beside a load.
inline constexpr double kConnectedWithinSeconds = 1;

// The operator's logins of a scene, one after another.
struct OperatorVisits {
  std::vector<double> login_waits;
  uint64_t failed = 0;
  std::string last_failure;
  OperatorVisit slowest;  // of the logins

  void visit(const CrowdScene& scene, bool call_again_when_refused) {
    const OperatorVisit visit = visit_as_operator(scene, call_again_when_refused);
    if (visit.logged_in) {
      login_waits.push_back(visit.login_wait);
      if (visit.login_wait > slowest.login_wait) slowest = visit;
    } else {
      ++failed;
      last_failure = visit.failure + ": " + visit.seen;
    }
  }
};

// Once, right after a load, while the stack still holds what it left: what the watch judges.
inline void expect_the_stack_to_serve_after_a_load(const CrowdScene& scene) {
  EXPECT_TRUE(scene.ping()) << "a ping after the load";
  EXPECT_TRUE(scene.echo()) << "an echo after the load";
  if (!scene.connect_elsewhere) return;
  const std::optional<double> wait = scene.connect_elsewhere();
  ASSERT_TRUE(wait.has_value()) << "a new connection elsewhere after the load";
  EXPECT_LE(*wait, kConnectedWithinSeconds) << "its connect after the load";
}

// Beside a load for two minutes, and once after it: the pool stays above the packet threshold,
// every ping and echo is answered, a new connection elsewhere connects within its bound and
// echoes, and the operator, when `operator_judged`, logs in within the bound each time.
inline void expect_the_stack_to_serve_beside(
    const CrowdScene& scene, const std::function<std::unique_ptr<StackLoad>()>& start_load,
    bool operator_judged, bool call_again_when_refused) {
  constexpr auto kStormTime = std::chrono::seconds(120);
  const uint32_t threshold = packet_memory_threshold();
  const uint32_t free_before = VOS_MemAvailable();
  ASSERT_GT(threshold, 0U);
  OperatorVisits visits;
  StackWatch watch(scene);
  {
    const std::unique_ptr<StackLoad> load = start_load();
    ASSERT_TRUE(eventually([&] { return load->under_way(); }));
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kStormTime) {
      if (operator_judged) {
        visits.visit(scene, call_again_when_refused);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    load->finish();
    watch.stop();
    expect_the_stack_to_serve_after_a_load(scene);
    if (operator_judged) visits.visit(scene, call_again_when_refused);
  }
  const StackWatch::Tally& elsewhere = watch.connections_elsewhere();
  std::cout << "free pool memory " << free_before << " before, at least " << watch.lowest_free()
            << " during, threshold " << threshold << "; " << watch.pings().tries << " pings, "
            << watch.pings().failures << " unanswered, longest " << watch.pings().longest << " s; "
            << watch.echoes().tries << " echoes, " << watch.echoes().failures << " failed, longest "
            << watch.echoes().longest << " s\n";
  EXPECT_GT(watch.lowest_free(), threshold) << "held at the lowest: " << watch.holders_at_lowest();
  EXPECT_GT(watch.pings().tries, 0U);
  EXPECT_EQ(watch.pings().failures, 0U);
  EXPECT_GT(watch.echoes().tries, 0U);
  EXPECT_EQ(watch.echoes().failures, 0U);
  EXPECT_LE(watch.echoes().longest, kServedWithinSeconds);
  if (scene.connect_elsewhere) {
    std::cout << elsewhere.tries << " new connections elsewhere, " << elsewhere.failures
              << " failed, connected after at most " << elsewhere.longest << " s\n";
    EXPECT_GT(elsewhere.tries, 0U);
    EXPECT_EQ(elsewhere.failures, 0U);
    EXPECT_LE(elsewhere.longest, kConnectedWithinSeconds);
  }
  if (!operator_judged) return;
  const std::vector<double>& login_waits = visits.login_waits;
  std::cout << login_waits.size() << " logins of the operator, " << visits.failed
            << " failed; logged in after at most "
            << (login_waits.empty() ? 0 : std::ranges::max(login_waits)) << " s, after "
            << visits.slowest.calls << " calls and a prompt after " << visits.slowest.prompt_wait
            << " s\n";
  EXPECT_EQ(visits.failed, 0U) << visits.last_failure;
  ASSERT_GT(login_waits.size(), 1U);
  EXPECT_LE(std::ranges::max(login_waits), kServedWithinSeconds);
}

inline void expect_the_stack_to_serve_beside_a_crowd(const CrowdScene& scene, const CrowdMix& mix,
                                                     bool operator_judged,
                                                     bool call_again_when_refused) {
  expect_the_stack_to_serve_beside(
      scene, [&] { return std::make_unique<Crowd>(scene, mix); }, operator_judged,
      call_again_when_refused);
}

}  // namespace yrn::test
