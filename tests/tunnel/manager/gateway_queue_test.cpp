// The queues towards the gateway are bounded: a datagram that finds its bound or its flow's share
// full is refused with ENOBUFS, TCP data wait in their send buffer until there is room, and the
// stack's own packets go on beside a sender that fills them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "datagram_flood.h"
#include "net/tcp/connection.h"
#include "os/memory/level.h"
#include "packet/low_memory.h"
#include "support/client/client.h"
#include "support/client/tunnel_socket.h"
#include "support/echo_server.h"
#include "support/pattern.h"
#include "support/process.h"
#include "support/repeater.h"
#include "support/wait.h"
#include "tunnel/link/connection.h"
#include "tunnel/link/link.h"

namespace yrn::test {
namespace {

// The datagram of a fast sender: the largest that one TCP segment of the tunnel carries.
constexpr size_t kDatagramSize = 1372;
// Where the datagrams go: a socket that is never read, so that the kernel drops them in silence.
constexpr uint16_t kSinkPort = 9;
// More than the host's socket buffers and the bound together can take.
constexpr size_t kMostDatagrams = 100'000;

class GatewayQueue : public TunnelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(log_in());
    sink_ = gateway.network().run([] { return bind_udp(kSinkPort); });
  }

  static size_t queued(QueueClaim claim) { return queued_bytes(ConnType::kTls, claim); }

  const EchoServer echo_server{gateway.network()};

 private:
  Fd sink_;
};

// Sends datagrams until one is refused, and gives how many went.
size_t fill_with_datagrams(const TunnelSocket& socket, int32_t& refusal) {
  const Bytes datagram = pattern(kDatagramSize);
  for (size_t sent = 0; sent < kMostDatagrams; ++sent) {
    const int32_t result = socket.send_to(datagram, kSinkPort);
    if (result != static_cast<int32_t>(kDatagramSize)) {
      refusal = result;
      return sent;
    }
  }
  refusal = 0;
  return kMostDatagrams;
}

// Streams that fill their send buffers while the gateway reads nothing.
constexpr size_t kStreams = 16;

TEST_F(GatewayQueue, AFullQueueRefusesDatagramsAndHoldsTcpDataUntilItDrains) {
  std::vector<TunnelSocket> streams;
  for (size_t i = 0; i < kStreams; ++i) {
    streams.push_back(TunnelSocket::connected_to(kEchoPort));
    ASSERT_EQ(streams.back().set_option(YRN_SO_RCVTIMEO, YRN_TimeVal{kPatience.count(), 0}), 0);
  }
  gateway.change_script([](GatewayScript& script) { script.stop_reading = true; });

  // Datagrams are refused at their bound, which leaves the pool well clear of the threshold.
  const TunnelSocket non_blocking(YRN_SOCK_DGRAM);
  ASSERT_EQ(non_blocking.set_non_blocking(), 0);
  int32_t refusal = 0;
  const size_t sent = fill_with_datagrams(non_blocking, refusal);
  EXPECT_EQ(refusal, YRN_ENOBUFS) << "after " << sent << " datagrams";
  const uint32_t datagram_bound = queue_bound(QueueClaim::kDatagram);
  EXPECT_GE(sent * kDatagramSize, datagram_bound);
  EXPECT_GE(queued(QueueClaim::kDatagram) + kDatagramSize, datagram_bound);
  EXPECT_LT(queued(QueueClaim::kDatagram), datagram_bound + kMaxRecordSize);
  EXPECT_GT(VOS_MemAvailable(), packet_memory_threshold());
  // Another socket goes on, for a flow within its share is held back by no other: the first now
  // waits to be back under its half, and the second is refused once the claim holds an eighth
  // more than its bound. A blocking socket is answered at once: a datagram has no send buffer in
  // which to wait.
  const TunnelSocket blocking(YRN_SOCK_DGRAM);
  EXPECT_EQ(non_blocking.send_to(pattern(kDatagramSize), kSinkPort), YRN_ENOBUFS);
  const size_t beside = fill_with_datagrams(blocking, refusal);
  EXPECT_EQ(refusal, YRN_ENOBUFS) << "after " << beside << " datagrams beside";
  const uint32_t reserved = datagram_bound + datagram_bound / 8;
  EXPECT_GE(queued(QueueClaim::kDatagram) + kDatagramSize, reserved);
  EXPECT_LT(queued(QueueClaim::kDatagram), reserved + kMaxRecordSize);
  EXPECT_EQ(non_blocking.send_to(pattern(kDatagramSize), kSinkPort), YRN_ENOBUFS);

  // TCP data go on up to their own bound, beside the datagrams, and streams within their shares
  // into its reserve, and then wait in the send buffers, all of which fill. They reach the queue
  // through the stack's task, after the sends; and the writer may still hand the kernel a chunk of
  // it. So the queue shows the bound at its highest.
  std::atomic<bool> filling{true};
  std::atomic<size_t> highest{0};
  std::jthread watch([&] {
    while (filling.load()) {
      highest.store(std::max(highest.load(), queued(QueueClaim::kStream)));
      std::this_thread::yield();
    }
  });
  std::vector<Bytes> written(kStreams);
  for (size_t i = 0; i < kStreams; ++i) {
    ASSERT_EQ(streams[i].set_non_blocking(), 0);
    const Bytes chunk = pattern(4096, static_cast<uint8_t>(i));
    for (size_t tries = 0; tries < 1000; ++tries) {
      const int32_t taken = yrn_send(streams[i].fd(), chunk.data(), chunk.size(), 0);
      if (taken <= 0) {
        EXPECT_EQ(taken, YRN_EWOULDBLOCK);
        break;
      }
      written[i].insert(written[i].end(), chunk.begin(), chunk.begin() + taken);
    }
  }
  const uint32_t stream_bound = queue_bound(QueueClaim::kStream);
  EXPECT_TRUE(eventually([&] { return highest.load() >= stream_bound - 2 * kTcpMss; }))
      << highest.load() << " bytes queued at most";
  filling = false;
  watch.join();
  EXPECT_LT(highest.load(), stream_bound + stream_bound / 8 + kMaxRecordSize);

  // Once the gateway reads again, every byte goes, without a probe or a time-out to start it.
  gateway.change_script([](GatewayScript& script) { script.stop_reading = false; });
  for (size_t i = 0; i < kStreams; ++i) {
    ASSERT_EQ(streams[i].set_non_blocking(0), 0);
    EXPECT_EQ(streams[i].receive_up_to(written[i].size()), written[i]) << "stream " << i;
  }
  EXPECT_EQ(non_blocking.send_to(pattern(kDatagramSize), kSinkPort), kDatagramSize);
}

// One thread sends datagrams as fast as it can for 10 s: the pool stays clear of the packet
// threshold, pings and TCP echoes through the tunnel are answered throughout, and every datagram
// reported sent reaches the gateway.
TEST_F(GatewayQueue, OneFastSenderTakesNeitherThePoolNorTheWayOfOthers) {
  constexpr auto kFlood = std::chrono::seconds(10);
  const uint32_t threshold = packet_memory_threshold();
  const size_t counted_before = gateway.journal().udp_datagrams_in;

  std::atomic<bool> flooding{true};
  std::atomic<uint32_t> lowest_free{UINT32_MAX};
  std::jthread sampler([&] {
    while (flooding) {
      lowest_free = std::min(lowest_free.load(), VOS_MemAvailable());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  Repeater pings([&] {
    return gateway.network().run([this] {
      return run_command("ping -c 1 -W 3 -q " + dotted(client.address())).status == 0;
    });
  });
  Repeater echoes([] {
    try {
      const Bytes data = pattern(1000);
      return TunnelSocket::connected_to(kEchoPort).echo(data) == data;
    } catch (const std::exception&) {
      return false;
    }
  });

  FloodCount count;
  const auto start = std::chrono::steady_clock::now();
  flood(kDatagramSize, kSinkPort, count,
        [&] { return std::chrono::steady_clock::now() - start < kFlood; });
  const size_t sent = count.sent;
  flooding = false;
  pings.stop();
  echoes.stop();

  std::cout << sent << " datagrams sent, " << count.refused << " refused; lowest free "
            << lowest_free.load() / 1024 << " KB, threshold " << threshold / 1024 << " KB\n";
  EXPECT_EQ(count.other_result, 0);
  EXPECT_GT(lowest_free.load(), threshold);
  EXPECT_GT(pings.tries.load(), 0U);
  EXPECT_EQ(pings.failures.load(), 0U) << "of " << pings.tries.load() << " pings";
  EXPECT_GT(echoes.tries.load(), 0U);
  EXPECT_EQ(echoes.failures.load(), 0U) << "of " << echoes.tries.load() << " echoes";
  const auto counted = [&] { return gateway.journal().udp_datagrams_in - counted_before; };
  EXPECT_TRUE(eventually([&] { return counted() >= sent; }));
  EXPECT_EQ(counted(), sent);
}

}  // namespace
}  // namespace yrn::test
