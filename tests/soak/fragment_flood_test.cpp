// Fragments that never make a datagram, in a flood from behind the gateway, while a stream to the
// kernel runs through the tunnel. Held fragments must neither take the pool from the stream nor
// keep out the datagrams that do complete. The flood comes in bursts, and a large datagram goes to
// the kernel's echo and back between two of them, when the table is at its fullest.

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "net/ip/header.h"
#include "net/ip/statistics.h"
#include "os/global_section.h"
#include "os/memory/level.h"
#include "support/client/socket_fixture.h"
#include "support/crafted.h"
#include "support/repeater.h"
#include "traffic/counters.h"

namespace yrn::test {
namespace {

constexpr size_t kTransferSize = 256 << 10;
constexpr uint16_t kIncompleteDatagrams = 1000;
constexpr uint16_t kPiecesOfEach = 5;
constexpr uint16_t kFirstPiecesOnly = 10'000;
// Small enough that the packets of a burst still waiting for IP input take little of the pool.
constexpr size_t kBurst = 250;
constexpr size_t kLargeDatagramSize = 9000;
constexpr uint32_t kFloodSource = ipv4(10, 77, 0, 66);
constexpr uint8_t kUdp = 17;
constexpr uint32_t kLeastFreePercent = 40;

IPSTAT_S ip_statistics() {
  const GlobalSection section;
  return g_stIpStat;
}

// Echoes one pattern after another, from before the flood until after it.
class Stream {
 public:
  explicit Stream(const TunnelSocket& socket)
      : thread_([&socket, this](const std::stop_token& stop) {
          for (uint64_t seed = 1; !stop.stop_requested() && !testing::Test::HasFailure(); ++seed) {
            const Bytes data = pattern(kTransferSize, seed);
            EXPECT_EQ(digest_of(socket.echo(data)), digest_of(data));
            ++echoes_;
          }
        }) {}

  uint32_t echoes() const { return echoes_; }
  void stop() {
    thread_.request_stop();
    thread_.join();
  }

 private:
  std::atomic<uint32_t> echoes_{0};
  std::jthread thread_;
};

class FragmentFlood : public TunnelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(log_in());
    datagrams_.emplace(YRN_SOCK_DGRAM);
    ASSERT_EQ(datagrams_->set_option(YRN_SO_RCVTIMEO, YRN_TimeVal{60, 0}), 0);
  }

  // 28 bytes on the wire, with gaps between the pieces of one datagram.
  Bytes tiny_piece(uint16_t id, uint16_t index) const {
    const auto word = static_cast<uint16_t>(2 * index | kIpMoreFragments);
    return ip_packet({kFloodSource, client.address(), kUdp, id, word}, Bytes(8));
  }

  // Waits for the stack to have taken it, so that the next burst meets a full table.
  void send_burst(const std::vector<Bytes>& burst) {
    const uint32_t before = ip_statistics().fragments_received;
    for (const Bytes& packet : burst) gateway.send_packet(packet);
    EXPECT_TRUE(
        eventually([&] { return ip_statistics().fragments_received - before >= burst.size(); }));
  }

  void expect_large_datagram_back() {
    const Bytes datagram = pattern(kLargeDatagramSize, ++large_datagrams_);
    EXPECT_EQ(datagrams_->send_to(datagram, kEchoPort), static_cast<int32_t>(datagram.size()));
    EXPECT_EQ(digest_of(datagrams_->receive_datagram()), digest_of(datagram));
  }

  // Every burst is followed by a large datagram.
  void flood(const std::vector<Bytes>& packets) {
    for (size_t from = 0; from < packets.size() && !HasFailure(); from += kBurst) {
      const auto to = std::min(from + kBurst, packets.size());
      send_burst({packets.begin() + static_cast<ptrdiff_t>(from),
                  packets.begin() + static_cast<ptrdiff_t>(to)});
      expect_large_datagram_back();
    }
  }

  EchoServer server{gateway.network()};
  std::optional<TunnelSocket> datagrams_;
  uint64_t large_datagrams_ = 0;
};

TEST_F(FragmentFlood, NeitherStallsAStreamNorKeepsOutWholeDatagrams) {
  std::vector<Bytes> pieces;
  for (uint16_t id = 0; id < kIncompleteDatagrams; ++id) {
    for (uint16_t index = 0; index < kPiecesOfEach; ++index)
      pieces.push_back(tiny_piece(id, index));
  }
  std::vector<Bytes> first_pieces;
  for (uint16_t i = 0; i < kFirstPiecesOnly; ++i) {
    first_pieces.push_back(tiny_piece(kIncompleteDatagrams + i, 0));
  }

  const TunnelSocket socket = TunnelSocket::connected_to(kEchoPort);
  const uint32_t send_drops = g_counters.send_drops.get();
  const uint32_t receive_drops = g_counters.receive_drops.get();
  Stream stream(socket);
  uint32_t lowest = 0;
  {
    const LowestFree free_memory;
    flood(pieces);
    flood(first_pieces);
    lowest = free_memory.get();
  }
  const uint32_t echoes_during_flood = stream.echoes();
  EXPECT_TRUE(eventually([&] { return stream.echoes() > echoes_during_flood || HasFailure(); }));
  stream.stop();

  EXPECT_GE(uint64_t{lowest} * 100, uint64_t{VOS_MemTotalSize()} * kLeastFreePercent);
  EXPECT_EQ(g_counters.send_drops.get(), send_drops);
  EXPECT_EQ(g_counters.receive_drops.get(), receive_drops);
  EXPECT_EQ(large_datagrams_, (pieces.size() + first_pieces.size()) / kBurst);
}

}  // namespace
}  // namespace yrn::test
