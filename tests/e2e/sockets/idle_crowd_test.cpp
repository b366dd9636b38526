// Downloads beside connections that stay idle, through a gateway 20 ms away: the idle ones hold
// nothing, so they cost the downloads nothing, and each download is offered the window that it
// would be offered alone. The window is what the servers' kernel saw offered; the rates are shown
// beside it, and the benchmark sets them against each other.

#include <gmock/gmock.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "support/client/socket_fixture.h"

namespace yrn {
namespace {

using namespace test;

constexpr uint16_t kDownloadPort = 7272;
constexpr uint16_t kIdlePort = 7273;
constexpr auto kDelay = std::chrono::milliseconds(20);
// The largest window without scaling: a receive buffer of 64 KB, whole.
constexpr uint32_t kWholeWindow = 65535;
// What a crowd that costs something would leave a window: the few segments of a narrowed one.
constexpr uint32_t kNarrowedWindow = 4 * 1360;

// A sanitizer's build makes the program's reads many times slower than the data arriving, so that
// a window may still hold what was not read when the server looks, and a reader's pace says more of
// the build than of the crowd. That build judges only that no window was narrowed to a few
// segments.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kReaderKeepsUp = false;
#else
constexpr bool kReaderKeepsUp = true;
#endif

// Each window opened whole, or, where the reader cannot keep up, wider than a narrowed one.
testing::Matcher<uint32_t> opened_whole() {
  if (kReaderKeepsUp) return testing::Eq(kWholeWindow);
  return testing::Gt(kNarrowedWindow);
}

double seconds_of(const std::function<void()>& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sends each connection `size` bytes, `piece` at a time with `pause` between pieces, and keeps the
// largest window that any of them was offered.
class DownloadServer {
 public:
  DownloadServer(const NetworkNamespace& network, size_t size)
      : listener_(network.run([] { return listen_tcp(kDownloadPort); })),
        data_(pattern(size)),
        thread_([this](const std::stop_token& stop) { serve(stop); }) {}

  ~DownloadServer() {
    thread_.request_stop();
    shutdown(listener_.get(), SHUT_RDWR);
  }

  // The largest window that each of the next `count` connections was offered, once they have all
  // been served; from then on the count starts again.
  std::vector<uint32_t> take_windows(size_t count) {
    EXPECT_TRUE(eventually([&] {
      const std::lock_guard lock(lock_);
      return windows_.size() >= count;
    }));
    const std::lock_guard lock(lock_);
    return std::exchange(windows_, {});
  }

 private:
  void serve(const std::stop_token& stop) {
    std::vector<std::jthread> senders;
    while (!stop.stop_requested()) {
      Fd connection = accept_tcp(listener_);
      if (!connection) break;
      senders.emplace_back([this, connection = std::move(connection)] { send_all(connection); });
    }
  }

  // Looks at the window every few milliseconds, whether or not the connection takes more.
  void send_all(const Fd& connection) {
    uint32_t largest = 0;
    for (size_t sent = 0; sent < data_.size();) {
      pollfd writable{connection.get(), POLLOUT, 0};
      poll(&writable, 1, 5);
      largest = std::max(largest, window_of(connection));
      if ((writable.revents & (POLLERR | POLLHUP)) != 0) break;
      if ((writable.revents & POLLOUT) == 0) continue;
      const ssize_t written = send(connection.get(), data_.data() + sent, data_.size() - sent,
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
      if (written <= 0 && errno != EAGAIN) break;
      if (written > 0) sent += static_cast<size_t>(written);
    }
    for (int n = 0; n < 100; ++n) {  // the last windows, while the end is under way
      largest = std::max(largest, window_of(connection));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::lock_guard lock(lock_);
    windows_.push_back(largest);
  }

  static uint32_t window_of(const Fd& connection) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(connection.get(), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
    return info.tcpi_snd_wnd;
  }

  const Fd listener_;
  const Bytes data_;
  mutable std::mutex lock_;
  std::vector<uint32_t> windows_;  // each connection's largest, under the lock
  std::jthread thread_;
};

// Connections through the tunnel that the far side accepts and keeps, and nothing more.
class IdleCrowd {
 public:
  IdleCrowd(const NetworkNamespace& network, size_t count)
      : listener_(network.run([] { return listen_tcp(kIdlePort); })) {
    for (size_t n = 0; n < count; ++n) {
      sockets_.push_back(TunnelSocket::connected_to(kIdlePort));
      accepted_.push_back(accept_tcp(listener_));
    }
  }

 private:
  const Fd listener_;
  std::vector<TunnelSocket> sockets_;
  std::vector<Fd> accepted_;
};

class IdleCrowdFarAway : public SocketTest {
 protected:
  void SetUp() override {
    SocketTest::SetUp();
    gateway.change_script([](GatewayScript& script) { script.delay = kDelay; });
  }
};

// The whole file, as fast as it comes.
void download(size_t size) {
  const auto socket = TunnelSocket::connected_to(kDownloadPort);
  EXPECT_EQ(socket.receive_up_to(size).size(), size);
}

TEST_F(IdleCrowdFarAway, ADownloadBesideTwoHundredIdleConnectionsIsOfferedTheWholeWindow) {
  constexpr size_t kSize = 2'000'000;
  DownloadServer downloads(gateway.network(), kSize);
  const double alone = seconds_of([&] { download(kSize); });
  const std::vector<uint32_t> windows_alone = downloads.take_windows(1);

  const IdleCrowd crowd(gateway.network(), 200);
  const double beside = seconds_of([&] { download(kSize); });
  std::cout << "one download: " << kSize / alone / 1e6 << " MB/s alone, " << kSize / beside / 1e6
            << " beside 200 idle connections, " << alone / beside << " of alone\n";
  EXPECT_THAT(windows_alone, testing::ElementsAre(opened_whole()));
  EXPECT_THAT(downloads.take_windows(1), testing::ElementsAre(opened_whole()));
}

TEST_F(IdleCrowdFarAway,
       ThirtyFilesInParallelBesideTwoHundredIdleConnectionsAreOfferedTheirWindows) {
  constexpr size_t kFiles = 30;
  constexpr size_t kSize = 200'000;
  DownloadServer downloads(gateway.network(), kSize);
  const auto page = [&] {
    std::vector<std::jthread> files;
    for (size_t n = 0; n < kFiles; ++n) files.emplace_back([&] { download(kSize); });
  };
  const double alone = seconds_of(page);
  const std::vector<uint32_t> windows_alone = downloads.take_windows(kFiles);

  const IdleCrowd crowd(gateway.network(), 200);
  const double beside = seconds_of(page);
  std::cout << kFiles << " files of " << kSize / 1000 << " KB: " << alone << " s alone, " << beside
            << " s beside 200 idle connections, " << beside / alone << " times alone\n";
  EXPECT_THAT(windows_alone, testing::Each(opened_whole()));
  EXPECT_THAT(downloads.take_windows(kFiles), testing::Each(opened_whole()))
      << "each file's window opened whole";
}

// A program that reads what has come every 200 ms: each read takes a window's worth, beside idle
// connections as alone.
TEST_F(IdleCrowdFarAway, AProgramThatReadsEveryFifthOfASecondBesideAHundredIdleOnesKeepsItsRate) {
  constexpr size_t kSize = 4'000'000;
  constexpr auto kPause = std::chrono::milliseconds(200);
  constexpr int kReads = 10;
  DownloadServer downloads(gateway.network(), kSize);
  const auto read_slowly = [&] {
    const auto socket = TunnelSocket::connected_to(kDownloadPort);
    size_t read = 0;
    std::vector<uint8_t> buffer(1 << 20);
    for (int n = 0; n < kReads; ++n) {
      std::this_thread::sleep_for(kPause);
      const int32_t got =
          yrn_recv(socket.fd(), buffer.data(), static_cast<int32_t>(buffer.size()), 0);
      if (got > 0) read += static_cast<size_t>(got);
    }
    return static_cast<double>(read);
  };
  const double alone = read_slowly();
  const IdleCrowd crowd(gateway.network(), 100);
  const double beside = read_slowly();
  std::cout << "reading every 200 ms: " << alone / kReads / 1000 << " KB a read alone, "
            << beside / kReads / 1000 << " beside 100 idle connections, " << beside / alone
            << " of alone\n";
  EXPECT_GT(beside, 0.0);
  if (kReaderKeepsUp) {
    EXPECT_GE(beside, 0.9 * alone);
  }
}

}  // namespace
}  // namespace yrn
