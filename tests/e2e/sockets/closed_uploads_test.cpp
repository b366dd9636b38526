// Uploads that the application closes at once, to servers behind the gateway that read them only
// later: what yrn_send and yrn_close answered success for arrives whole, and the library resets
// none of them.

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <future>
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
