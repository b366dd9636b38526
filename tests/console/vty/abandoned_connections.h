// An application that lets its connections go in the ways that leave the stack holding them after
// its close, each to a server of the gateway's side that holds its end: the load of a scene beside
// which the rest of the network must still be served.

#pragma once

#include <gtest/gtest.h>
#include <yrn/socket.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "crowded_address.h"
#include "support/client/tunnel_socket.h"
#include "support/holding_server.h"
#include "support/pattern.h"

namespace yrn::test {

// How each connection ends, and what its server does meanwhile.
enum class Abandon {
  kWithBytesUnsent,  // to a server that never reads: it sends until the send would block
  kClosingFirst,     // to a server that reads all and never closes its side
  kAfterTheServer,   // which closes at once; the application reads the end and closes
};

struct AbandonPlan {
  Abandon how;
  int connections;
  // Spread over the scene, one every `spacing`, or at once when late.
  std::chrono::milliseconds spacing;
};

// How many times slower a sanitizer's build makes and lets go a connection, on a loaded machine:
// about ten a second under the thread sanitizer, thirty under the address sanitizer. Its scenes
// make that many times fewer, as far apart.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerSlowdown = 8;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerSlowdown = 2;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif

inline AbandonPlan at_the_builds_pace(AbandonPlan plan) {
  plan.connections /= kSanitizerSlowdown;
  plan.spacing *= kSanitizerSlowdown;
  return plan;
}

class AbandoningApplication : public StackLoad {
 public:
  static constexpr uint16_t kServerPort = 9009;
  // What a server that never reads may take, as its receive buffer.
  static constexpr int kSilentServerBuffer = 4096;
  static constexpr size_t kChunk = 16384;

  AbandoningApplication(const NetworkNamespace& network, const AbandonPlan& plan)
      : plan_(at_the_builds_pace(plan)),
        server_(network, holding_of(plan.how), kServerPort,
                plan.how == Abandon::kWithBytesUnsent ? kSilentServerBuffer : 0),
        application_([this] { run(); }) {}
  ~AbandoningApplication() override { stop(); }

  bool under_way() const override { return tried_.load() > 0; }

  // Waits, within a limit, for the application to have made every connection.
  void finish() override {
    constexpr auto kLateLimit = std::chrono::seconds(30);
    const bool done = eventually([this] { return done_.load(); }, kLateLimit);
    stop();
    std::cout << "the application tried " << tried_.load() << " of " << plan_.connections
              << " connections, " << refused_ << " refused (" << first_refusal_ << "), sent "
              << chunks_ << " chunks of " << kChunk << " bytes; its longest connect took "
              << longest_connect_ << " s; the server accepted " << server_.accepted()
              << " and held up to " << server_.most_held() << " at once\n";
    EXPECT_TRUE(done) << "the application was still making connections";
    EXPECT_EQ(tried_.load(), plan_.connections);
    EXPECT_EQ(refused_, 0U) << first_refusal_;
  }

 private:
  static Holding holding_of(Abandon how) {
    switch (how) {
      case Abandon::kWithBytesUnsent:
        return Holding::kNeverReads;
      case Abandon::kClosingFirst:
        return Holding::kReadsToTheEnd;
      case Abandon::kAfterTheServer:
        return Holding::kClosesFirst;
    }
    return Holding::kClosesFirst;
  }

  void stop() {
    stop_ = true;
    if (application_.joinable()) application_.join();
  }

  // Sends until the send would block: the number of chunks, or nothing on another error.
  static std::optional<uint64_t> fill(const TunnelSocket& socket) {
    constexpr uint64_t kChunksMax = 4096;
    const Bytes chunk = pattern(kChunk);
    if (socket.set_non_blocking() != 0) return std::nullopt;
    for (uint64_t sent = 0; sent < kChunksMax; ++sent) {
      const int32_t result = yrn_send(socket.fd(), chunk.data(), static_cast<int32_t>(kChunk), 0);
      if (result == YRN_EWOULDBLOCK) return sent;
      if (result <= 0) return std::nullopt;
    }
    return std::nullopt;
  }

  // One connection, made and let go: empty, or what failed.
  std::string abandon_one() {
    const TunnelSocket socket;
    const auto began = std::chrono::steady_clock::now();
    if (const int32_t result = socket.connect_within(kConnectPatience, server_.port());
        result != 0) {
      return "connect gave " + std::to_string(result);
    }
    longest_connect_ = std::max(longest_connect_, seconds_since(began));
    switch (plan_.how) {
      case Abandon::kWithBytesUnsent: {
        const std::optional<uint64_t> sent = fill(socket);
        if (!sent) return "a send failed";
        chunks_ += *sent;
        return {};
      }
      case Abandon::kClosingFirst:
        return socket.send_all(pattern(kChunk)) ? std::string() : "a send failed";
      case Abandon::kAfterTheServer:
        return socket.receive_up_to().empty() ? std::string() : "the server sent bytes";
    }
    return {};
  }

  void run() {
    const auto start = std::chrono::steady_clock::now();
    for (int number = 0; number < plan_.connections && !stop_.load(); ++number) {
      std::this_thread::sleep_until(start + number * plan_.spacing);
      std::string failure;
      try {
        failure = abandon_one();
      } catch (const std::runtime_error& error) {
        failure = error.what();
      }
      ++tried_;
      if (failure.empty()) continue;
      if (refused_++ == 0) first_refusal_ = "connection " + std::to_string(number) + ": " + failure;
    }
    done_ = true;
  }

  const AbandonPlan plan_;
  const HoldingServer server_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> tried_{0};
  // The application thread's, read once it has ended.
  uint64_t refused_ = 0;
  std::string first_refusal_;
  uint64_t chunks_ = 0;
  double longest_connect_ = 0;
  std::thread application_;
};

}  // namespace yrn::test
