// SYNs at the telnet port from hosts that never answer, reached by the kernel's TCP through a TUN
// device: whether they carry addresses that no host holds or the operator's own, an operator calls
// and logs in beside them, again and again, each time within the bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "console_on_stack.h"
#include "crowded_address.h"
#include "net/tcp/header.h"
#include "net/tunnel_input.h"
#include "support/crafted.h"
#include "support/process.h"

namespace yrn::test {
namespace {

constexpr const char* kLinePassword = "Sp00fedpw";
constexpr uint32_t kOperatorAddress = ipv4(10, 9, 0, 250);
constexpr uint32_t kFirstSpoofedAddress = ipv4(10, 9, 0, 100);
constexpr uint32_t kSpoofedAddresses = 100;
// Below the ports from which the kernel calls, so that only the answers to the spoofed SYNs fall
// in this range.
constexpr uint16_t kFirstSpoofedPort = 1024;
constexpr uint16_t kSpoofedPorts = 30000;
constexpr auto kFloodTime = std::chrono::seconds(60);
constexpr uint8_t kTcp = 6;
constexpr size_t kProtocolOffset = 9;

struct Flood {
  int per_second;
  bool operators_address;  // every SYN carries it
};

// The host that the SYNs name never answers: what the stack sends it is lost.
bool answers_a_spoofed_syn(View packet) {
  if (packet.size() < 40 || packet[kProtocolOffset] != kTcp) return false;
  const TcpFields fields = tcp_fields_of(packet);
  return fields.source_port == kTelnetPort && fields.destination_port >= kFirstSpoofedPort &&
         fields.destination_port < kFirstSpoofedPort + kSpoofedPorts;
}

// Sends the SYNs at a steady rate, as they would come from the tunnel, until it goes.
class SynFlood {
 public:
  explicit SynFlood(const Flood& flood)
      : thread_([this, flood](const std::stop_token& stop) { run(flood, stop); }) {}

  uint64_t sent() const { return sent_.load(); }

 private:
  void run(const Flood& flood, const std::stop_token& stop) {
    const auto gap = std::chrono::microseconds(1'000'000 / flood.per_second);
    auto next = std::chrono::steady_clock::now();
    for (uint32_t n = 0; !stop.stop_requested(); ++n) {
      const uint32_t source =
          flood.operators_address ? kOperatorAddress : kFirstSpoofedAddress + n % kSpoofedAddresses;
      QUE_InputFromTunnel(
          tcp_packet(source, kStackAddress,
                     {.flags = kSyn,
                      .seq = n * 7919,
                      .source_port = static_cast<uint16_t>(kFirstSpoofedPort + n % kSpoofedPorts),
                      .destination_port = kTelnetPort}));
      ++sent_;
      next += gap;
      std::this_thread::sleep_until(next);
    }
  }

  std::atomic<uint64_t> sent_{0};
  std::jthread thread_;
};

// A flood now and then takes the place of the operator's handshake, and the operator's
// acknowledgement is then answered with a reset before anything has come: the operator calls again
// at once, as a person would. The waits count from the first call.
struct Login {
  OperatorVisit visit;
  int calls = 0;
};
Login log_in_as_operator(const CrowdScene& scene) {
  const auto began = std::chrono::steady_clock::now();
  for (Login login;;) {
    const double offset = seconds_since(began);
    login.visit = visit_as_operator(scene, false);
    ++login.calls;
    const bool reset_at_once = !login.visit.logged_in && login.visit.seen.empty();
    if (!reset_at_once || seconds_since(began) > kServedWithinSeconds) {
      login.visit.prompt_wait += offset;
      login.visit.login_wait += offset;
      return login;
    }
  }
}

class SpoofedSyns : public ConsoleOnStack, public testing::WithParamInterface<Flood> {
 protected:
  SpoofedSyns() : ConsoleOnStack([](Line& line) { ask_for_password(line, kLinePassword); }) {
    must_run("ip address add " + dotted(kOperatorAddress) + "/24 dev tun0");
    peer_.lose_if([](Way way, View packet) {
      return way == Way::kToKernel && answers_a_spoofed_syn(packet);
    });
  }

  static CrowdScene operator_scene() {
    return {.connect_operator =
                [] { return connect_tcp(kStackAddress, kTelnetPort, kOperatorAddress); },
            .password = kLinePassword};
  }
};

TEST_P(SpoofedSyns, AnOperatorLogsInBesideThemEachTimeWithinTheBound) {
  const CrowdScene scene = operator_scene();
  std::vector<double> login_waits;
  const SynFlood flood(GetParam());
  int calls = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < kFloodTime) {
    const Login login = log_in_as_operator(scene);
    const OperatorVisit& visit = login.visit;
    ASSERT_TRUE(visit.logged_in) << visit.failure << " after " << flood.sent()
                                 << " SYNs: " << visit.seen;
    calls += login.calls;
    login_waits.push_back(visit.login_wait);
    EXPECT_TRUE(visit.ended) << "the session ends";
  }
  std::cout << flood.sent() << " spoofed SYNs; " << login_waits.size()
            << " logins of the operator in " << calls << " calls, the longest after "
            << std::ranges::max(login_waits) << " s\n";
  EXPECT_GT(login_waits.size(), 1U);
  EXPECT_LE(std::ranges::max(login_waits), kServedWithinSeconds);
}

INSTANTIATE_TEST_SUITE_P(Flooded, SpoofedSyns,
                         testing::Values(Flood{1, false}, Flood{100, false}, Flood{1, true},
                                         Flood{100, true}),
                         [](const testing::TestParamInfo<Flood>& run) {
                           return std::to_string(run.param.per_second) + "PerSecond" +
                                  (run.param.operators_address ? "WithTheOperatorsAddress"
                                                               : "FromAddressesNoneHolds");
                         });

}  // namespace
}  // namespace yrn::test
