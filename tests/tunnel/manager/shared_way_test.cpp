// The way to the gateway is shared: sixteen uploads that keep it busy hold back neither each other,
// nor a newcomer's request, nor a sparse flow of datagrams beside them, in TLS mode and over the
// UDP channel.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "datagram_flood.h"
#include "support/client/client.h"
#include "support/client/tunnel_socket.h"
#include "support/echo_server.h"
#include "support/pattern.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t kUploads = 16;
constexpr uint16_t kUploadPort = 9000;
constexpr uint16_t kVoicePort = 9001;
// What each upload repeats: a lost, doubled or misplaced byte shows against it.
constexpr size_t kBlockSize = 1 << 20;

// What a user of the tunnel expects of a shared way.
constexpr auto kFirstByteLimit = std::chrono::seconds(2);
constexpr auto kStillnessLimit = std::chrono::seconds(3);
constexpr auto kNewcomerLimit = std::chrono::seconds(1);
constexpr auto kSparseLateness = milliseconds(20);

// A sanitizer's build makes the library's tasks and the test gateway, which runs in this process,
// many times slower: beside the uploads a newcomer's request and a datagram then wait for seconds
// in the tasks that carry them, outside the queue towards the gateway, and some datagrams that
// reached the gateway are lost behind it. That build judges the rest: every datagram reaches the
// gateway, every newcomer is answered, and the uploads are whole and timely.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kGatewayKeepsUp = false;
#else
constexpr bool kGatewayKeepsUp = true;
#endif

Bytes block_of(size_t stream) { return pattern(kBlockSize, stream + 1); }

// Takes uploads behind the gateway. Each begins with its number and then repeats its block.
class UploadServer {
 public:
  struct Upload {
    Clock::time_point first_byte;
    Clock::duration longest_stillness{};
    size_t bytes = 0;  // after the number
    bool whole = true;
    bool ended = false;
  };

  explicit UploadServer(const NetworkNamespace& network) {
    network.run([this] {
      listener_ = listen_tcp(kUploadPort);
      acceptor_ = std::jthread([this] {
        for (size_t accepted = 0; accepted < kUploads; ++accepted) {
          Fd socket = accept_tcp(listener_);
          if (!socket) return;
          readers_.emplace_back([this, socket = std::move(socket)] { read(socket); });
        }
      });
    });
  }

  // Uploads that never came are not waited for.
  ~UploadServer() {
    ::shutdown(listener_.get(), SHUT_RDWR);
    acceptor_.join();
    readers_.clear();
  }

  std::optional<Upload> upload(size_t stream) const {
    const std::lock_guard lock(mutex_);
    return uploads_[stream];
  }

  // Of the first `count` streams.
  bool all_ended(size_t count = kUploads) const {
    const std::lock_guard lock(mutex_);
    return std::ranges::all_of(std::span(uploads_).first(count),
                               [](const auto& upload) { return upload && upload->ended; });
  }

 private:
  void read(const Fd& socket) {
    std::vector<uint8_t> buffer(65536);
    uint8_t number = 0;
    if (::recv(socket.get(), &number, 1, MSG_WAITALL) != 1 || number >= kUploads) return;
    const Bytes block = block_of(number);
    Upload upload{.first_byte = Clock::now()};
    Clock::time_point last = upload.first_byte;
    for (;;) {
      const ssize_t got = ::recv(socket.get(), buffer.data(), buffer.size(), 0);
      if (got < 0) break;
      const Clock::time_point now = Clock::now();
      upload.longest_stillness = std::max(upload.longest_stillness, now - last);
      last = now;
      if (got == 0) {
        upload.ended = true;
        break;
      }
      for (size_t done = 0; done < static_cast<size_t>(got);) {
        const size_t at = (upload.bytes + done) % kBlockSize;
        const size_t part = std::min(static_cast<size_t>(got) - done, kBlockSize - at);
        upload.whole = upload.whole && std::memcmp(&buffer[done], &block[at], part) == 0;
        done += part;
      }
      upload.bytes += got;
      const std::lock_guard lock(mutex_);
      uploads_[number] = upload;
    }
    ::shutdown(socket.get(), SHUT_WR);
    const std::lock_guard lock(mutex_);
    uploads_[number] = upload;
  }

  mutable std::mutex mutex_;
  std::array<std::optional<Upload>, kUploads> uploads_;
  Fd listener_;
  std::list<std::jthread> readers_;  // the acceptor's until it ends
  std::jthread acceptor_;
};

// One stream up: connects, sends its number and then its block again and again, `size` bytes in
// all or until it is stopped, and waits for the server's end before it closes.
class Upload {
 public:
  Upload(size_t stream, std::optional<size_t> size, const std::atomic<bool>& stop)
      : thread_([this, stream, size, &stop] {
          started = Clock::now();
          const TunnelSocket socket = TunnelSocket::connected_to(kUploadPort);
          const auto number = static_cast<uint8_t>(stream);
          ok = socket.send_all(std::span(&number, 1));
          const Bytes block = block_of(stream);
          while (ok && !stop && (!size || sent < *size)) {
            const size_t part = std::min(kBlockSize, size.value_or(SIZE_MAX) - sent);
            ok = socket.send_all(std::span(block).first(part));
            if (ok) sent += part;
          }
          ok = ok && yrn_shutdown(socket.fd(), YRN_SHUT_WR) == 0 && socket.receive_up_to().empty();
        }) {}

  void join() { thread_.join(); }

  Clock::time_point started;
  std::atomic<size_t> sent{0};
  bool ok = false;

 private:
  std::jthread thread_;
};

// Datagrams of a voice call: 172 bytes every 20 ms, each carrying its number and the time it was
// handed to the library.
constexpr size_t kVoiceSize = 172;
constexpr auto kVoicePeriod = milliseconds(20);

struct Stamp {
  uint64_t number;
  int64_t sent_at;  // of the steady clock
};

class VoiceReceiver {
 public:
  explicit VoiceReceiver(const NetworkNamespace& network) {
    network.run([this] {
      socket_ = bind_udp(kVoicePort);
      thread_ = std::jthread([this](const std::stop_token& stop) {
        std::array<uint8_t, 2048> buffer;
        while (!stop.stop_requested()) {
          const ssize_t got = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
          if (got != static_cast<ssize_t>(kVoiceSize)) continue;
          const auto stamp = load<Stamp>(buffer.data());
          const Clock::duration delay =
              Clock::now() - Clock::time_point(Clock::duration(stamp.sent_at));
          const std::lock_guard lock(mutex_);
          delays_.emplace_back(stamp.number, delay);
        }
      });
    });
  }

  ~VoiceReceiver() {
    thread_.request_stop();
    ::shutdown(socket_.get(), SHUT_RDWR);
  }

  // Delays by number; the count says whether any was lost or doubled.
  std::vector<std::pair<uint64_t, Clock::duration>> delays() const {
    const std::lock_guard lock(mutex_);
    return delays_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<uint64_t, Clock::duration>> delays_;
  Fd socket_;
  std::jthread thread_;
};

// Sends `count` datagrams, one a period, from `first` on; gives how many the library took.
size_t speak(const TunnelSocket& socket, uint64_t first, size_t count) {
  std::array<uint8_t, kVoiceSize> datagram{};
  size_t taken = 0;
  Clock::time_point next = Clock::now();
  for (uint64_t number = first; number < first + count; ++number) {
    std::this_thread::sleep_until(next);
    next += kVoicePeriod;
    store(datagram.data(), Stamp{number, Clock::now().time_since_epoch().count()});
    if (socket.send_to(datagram, kVoicePort) == static_cast<int32_t>(kVoiceSize)) ++taken;
  }
  return taken;
}

// The 95th percentile of the delays of the datagrams numbered from `first` to before `last`.
Clock::duration p95(std::vector<std::pair<uint64_t, Clock::duration>> delays, uint64_t first,
                    uint64_t last) {
  std::erase_if(delays,
                [&](const auto& delay) { return delay.first < first || delay.first >= last; });
  if (delays.empty()) return Clock::duration::max();
  std::ranges::sort(delays, {}, [](const auto& delay) { return delay.second; });
  return delays[(delays.size() * 95) / 100].second;
}

// Datagrams that the kernel of this process's network has dropped for a full receive buffer. On
// the UDP channel the library hands each datagram to the kernel at once, and a gateway whose
// reader falls behind a sender as fast as this machine's loses some there, behind the library.
size_t receive_buffer_drops() {
  std::ifstream snmp("/proc/net/snmp");
  std::string names;
  for (std::string line; std::getline(snmp, line);) {
    if (!line.starts_with("Udp: ")) continue;
    if (names.empty()) {
      names = line;
      continue;
    }
    std::istringstream name_list(names);
    std::istringstream value_list(line);
    std::string name;
    std::string value;
    while (name_list >> name && value_list >> value) {
      if (name == "RcvbufErrors") return std::stoul(value);
    }
  }
  ADD_FAILURE() << "no count of receive buffer errors";
  return 0;
}

std::chrono::milliseconds as_ms(Clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration);
}

// A gateway that is slower than the uploads, so that the queue towards it is full: it reads for a
// while and then not for a while, until stopped.
class HalfDeafGateway {
 public:
  explicit HalfDeafGateway(Gateway& gateway)
      : thread_([&gateway](const std::stop_token& stop) {
          for (bool reading = false; !stop.stop_requested(); reading = !reading) {
            gateway.change_script(
                [reading](GatewayScript& script) { script.stop_reading = !reading; });
            std::this_thread::sleep_for(kTurn);
          }
          gateway.change_script([](GatewayScript& script) { script.stop_reading = false; });
        }) {}

 private:
  static constexpr auto kTurn = milliseconds(200);
  std::jthread thread_;
};

// A gateway that reads nothing of established connections for as long as this lives.
class DeafGateway {
 public:
  explicit DeafGateway(Gateway& gateway) : gateway_(gateway) {
    gateway_.change_script([](GatewayScript& script) { script.stop_reading = true; });
  }
  ~DeafGateway() {
    gateway_.change_script([](GatewayScript& script) { script.stop_reading = false; });
  }
  DeafGateway(const DeafGateway&) = delete;
  DeafGateway& operator=(const DeafGateway&) = delete;

 private:
  Gateway& gateway_;
};

class SharedWay : public TunnelTest {
 protected:
  // Every upload ended whole, and began and went on within the limits above.
  void expect_uploads_went_well(const std::list<Upload>& uploads,
                                Clock::duration stillness_limit = kStillnessLimit) const {
    ASSERT_TRUE(eventually([&] { return uploads_in.all_ended(uploads.size()); }));
    size_t stream = 0;
    for (const Upload& upload : uploads) {
      const auto seen = uploads_in.upload(stream);
      ASSERT_TRUE(seen) << "stream " << stream;
      EXPECT_TRUE(upload.ok) << "stream " << stream;
      EXPECT_TRUE(seen->whole) << "stream " << stream;
      EXPECT_EQ(seen->bytes, upload.sent.load()) << "stream " << stream;
      EXPECT_LE(seen->first_byte - upload.started, kFirstByteLimit)
          << "stream " << stream << ": first byte after "
          << as_ms(seen->first_byte - upload.started).count() << " ms";
      EXPECT_LE(seen->longest_stillness, stillness_limit)
          << "stream " << stream << ": still for " << as_ms(seen->longest_stillness).count()
          << " ms";
      ++stream;
    }
  }

  // Voice beside uploads that last as long: every datagram is taken, reaches the gateway and
  // arrives, and in TLS mode they are late by little more than alone.
  void speak_beside_uploads(bool judge_lateness) {
    const TunnelSocket voice(YRN_SOCK_DGRAM);
    const size_t at_gateway_before = gateway.journal().udp_datagrams_in;
    constexpr size_t kAlone = 100;
    ASSERT_EQ(speak(voice, 0, kAlone), kAlone);

    constexpr size_t kBeside = 750;  // 15 s
    std::atomic<bool> stop{false};
    std::list<Upload> uploads;
    std::jthread speaker([&] {
      EXPECT_EQ(speak(voice, kAlone, kBeside), kBeside);
      stop = true;
    });
    // The uploads begin once the voice has, and end with it.
    std::this_thread::sleep_for(milliseconds(200));
    for (size_t stream = 0; stream < kUploads; ++stream)
      uploads.emplace_back(stream, std::nullopt, stop);
    speaker.join();
    for (Upload& upload : uploads) upload.join();
    expect_uploads_went_well(uploads);

    const auto at_gateway = [&] { return gateway.journal().udp_datagrams_in - at_gateway_before; };
    EXPECT_TRUE(eventually([&] { return at_gateway() >= kAlone + kBeside; })) << at_gateway();
    EXPECT_EQ(at_gateway(), kAlone + kBeside);
    if (!kGatewayKeepsUp) return;
    EXPECT_TRUE(eventually([&] { return voice_in.delays().size() >= kAlone + kBeside; }))
        << voice_in.delays().size() << " arrived";
    const auto delays = voice_in.delays();
    EXPECT_EQ(delays.size(), kAlone + kBeside);
    const Clock::duration alone = p95(delays, 0, kAlone);
    const Clock::duration beside = p95(delays, kAlone, kAlone + kBeside);
    std::cout << "95th percentile of the delay: " << as_ms(alone).count() << " ms alone, "
              << as_ms(beside).count() << " ms beside the uploads\n";
    if (judge_lateness) {
      EXPECT_LE(beside, alone + kSparseLateness);
    }
  }

  // One socket that sends as fast as it can to 2,000 places in turn is one sender: beside it four
  // uploads go on, while the gateway reads only half the time, a voice call loses nothing, and
  // every datagram that a send took reaches the gateway.
  void spray_beside_uploads() {
    constexpr size_t kUploadsBeside = 4;
    constexpr uint16_t kPlaces = 2000;
    constexpr uint16_t kFirstPlace = 20000;
    constexpr size_t kSpoken = 500;  // 10 s
    // A second's stillness is what the eye sees as a stalled upload.
    constexpr Clock::duration kLimit = kGatewayKeepsUp ? std::chrono::seconds(1) : kStillnessLimit;
    const size_t at_gateway_before = gateway.journal().udp_datagrams_in;
    const size_t drops_before = receive_buffer_drops();

    FloodCount count;
    std::jthread sprayer([&](const std::stop_token& stop) {
      flood(
          1372, kFirstPlace, count, [&] { return !stop.stop_requested(); }, kPlaces);
    });
    ASSERT_TRUE(eventually([&] { return count.sent.load() > 2 * kPlaces; }));

    std::optional<HalfDeafGateway> slow_gateway(gateway);
    std::atomic<bool> stop{false};
    std::list<Upload> uploads;
    for (size_t stream = 0; stream < kUploadsBeside; ++stream)
      uploads.emplace_back(stream, std::nullopt, stop);
    const TunnelSocket voice(YRN_SOCK_DGRAM);
    const size_t spoken = speak(voice, 0, kSpoken);
    stop = true;
    for (Upload& upload : uploads) upload.join();
    sprayer.request_stop();
    sprayer.join();
    slow_gateway.reset();
    std::cout << "sprayed " << count.sent << " datagrams, " << count.refused << " refused;";
    for (size_t stream = 0; stream < kUploadsBeside; ++stream) {
      if (const auto seen = uploads_in.upload(stream)) {
        std::cout << " upload " << seen->bytes / 1024 << " KB, still at most "
                  << as_ms(seen->longest_stillness).count() << " ms;";
      }
    }
    const size_t dropped = receive_buffer_drops() - drops_before;
    std::cout << " voice " << spoken << " of " << kSpoken << " taken; " << dropped
              << " dropped at the gateway's full socket\n";

    EXPECT_EQ(spoken, kSpoken);
    expect_uploads_went_well(uploads, kLimit);
    EXPECT_EQ(count.other_result.load(), 0);
    const size_t taken = count.sent.load() + spoken - dropped;
    const auto at_gateway = [&] { return gateway.journal().udp_datagrams_in - at_gateway_before; };
    EXPECT_TRUE(eventually([&] { return at_gateway() >= taken; })) << at_gateway();
    EXPECT_EQ(at_gateway(), taken);
  }

  const EchoServer echo_server{gateway.network()};
  const UploadServer uploads_in{gateway.network()};
  const VoiceReceiver voice_in{gateway.network()};
};

TEST_F(SharedWay, SixteenUploadsHoldBackNeitherEachOtherNorNewcomers) {
  ASSERT_TRUE(log_in());
  constexpr size_t kUploadSize = 20 * kBlockSize;
  constexpr size_t kNewcomers = 5;
  const std::atomic<bool> never{false};
  std::optional<HalfDeafGateway> slow_gateway(gateway);
  std::list<Upload> uploads;
  for (size_t stream = 0; stream < kUploads; ++stream)
    uploads.emplace_back(stream, kUploadSize, never);

  // The newcomers come once every upload is under way.
  ASSERT_TRUE(eventually([&] {
    for (size_t stream = 0; stream < kUploads; ++stream) {
      if (!uploads_in.upload(stream)) return false;
    }
    return true;
  }));
  const Bytes request = pattern(100);
  for (size_t newcomer = 0; newcomer < kNewcomers; ++newcomer) {
    const Clock::time_point start = Clock::now();
    const Bytes answer = TunnelSocket::connected_to(kEchoPort).echo(request);
    const Clock::duration taken = Clock::now() - start;
    EXPECT_EQ(answer, request) << "newcomer " << newcomer;
    EXPECT_TRUE(taken <= kNewcomerLimit || !kGatewayKeepsUp)
        << "newcomer " << newcomer << " answered after " << as_ms(taken).count() << " ms";
    std::this_thread::sleep_for(milliseconds(100));
  }
  for (Upload& upload : uploads) upload.join();
  slow_gateway.reset();
  expect_uploads_went_well(uploads);
  for (const Upload& upload : uploads) EXPECT_EQ(upload.sent.load(), kUploadSize);
}

TEST_F(SharedWay, SparseDatagramsOverTlsPassSixteenUploads) {
  ASSERT_TRUE(log_in());
  speak_beside_uploads(true);
}

// A sender of datagrams as fast as it can, whose share of the queue is full before the streams
// begin: every new stream's first byte arrives in time, and every datagram taken reaches the
// gateway. A gateway that reads at full speed may drain the queue as fast as one sender fills it,
// so it stops reading until the sender is refused, and reads again as the streams begin.
TEST_F(SharedWay, NewStreamsBesideAFastDatagramSenderBeginInTime) {
  ASSERT_TRUE(log_in());
  constexpr size_t kFloodSize = 1372;
  const size_t at_gateway_before = gateway.journal().udp_datagrams_in;
  std::optional<DeafGateway> deaf_gateway(gateway);
  FloodCount count;
  std::jthread flooder([&](const std::stop_token& stop) {
    flood(kFloodSize, kVoicePort, count, [&] { return !stop.stop_requested(); });
  });
  ASSERT_TRUE(eventually([&] { return count.refused.load() > 0; })) << count.sent << " taken";

  const std::atomic<bool> never{false};
  std::list<Upload> uploads;
  for (size_t stream = 0; stream < kUploads; ++stream)
    uploads.emplace_back(stream, 4 * kBlockSize, never);
  deaf_gateway.reset();
  for (Upload& upload : uploads) upload.join();
  flooder.request_stop();
  flooder.join();
  expect_uploads_went_well(uploads);

  EXPECT_EQ(count.other_result.load(), 0);
  const auto at_gateway = [&] { return gateway.journal().udp_datagrams_in - at_gateway_before; };
  EXPECT_TRUE(eventually([&] { return at_gateway() >= count.sent.load(); })) << at_gateway();
  EXPECT_EQ(at_gateway(), count.sent.load());
}

TEST_F(SharedWay, DatagramsOnTheUdpChannelAreNotRefusedForWhatWaitsOnTls) {
  ASSERT_TRUE(log_in(YRN_TUNNEL_MODE_UDP));
  const size_t before = gateway.journal().udp_packets_in;
  speak_beside_uploads(false);
  EXPECT_GE(gateway.journal().udp_packets_in - before, 750U);
}

TEST_F(SharedWay, ASocketThatSendsToManyPlacesOverTlsIsOneSender) {
  ASSERT_TRUE(log_in());
  spray_beside_uploads();
}

TEST_F(SharedWay, ASocketThatSendsToManyPlacesOnTheUdpChannelIsOneSender) {
  ASSERT_TRUE(log_in(YRN_TUNNEL_MODE_UDP));
  spray_beside_uploads();
}

}  // namespace
}  // namespace yrn::test
