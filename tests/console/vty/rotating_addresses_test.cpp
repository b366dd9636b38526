// Guessing the VTY login's password from many addresses in turn, reached by the kernel's TCP
// through a TUN device: the server's reports of refused passwords stay few however many addresses
// the guesses come from, and an operator at an address that has not failed still gets in.

#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/vty/server.h"
#include "console_on_stack.h"
#include "crowded_address.h"
#include "log/info_queues.h"
#include "os/kernel/time.h"
#include "support/library/stack.h"
#include "support/network.h"
#include "support/pattern.h"
#include "support/process.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr const char* kLinePassword = "R0tat3pw";
constexpr int kGuessingConnections = 3;
constexpr uint32_t kFirstGuessingAddress = ipv4(10, 9, 0, 20);
constexpr uint32_t kOperatorAddress = ipv4(10, 9, 0, 250);
constexpr auto kWindow = std::chrono::seconds(10);
constexpr uint64_t kRefusalsPerTenSecondsMax = 100;
constexpr double kOperatorLoginSecondsMax = 5;

// The server's reports of refused passwords, by peer address, taken from the information center's
// queues as they come, so that none is lost to a full queue.
class RefusalReports {
 public:
  RefusalReports() : thread_([this] { run(); }) {}
  RefusalReports(const RefusalReports&) = delete;
  RefusalReports& operator=(const RefusalReports&) = delete;
  ~RefusalReports() {
    stop_ = true;
    thread_.join();
  }

  uint64_t total() const {
    const std::lock_guard lock(mutex_);
    return total_;
  }
  uint64_t from(const std::string& address) const {
    const std::lock_guard lock(mutex_);
    const auto found = by_address_.find(address);
    return found == by_address_.end() ? 0 : found->second;
  }

 private:
  static constexpr size_t kPeerText = 1;  // the texts are the line, then the peer

  void run() {
    while (!stop_.load()) {
      bool took = false;
      for (const InfoKind kind : {InfoKind::kLog, InfoKind::kTrap, InfoKind::kDebug}) {
        while (InfoItem item = take_info_item(kind)) {
          took = true;
          note(item);
          IC_FreeInfo(item);
        }
      }
      if (!took) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void note(const InfoItem& item) {
    if (IC_GetInfoId(item) != kInfoShellLoginFailed) return;
    InfoType type{};
    std::vector<uint8_t> value;
    if (IC_GetInfoParam(item, kPeerText, type, value) != 0) return;
    const std::lock_guard lock(mutex_);
    ++total_;
    ++by_address_[std::string(value.begin(), std::find(value.begin(), value.end(), 0))];
  }

  mutable std::mutex mutex_;
  uint64_t total_ = 0;
  std::map<std::string, uint64_t> by_address_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Reads what comes until the server has reported a refusal from `address` beyond `before`: false
// when the stream ends or `stop` is set first.
bool await_refusal(const Fd& socket, const RefusalReports& reports, const std::string& address,
                   uint64_t before, const std::atomic<bool>& stop) {
  constexpr int kLookMs = 1;
  while (reports.from(address) <= before) {
    if (stop.load()) return false;
    pollfd wait{socket.get(), POLLIN, 0};
    if (poll(&wait, 1, kLookMs) < 0) return false;
    if (wait.revents == 0) continue;
    char chunk[4096];
    if (recv(socket.get(), chunk, sizeof chunk, MSG_DONTWAIT) <= 0) return false;
  }
  return true;
}

// Connections that each call from the next of the addresses, give one wrong password at the
// prompt and hang up as soon as the server has refused it, to call again from the next address.
class RotatingGuessers {
 public:
  RotatingGuessers(size_t addresses, const RefusalReports& reports)
      : addresses_(addresses), reports_(reports) {
    for (int number = 0; number < kGuessingConnections; ++number) {
      clients_.emplace_back([this, number] { run(number); });
    }
  }
  RotatingGuessers(const RotatingGuessers&) = delete;
  RotatingGuessers& operator=(const RotatingGuessers&) = delete;
  ~RotatingGuessers() {
    stop_ = true;
    for (std::thread& client : clients_) client.join();
  }

 private:
  void run(int number) {
    constexpr int kRoundsMax = 100'000;
    // A call that got no line waits a little before the next, so as not to hold the stack busy.
    constexpr auto kAgain = std::chrono::milliseconds(20);
    for (int round = 0; round < kRoundsMax && !stop_.load(); ++round) {
      const auto address = static_cast<uint32_t>(kFirstGuessingAddress + next_++ % addresses_);
      const Fd client = connect_tcp(kStackAddress, kTelnetPort, address);
      std::string seen;
      if (!client || !await_text(client, "Password:", stop_, seen)) {
        std::this_thread::sleep_for(kAgain);
        continue;
      }
      const std::string source = dotted(address);
      const uint64_t before = reports_.from(source);
      const std::string guess = "n" + std::to_string(number) + "r" + std::to_string(round) + "\r";
      if (send_all(client, to_bytes(guess))) await_refusal(client, reports_, source, before, stop_);
    }
  }

  size_t addresses_;
  const RefusalReports& reports_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::thread> clients_;
};

// The operator calls until a line is free, logs in and quits: the seconds that the login took,
// none when the server ended a call that it had given a line.
std::optional<double> operator_login_seconds() {
  const auto began = std::chrono::steady_clock::now();
  const std::atomic<bool> never{false};
  for (;;) {
    const Fd client = connect_tcp(kStackAddress, kTelnetPort, kOperatorAddress);
    if (!client) return std::nullopt;
    std::string seen;
    if (!await_text(client, "Password:", never, seen)) {
      if (seen.find(kVtyAllUsed) == std::string::npos) return std::nullopt;
      continue;  // every line was taken for the moment
    }
    if (!send_all(client, to_bytes(std::string(kLinePassword) + "\r"))) return std::nullopt;
    seen.clear();
    if (!await_text(client, ">", never, seen)) return std::nullopt;
    const double seconds = seconds_since(began);
    if (!send_all(client, to_bytes("quit\r")) || !await_end(client, never, seen)) {
      return std::nullopt;
    }
    return seconds;
  }
}

class RotatingAddresses : public ConsoleOnStack, public testing::WithParamInterface<size_t> {
 protected:
  RotatingAddresses() : ConsoleOnStack([](Line& line) { ask_for_password(line, kLinePassword); }) {
    EXPECT_TRUE(open_info_queues());
    std::string commands;
    for (uint32_t number = 0; number < GetParam(); ++number) {
      commands += "address add " + dotted(kFirstGuessingAddress + number) + "/24 dev tun0\n";
    }
    commands += "address add " + dotted(kOperatorAddress) + "/24 dev tun0\n";
    must_run("printf '" + commands + "' | ip -batch -");
  }
};

// Three connections guess from the addresses in turn for ten seconds while the operator logs in
// again and again; the refusals are counted on the library's clock.
TEST_P(RotatingAddresses, FewPasswordsAreRefusedAndAnOperatorGetsIn) {
  const RefusalReports reports;
  const RotatingGuessers guessers(GetParam(), reports);
  ASSERT_TRUE(eventually([&] { return reports.total() > 0; })) << "the guessing is under way";
  const uint64_t window_start = VOS_Tm_MsecSinceStart();
  const uint64_t refusals_before = reports.total();
  std::vector<double> logins;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < kWindow) {
    const std::optional<double> login = operator_login_seconds();
    ASSERT_TRUE(login) << "the operator logs in";
    logins.push_back(*login);
  }
  const uint64_t refusals = reports.total() - refusals_before;
  const uint64_t window_ms = VOS_Tm_MsecSinceStart() - window_start;

  std::cout << GetParam() << " addresses: " << refusals << " refused passwords in " << window_ms
            << " ms; " << logins.size() << " logins of the operator, the longest after "
            << std::ranges::max(logins) << " s\n";
  EXPECT_LE(refusals * 10'000, kRefusalsPerTenSecondsMax * window_ms)
      << refusals << " in " << window_ms << " ms";
  EXPECT_LE(std::ranges::max(logins), kOperatorLoginSecondsMax);
}

INSTANTIATE_TEST_SUITE_P(Guessing, RotatingAddresses,
                         testing::Values(size_t{1}, size_t{32}, size_t{64}, size_t{200}),
                         [](const testing::TestParamInfo<size_t>& run) {
                           return std::to_string(run.param) + "Addresses";
                         });

}  // namespace
}  // namespace yrn::test
