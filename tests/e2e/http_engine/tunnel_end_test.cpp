// Transfers of a large file through libcurl's own calls, with the tunnel ended under them at a
// different point of each cycle: every transfer ends soon after, with a result that says why.

#include <gmock/gmock.h>
#include <yrn/http_engine.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <iostream>
#include <list>
#include <map>
#include <string>
#include <thread>
#include <tuple>

#include "support/client/client.h"
#include "support/web_server.h"

namespace yrn::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A sanitizer's build runs each cycle several times slower. The cycles are cut into slices, each a
// test of its own, so that each fits the time of one.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kCyclesPerSlice = 5;
#else
constexpr int kCyclesPerSlice = 50;
#endif
constexpr int kSlices = 4;
constexpr int kTransfers = 12;
constexpr size_t kFileSize = size_t{16} << 20;
// The tunnel ends once the transfers have brought this many times a step between them, 0 included.
constexpr int kEndPoints = 8;
constexpr size_t kEndStep = size_t{384} << 10;
constexpr auto kEndBound = 10s;

enum class Ending { kDestroy, kKick };

class EndUnderTransfers : public TunnelTest,
                          public testing::WithParamInterface<std::tuple<Ending, int>> {
 protected:
  void SetUp() override { web.put("large.bin", std::string(kFileSize, 'y')); }

  // Returns once the offline report has come.
  void end_the_tunnel() {
    if (std::get<Ending>(GetParam()) == Ending::kKick) return end_by_kick();
    ASSERT_EQ(YRN_API_DestroyTunnel(), 0U);
    const std::optional<Report> report = client.next_report();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->status, YRN_TUNNEL_OFFLINE);
  }

  WebServer web{gateway.network()};
};

struct Transfer {
  std::atomic<size_t> received{0};
  std::atomic<bool> done{false};
  CURLcode result = CURLE_OK;
  std::string error;
  Clock::time_point ended;
  std::jthread thread;

  void run(const std::string& url) {
    thread = std::jthread([this, url] {
      std::array<char, CURL_ERROR_SIZE> text{};
      CURL* easy = curl_easy_init();
      curl_easy_setopt(easy, CURLOPT_MTM, 1L);
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, text.data());
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
      curl_easy_setopt(
          easy, CURLOPT_WRITEFUNCTION, +[](char*, size_t, size_t count, void* self) {
            static_cast<Transfer*>(self)->received += count;
            return count;
          });
      result = curl_easy_perform(easy);
      curl_easy_cleanup(easy);
      error = text.data();
      ended = Clock::now();
      done = true;
    });
  }
};

TEST_P(EndUnderTransfers, EveryTransferEndsSoonWithAClearResult) {
  const std::string url = std::string("http://") + kPrivateHostName + "/large.bin";
  const int first = std::get<int>(GetParam()) * kCyclesPerSlice;
  Clock::duration longest{};
  std::map<CURLcode, int> results;
  for (int cycle = first; cycle < first + kCyclesPerSlice; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ASSERT_TRUE(log_in());
    std::list<Transfer> transfers(kTransfers);
    for (Transfer& transfer : transfers) transfer.run(url);
    const size_t end_point = static_cast<size_t>(cycle % kEndPoints) * kEndStep;
    const auto brought = [&] {
      size_t sum = 0;
      for (const Transfer& transfer : transfers) sum += transfer.received;
      return sum;
    };
    const auto any_done = [&] {
      return std::ranges::any_of(transfers, [](const Transfer& one) { return one.done.load(); });
    };
    ASSERT_TRUE(eventually([&] { return brought() >= end_point || any_done(); }));

    const Clock::time_point end = Clock::now();
    end_the_tunnel();
    ASSERT_TRUE(eventually(
        [&] {
          return std::ranges::all_of(transfers,
                                     [](const Transfer& one) { return one.done.load(); });
        },
        kEndBound + 5s))
        << "transfers still blocked after the end";
    for (const Transfer& transfer : transfers) {
      EXPECT_LE(transfer.ended - end, kEndBound);
      longest = std::max(longest, transfer.ended - end);
      ++results[transfer.result];
      if (transfer.ended < end && transfer.result != CURLE_OK) {
        std::cout << "cycle " << cycle << ": a transfer failed before the end: " << transfer.error
                  << "\n";
      }
      if (transfer.result == CURLE_OK) {
        EXPECT_EQ(transfer.received, kFileSize) << "a body cut short was taken for whole";
      } else {
        EXPECT_NE(transfer.error, "") << "result " << transfer.result;
      }
    }
    if (HasFailure()) return;
  }
  std::cout << kCyclesPerSlice << " cycles of " << kTransfers
            << " transfers: the last ended at most "
            << std::chrono::duration<double>(longest).count() << " s after the end; results:";
  for (const auto& [result, count] : results) std::cout << " " << count << " of " << result;
  std::cout << "\n";
}

INSTANTIATE_TEST_SUITE_P(Endings, EndUnderTransfers,
                         testing::Combine(testing::Values(Ending::kDestroy, Ending::kKick),
                                          testing::Range(0, kSlices)),
                         [](const auto& tested) {
                           const bool kick = std::get<Ending>(tested.param) == Ending::kKick;
                           return std::string(kick ? "Kick" : "Destroy") + "Slice" +
                                  std::to_string(std::get<int>(tested.param));
                         });

}  // namespace
}  // namespace yrn::test
