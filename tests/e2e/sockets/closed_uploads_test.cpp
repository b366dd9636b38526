// Uploads that the application closes at once, to servers behind the gateway that read them only
// later: what yrn_send and yrn_close answered success for arrives whole, and the library resets
// none of them.

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "support/client/socket_fixture.h"
#include "support/closed_uploads.h"
#include "support/wire.h"

namespace yrn {
namespace {

using namespace test;

constexpr uint16_t kUploadPort = 9011;
constexpr uint16_t kSilentPort = 9012;
// What a stream may always hold unsent, however much the others hold.
constexpr int32_t kLeanSendBytes = 4096;

// Each server gives up reading once it has heard nothing for this long: more than a silence and
// the back-off after it.
constexpr timeval kReadingPatience{90, 0};

class UploadsClosedAtOnce : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    if (HasFatalFailure()) return;
    // Counts the resets that the library sends, and loses every packet of the silent port.
    gateway.change_script([resets = resets_, silent = silent_](GatewayScript& script) {
      script.faults.lost = [resets, silent](View packet) {
        const Ipv4View ip{packet};
        if (ip.protocol() != Ipv4View::kTcp) return false;
        if (ip.source() == kFirstClientAddress && (ip.tcp_flags() & kTcpRst) != 0) ++*resets;
        return silent->load() &&
               (ip.source_port() == kSilentPort || ip.destination_port() == kSilentPort);
      };
    });
  }

  Fd listen(uint16_t port) const {
    return gateway.network().run([port] { return listen_tcp(port); });
  }

  // A connection whose upload the library has taken whole, and the server's end of it.
  struct Upload {
    TunnelSocket socket;
    Fd server;
  };
  static Upload upload(const Fd& listener, uint16_t port, View data, int32_t send_buffer) {
    Upload upload;
    if (send_buffer != 0) {
      EXPECT_EQ(upload.socket.set_option(YRN_SO_SNDBUF, send_buffer), 0);
    }
    EXPECT_EQ(upload.socket.connect(port), 0);
    upload.server = accept_tcp(listener);
    setsockopt(upload.server.get(), SOL_SOCKET, SO_RCVTIMEO, &kReadingPatience,
               sizeof kReadingPatience);
    // A blocking send returns as soon as the buffer holds it all.
    EXPECT_TRUE(upload.socket.send_all(data));
    return upload;
  }
  static void close(Upload& upload) { EXPECT_EQ(yrn_close(upload.socket.release()), 0); }

  static std::future<Bytes> read_all(const Fd& server) {
    return std::async(std::launch::async, [&server] { return receive_up_to(server); });
  }

  static constexpr uint8_t kTcpRst = 0x04;
  std::shared_ptr<std::atomic<int>> resets_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> silent_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(UploadsClosedAtOnce, ArriveWholeAtServersThatPauseThreeSecondsAndThenRead) {
  const Fd listener = listen(kUploadPort);
  for (const ClosedUploads& uploads : kClosedUploads) {
    SCOPED_TRACE(uploads.name);
    const Bytes data = pattern(uploads.bytes, uploads.count);
    std::vector<Upload> made;
    for (size_t n = 0; n < uploads.count; ++n) {
      close(made.emplace_back(
          upload(listener, kUploadPort, data, static_cast<int32_t>(uploads.send_buffer))));
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::vector<std::future<Bytes>> received;
    for (const Upload& each : made) received.push_back(read_all(each.server));
    for (std::future<Bytes>& each : received) EXPECT_EQ(digest_of(each.get()), digest_of(data));
  }
  EXPECT_EQ(resets_->load(), 0);
}

// More uploads than the library keeps room for, unsent, in its memory: 40 of 200 KB with buffers of
// 256 KB, sent blocking, beside 80 with the usual buffers written without blocking, every one
// closed at once, to servers that each pause 10 s after their accept and then read. Their kernels
// take only a few kilobytes meanwhile, so what the uploads took waits in the library. A
// non-blocking send that the room cannot take answers YRN_EWOULDBLOCK though its own buffer has
// room, a blocking one waits until the servers' reading makes room, and every byte that a send took
// arrives.
TEST_F(UploadsClosedAtOnce, BeyondTheRoomForUnsentDataWaitAtTheSendAndEveryByteTakenArrives) {
  constexpr size_t kBlocking = 40;
  constexpr size_t kNonBlocking = 80;
  constexpr size_t kUpload = 200 * 1024;
  constexpr int32_t kLargeBuffer = 256 * 1024;
  constexpr int32_t kUsualBuffer = 64 * 1024;
  constexpr uint16_t kNonBlockingPort = kUploadPort + 10;
  constexpr auto kPause = std::chrono::seconds(10);
  const auto listen_small = [this](uint16_t port) {
    Fd listener = listen(port);
    const int small = 4096;
    setsockopt(listener.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    return listener;
  };
  const Fd blocking_listener = listen_small(kUploadPort);
  const Fd non_blocking_listener = listen_small(kNonBlockingPort);
  using Clock = std::chrono::steady_clock;
  std::atomic<Clock::time_point> first_read{Clock::time_point::max()};

  // The server's end, which reads from its pause on.
  struct Served {
    TunnelSocket socket;
    std::future<Bytes> received;
  };
  const auto connect_served = [&](const Fd& listener, uint16_t port, int32_t send_buffer) {
    Served served;
    if (send_buffer != 0) {
      EXPECT_EQ(served.socket.set_option(YRN_SO_SNDBUF, send_buffer), 0);
    }
    EXPECT_EQ(served.socket.connect(port), 0);
    Fd end = accept_tcp(listener);
    setsockopt(end.get(), SOL_SOCKET, SO_RCVTIMEO, &kReadingPatience, sizeof kReadingPatience);
    served.received = std::async(
        std::launch::async, [&first_read, end = std::move(end), until = Clock::now() + kPause] {
          std::this_thread::sleep_until(until);
          Clock::time_point none = Clock::time_point::max();
          first_read.compare_exchange_strong(none, Clock::now());
          return receive_up_to(end);
        });
    return served;
  };

  const Bytes data = pattern(kUpload);
  struct Blocking {
    std::vector<std::future<Bytes>> received;
    std::vector<Clock::time_point> returned;
    size_t whole = 0;
  };
  auto blocking = std::async(std::launch::async, [&] {
    Blocking uploads;
    for (size_t n = 0; n < kBlocking; ++n) {
      Served served = connect_served(blocking_listener, kUploadPort, kLargeBuffer);
      uploads.whole += served.socket.send_all(data) ? 1 : 0;
      uploads.returned.push_back(Clock::now());
      EXPECT_EQ(yrn_close(served.socket.release()), 0);
      uploads.received.push_back(std::move(served.received));
    }
    return uploads;
  });

  struct NonBlocking {
    std::vector<std::future<Bytes>> received;
    std::vector<size_t> taken;
    size_t refused_with_room = 0;  // answered YRN_EWOULDBLOCK with their own buffer not yet full
  };
  NonBlocking written;
  for (size_t n = 0; n < kNonBlocking; ++n) {
    Served served = connect_served(non_blocking_listener, kNonBlockingPort, 0);
    ASSERT_EQ(served.socket.set_non_blocking(), 0);
    size_t taken = 0;
    int32_t answer = 0;
    while (taken < data.size() && answer >= 0) {
      answer = yrn_send(served.socket.fd(), data.data() + taken,
                        static_cast<int32_t>(data.size() - taken), 0);
      if (answer > 0) taken += static_cast<size_t>(answer);
    }
    EXPECT_EQ(answer, YRN_EWOULDBLOCK);
    if (taken < static_cast<size_t>(kUsualBuffer)) ++written.refused_with_room;
    written.taken.push_back(taken);
    EXPECT_EQ(yrn_close(served.socket.release()), 0);
    written.received.push_back(std::move(served.received));
  }

  Blocking sent = blocking.get();
  EXPECT_EQ(sent.whole, kBlocking) << "every blocking send returned what it was given, in the end";
  const size_t waited = static_cast<size_t>(std::ranges::count_if(
      sent.returned, [&](Clock::time_point at) { return at > first_read.load(); }));
  EXPECT_GT(waited, 0U) << "some blocking sends waited for the servers to make room";
  EXPECT_GT(written.refused_with_room, 0U) << "some non-blocking sends found no room in the pool";
  for (size_t n = 0; n < kBlocking; ++n) {
    EXPECT_EQ(digest_of(sent.received[n].get()), digest_of(data)) << "blocking upload " << n;
  }
  for (size_t n = 0; n < kNonBlocking; ++n) {
    const Bytes got = written.received[n].get();
    EXPECT_EQ(got.size(), written.taken[n]) << "non-blocking upload " << n;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin())) << "non-blocking upload " << n;
  }
  EXPECT_EQ(resets_->load(), 0);
  std::cout << waited << " of " << kBlocking << " blocking uploads waited for room; "
            << written.refused_with_room << " of " << kNonBlocking
            << " non-blocking ones were refused before their buffer was full\n";
}

// A blocking send that waits for room in the pool, not in its own buffer, still ends as any wait
// does: at the socket's send time-out, and when the tunnel ends.
TEST_F(UploadsClosedAtOnce, ASendThatWaitsForRoomInThePoolEndsAtItsTimeOutOrTheTunnelsEnd) {
  constexpr int32_t kLargeBuffer = 256 * 1024;
  constexpr size_t kHolders = 24;  // more than the room takes
  const Bytes data = pattern(kLargeBuffer);
  // Held uploads on a path gone silent, so that nothing they take is acknowledged, until one finds
  // the room taken; and a sender beside them that then holds only the little it may always hold.
  const Fd listener = listen(kSilentPort);
  std::vector<Upload> holding(kHolders + 1);
  for (Upload& upload : holding) {
    ASSERT_EQ(upload.socket.set_option(YRN_SO_SNDBUF, kLargeBuffer), 0);
    ASSERT_EQ(upload.socket.connect(kSilentPort), 0);
    upload.server = accept_tcp(listener);
  }
  silent_->store(true);
  int32_t taken = kLargeBuffer;
  for (size_t n = 0; n < kHolders && taken == kLargeBuffer; ++n) {
    taken = yrn_send(holding[n].socket.fd(), data.data(), kLargeBuffer, YRN_MSG_DONTWAIT);
  }
  ASSERT_LT(taken, kLargeBuffer) << "the room was taken";
  const TunnelSocket& waiting = holding.back().socket;
  EXPECT_EQ(yrn_send(waiting.fd(), data.data(), kLargeBuffer, YRN_MSG_DONTWAIT), kLeanSendBytes);
  ASSERT_EQ(waiting.set_option(YRN_SO_SNDTIMEO, YRN_TimeVal{1, 0}), 0);
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(yrn_send(waiting.fd(), data.data(), kLargeBuffer, 0), YRN_ETIMEDOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));

  ASSERT_EQ(waiting.set_option(YRN_SO_SNDTIMEO, YRN_TimeVal{YRN_NO_LIMIT, 0}), 0);
  BlockedCall send([&] { return yrn_send(waiting.fd(), data.data(), kLargeBuffer, 0); });
  end_by_kick();
  EXPECT_EQ(send.result(), YRN_EOPNOTSUPP);
}

// In real time, since the library's clock cannot be moved from outside: both waits at once, so the
// test takes about a minute.
TEST_F(UploadsClosedAtOnce, OutwaitAServerThatReadsNothingForAMinuteAndAPathSilentFor40Seconds) {
  constexpr size_t kUpload = 200 * 1024;
  constexpr int32_t kSendBuffer = 256 * 1024;
  const Bytes data = pattern(kUpload);
  const Fd unread_listener = listen(kUploadPort);
  const Fd silent_listener = listen(kSilentPort);
  Upload unread = upload(unread_listener, kUploadPort, data, kSendBuffer);
  Upload held = upload(silent_listener, kSilentPort, data, kSendBuffer);
  Upload closed = upload(silent_listener, kSilentPort, data, kSendBuffer);
  const auto began = std::chrono::steady_clock::now();
  close(unread);
  silent_->store(true);
  close(closed);
  std::future<Bytes> held_received = read_all(held.server);
  std::future<Bytes> closed_received = read_all(closed.server);
  std::this_thread::sleep_until(began + std::chrono::seconds(40));
  silent_->store(false);
  std::this_thread::sleep_until(began + std::chrono::seconds(60));
  EXPECT_EQ(digest_of(receive_up_to(unread.server)), digest_of(data)) << "after a shut window";
  EXPECT_EQ(digest_of(closed_received.get()), digest_of(data)) << "closed, after a silence";
  EXPECT_EQ(digest_of(held_received.get()), digest_of(data)) << "held, after a silence";
  EXPECT_EQ(resets_->load(), 0);
}

}  // namespace
}  // namespace yrn
