// Clients of one address that guess passwords or stay silent at the prompt, and an operator at
// another address who must still get in beside them.

#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/vty/server.h"
#include "flood.h"
#include "os/kernel/time.h"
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
};

// Reads what comes: false when the stream ends or `stop` is set first, and true as soon as
// `enough` holds for what has come.
template <typename Enough>
bool read_while(const Fd& socket, const std::atomic<bool>& stop, std::string& seen, Enough enough) {
  constexpr int kLookMs = 100;
  while (!enough(seen)) {
    if (stop.load()) return false;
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
                       std::string& seen) {
  return read_while(socket, stop, seen,
                    [text](const std::string& now) { return now.find(text) != std::string::npos; });
}

// Reads until the stream ends: false when `stop` is set first.
inline bool await_end(const Fd& socket, const std::atomic<bool>& stop, std::string& seen) {
  read_while(socket, stop, seen, [](const std::string&) { return false; });
  return !stop.load();
}

// Clients of the crowd that connect again and again until the crowd goes: five guess at every
// prompt, five stay silent until the server lets them go.
class Crowd {
 public:
  static constexpr int kEach = 5;

  explicit Crowd(const CrowdScene& scene) {
    for (int c = 0; c < 2 * kEach; ++c) {
      clients_.emplace_back([this, &scene, c] { run(scene, c < kEach, c); });
    }
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;
  ~Crowd() {
    stop_ = true;
    for (std::thread& client : clients_) client.join();
  }

  uint64_t guesses() const { return guesses_.load(); }
  uint64_t connections() const { return connections_.load(); }
  // Connections told that every line is taken.
  uint64_t refused() const { return refused_.load(); }

 private:
  void run(const CrowdScene& scene, bool guessing, int number) {
    constexpr int kRoundsMax = 100'000;
    constexpr auto kAgain = std::chrono::milliseconds(50);
    for (int round = 0; round < kRoundsMax && !stop_.load(); ++round) {
      if (const Fd client = scene.connect_crowd()) {
        ++connections_;
        std::string seen;
        if (!guessing) {
          await_end(client, stop_, seen);
        }
        for (int guess = 0; guessing && await_text(client, "Password:", stop_, seen); ++guess) {
          seen.erase(0, seen.find("Password:") + 1);
          if (!send_all(client, to_bytes("c" + std::to_string(number) + "g" +
                                         std::to_string(guess) + "\r"))) {
            break;
          }
          ++guesses_;
        }
        if (seen.find(kVtyAllUsed) != std::string::npos) ++refused_;
      }
      std::this_thread::sleep_for(kAgain);
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> guesses_{0};
  std::atomic<uint64_t> connections_{0};
  std::atomic<uint64_t> refused_{0};
  std::vector<std::thread> clients_;
};

// The operator logs in and out again and again for a minute beside the crowd. The operator's
// waits are printed, not judged; the crowd's guesses are counted on the library's clock.
inline void expect_an_operator_to_get_in_beside_a_crowd(const CrowdScene& scene) {
  constexpr auto kOperatorTime = std::chrono::seconds(60);
  const Crowd crowd(scene);
  // The crowd is under way once it has been refused lines.
  ASSERT_TRUE(eventually([&] { return crowd.refused() > 0; }));
  const uint64_t window_start = VOS_Tm_MsecSinceStart();
  const uint64_t guesses_before = crowd.guesses();

  std::vector<double> prompt_waits;
  std::vector<double> login_waits;
  const std::atomic<bool> never{false};
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < kOperatorTime) {
    const auto began = std::chrono::steady_clock::now();
    const Fd operator_client = scene.connect_operator();
    ASSERT_TRUE(operator_client);
    std::string seen;
    ASSERT_TRUE(await_text(operator_client, "Password:", never, seen)) << seen;
    prompt_waits.push_back(seconds_since(began));
    ASSERT_TRUE(send_all(operator_client, to_bytes(scene.password + "\r")));
    seen.clear();
    ASSERT_TRUE(await_text(operator_client, ">", never, seen)) << seen;
    login_waits.push_back(seconds_since(began));
    ASSERT_TRUE(send_all(operator_client, to_bytes("quit\r")));
    EXPECT_TRUE(await_end(operator_client, never, seen)) << "the session ends";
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
  EXPECT_LE(guesses * 10'000, 100 * window_ms) << guesses << " in " << window_ms << " ms";
}

}  // namespace yrn::test
