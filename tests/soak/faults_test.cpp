// Streams, datagrams and HTTP requests, all at once, through a gateway that misbehaves in every way
// it knows. The traffic goes through the exported calls; the test looks inside only to see that a
// fault has hurt, and to count the pool's blocks.
//
// The seed chooses the data and the order of the faults; --gtest_random_seed sets it.

#include <algorithm>
#include <list>
#include <random>

#include "net/tcp/statistics.h"
#include "net/tcp/tcp.h"
#include "os/global_section.h"
#include "os/memory/level.h"
#include "support/client/held_descriptors.h"
#include "support/client/http_handle.h"
#include "support/client/socket_fixture.h"
#include "support/web_server.h"
#include "traffic/counters.h"

namespace yrn::test {
namespace {

constexpr size_t kStreams = 4;
constexpr size_t kTransferSize = 256 << 10;
constexpr size_t kDatagramSize = 1200;
constexpr YRN_TimeVal kDatagramPatience{0, 100'000};
constexpr size_t kFloodDatagramSize = 8000;
constexpr int kFloodBurst = 16;
const WireFaults kBadWire{.drop = 0.02, .duplicate = 0.02, .reorder = 0.02};
constexpr uint32_t kLossesOnBadWire = 50;
constexpr const char* kHandshakeDone = "Handshake done";

struct Transfer {
  std::string name;
  std::function<void(uint64_t seed)> run;
};

// Repeats a transfer in a thread of its own. The constructor returns once the first has begun.
class Worker {
 public:
  Worker(const Transfer& transfer, uint64_t first_seed)
      : name_(transfer.name), thread_([this, &transfer, first_seed](const std::stop_token& stop) {
          SCOPED_TRACE(name_);
          uint64_t seed = first_seed;
          running_ = true;
          do {
            transfer.run(seed++);
          } while (!stop.stop_requested() && !testing::Test::HasFailure());
          stopped_ = true;
        }) {
    EXPECT_TRUE(eventually([this] { return running_.load(); }));
  }

  void stop_after_this_transfer() { thread_.request_stop(); }
  [[nodiscard]] testing::AssertionResult stops() const {
    if (eventually([this] { return stopped_.load(); })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << name_ << " hangs";
  }

 private:
  std::string name_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopped_{false};
  std::jthread thread_;
};

void echo_pattern(const TunnelSocket& socket, uint64_t seed) {
  const Bytes data = pattern(kTransferSize, seed);
  EXPECT_EQ(digest_of(socket.echo(data)), digest_of(data));
}

void echo_on_new_connection(uint64_t seed) {
  const TunnelSocket socket;
  ASSERT_EQ(socket.connect(kEchoPort), 0);
  echo_pattern(socket, seed);
}

// A datagram may be lost, late or doubled, but never changed. Each begins with its seed.
void echo_datagram(const TunnelSocket& socket, uint64_t seed) {
  const auto numbered = [](uint32_t number) {
    Bytes datagram;
    put_be(datagram, sizeof number, number);
    put(datagram, pattern(kDatagramSize, number));
    return datagram;
  };
  const Bytes sent = numbered(static_cast<uint32_t>(seed));
  const auto comes_back = [&] {
    socket.send_to(sent, kEchoPort);
    for (Bytes received; !(received = socket.receive_datagram()).empty();) {
      if (received == sent) return true;
      EXPECT_EQ(digest_of(received), digest_of(numbered(get_be(received, 0, sizeof(uint32_t)))));
    }
    return false;
  };
  EXPECT_TRUE(eventually([&] { return comes_back() || testing::Test::HasFailure(); }));
}

// A name that is asked for during an outage may well go unanswered, so the look-up comes first.
std::shared_ptr<HttpHandle> connected_handle() {
  auto handle = std::make_shared<HttpHandle>(HTTP_HANDLE_CONFIG_S{kPrivateHostName, kHttpPort});
  EXPECT_EQ(handle->send("HEAD", "/file").result, YRN_HTTP_OK);
  return handle;
}

void expect_body(const HttpReply& reply, const Bytes& expected) {
  ASSERT_EQ(reply.result, YRN_HTTP_OK);
  EXPECT_EQ(digest_of(to_bytes(reply.body.value_or(""))), digest_of(expected));
}

void post_pattern(const HttpHandle& handle, uint64_t seed) {
  const Bytes body = pattern(kTransferSize, seed);
  ASSERT_EQ(handle.set_line("POST", "/echo"), YRN_HTTP_OK);
  ASSERT_EQ(handle.set_body(to_text(body)), YRN_HTTP_OK);
  ASSERT_EQ(yrn_http_reqasynsend(handle, keep_reply), YRN_HTTP_OK);
  expect_body(next_reply(handle), body);
}

// The kernel must not back off for longer than the test waits. With F-RTO it spends a time-out,
// each twice as long as the last, on every further segment that a window has lost; and a host's
// own congestion control may not slow down for losses at all.
void recover_plainly() {
  write_file("/proc/sys/net/ipv4/tcp_frto", "0");
  write_file("/proc/sys/net/ipv4/tcp_congestion_control", "reno");
}

uint32_t retransmissions() {
  const GlobalSection section;
  return g_stTcpStat.ulSndRexmitPack;
}

struct Setting {
  const char* name;
  std::optional<int32_t> memory;
  uint16_t mode;
};

class Soak : public TunnelTest, public testing::WithParamInterface<Setting> {
 protected:
  struct Fault {
    const char* name;
    void (Soak::*inflict)();
  };

  Soak() : TunnelTest(GetParam().memory) {
    gateway.network().run(recover_plainly);
    gateway.change_script([](GatewayScript& script) { script.tcp_over_udp = true; });
    web_.put("file", to_text(file_));
  }

  void suffer_every_fault() {
    std::array faults{Fault{"reset", &Soak::reset_the_connection},
                      Fault{"clean close", &Soak::close_the_connection},
                      Fault{"new data key", &Soak::change_data_key},
                      Fault{"new TLS keys", &Soak::renegotiate},
                      Fault{"bad wire", &Soak::spoil_packets},
                      Fault{"deaf", &Soak::stop_reading},
                      Fault{"deaf, then reset", &Soak::stop_reading_and_reset}};
    std::ranges::shuffle(faults, random_);

    const EchoServer server(gateway.network());
    const std::vector<Transfer> transfers = open_transfers();
    for (const Fault& fault : faults) {
      if (!HasFailure()) strike_during(transfers, fault);
    }
  }

  const int run_seed = testing::UnitTest::GetInstance()->random_seed();

 private:
  std::vector<Transfer> open_transfers() const {
    std::vector<Transfer> transfers{{"new connections", echo_on_new_connection}};
    for (size_t i = 0; i < kStreams; ++i) {
      const auto socket = std::make_shared<TunnelSocket>(TunnelSocket::connected_to(kEchoPort));
      EXPECT_EQ(socket->set_non_blocking(i % 2), 0);
      transfers.push_back(
          {"stream " + std::to_string(i), [=](uint64_t seed) { echo_pattern(*socket, seed); }});
    }

    const auto socket = std::make_shared<TunnelSocket>(YRN_SOCK_DGRAM);
    EXPECT_EQ(socket->set_option(YRN_SO_RCVTIMEO, kDatagramPatience), 0);
    transfers.push_back({"datagrams", [=](uint64_t seed) { echo_datagram(*socket, seed); }});

    transfers.push_back({"GET", [this, handle = connected_handle()](uint64_t) {
                           expect_body(handle->send("GET", "/file"), file_);
                         }});
    transfers.push_back(
        {"POST", [handle = connected_handle()](uint64_t seed) { post_pattern(*handle, seed); }});
    return transfers;
  }

  // Every transfer is under way from before the fault until after it.
  void strike_during(const std::vector<Transfer>& transfers, const Fault& fault) {
    SCOPED_TRACE(fault.name);
    std::list<Worker> workers;
    for (const Transfer& transfer : transfers) workers.emplace_back(transfer, random_());
    await_traffic();
    (this->*fault.inflict)();
    std::ranges::for_each(workers, &Worker::stop_after_this_transfer);
    for (const Worker& worker : workers) {
      EXPECT_TRUE(worker.stops());
      if (HasFailure()) YRN_API_DestroyTunnel();  // frees those that are stuck
    }
  }

  void await_traffic() {
    const uint32_t before = client.statistics().bytes_received;
    EXPECT_TRUE(eventually([&] {
      return client.statistics().bytes_received - before >= kTransferSize || HasFailure();
    }));
  }

  void reset_the_connection() {
    gateway.reset_connections();
    EXPECT_TRUE(client.resumes());
  }

  void close_the_connection() {
    gateway.close_connections_cleanly();
    EXPECT_TRUE(client.resumes());
  }

  void change_data_key() {
    const size_t answers = gateway.count(Msg::kNewKeyResponse);
    gateway.change_key();
    ASSERT_TRUE(gateway.await(Msg::kNewKeyResponse, answers + 1));
    EXPECT_EQ(gateway.journal().of_type(Msg::kNewKeyResponse).back().number(Tag::kResult), 0U);
    await_traffic();
  }

  void renegotiate() {
    const size_t handshakes = client.count_in_log(kHandshakeDone);
    gateway.renegotiate();
    EXPECT_TRUE(client.await_log(kHandshakeDone, handshakes + 1));
    await_traffic();
  }

  void spoil_packets() {
    const uint32_t before = retransmissions();
    gateway.change_script([](GatewayScript& script) { script.faults = kBadWire; });
    EXPECT_TRUE(eventually([&] { return retransmissions() >= before + kLossesOnBadWire; }));
    gateway.change_script([](GatewayScript& script) { script.faults = {}; });
  }

  // Streams stop at their windows, so it takes datagrams to fill the pool behind a deaf gateway.
  void fill_the_pool_while_deaf() {
    const TunnelSocket socket(YRN_SOCK_DGRAM);
    const Bytes datagram(kFloodDatagramSize);
    const uint32_t drops = g_counters.send_drops.get();
    gateway.change_script([](GatewayScript& script) { script.stop_reading = true; });
    EXPECT_TRUE(eventually([&] {
      for (int i = 0; i < kFloodBurst; ++i) socket.send_to(datagram, kClosedPort);
      return g_counters.send_drops.get() > drops;
    }));
  }

  void read_again() {
    gateway.change_script([](GatewayScript& script) { script.stop_reading = false; });
  }

  void stop_reading() {
    fill_the_pool_while_deaf();
    read_again();
  }

  void stop_reading_and_reset() {
    fill_the_pool_while_deaf();
    gateway.reset_connections();
    read_again();
    EXPECT_TRUE(client.resumes());
  }

  const WebServer web_{gateway.network()};
  const Bytes file_ = pattern(kTransferSize, run_seed);
  std::mt19937 random_{static_cast<uint32_t>(run_seed)};
};

TEST_P(Soak, NoByteIsWrongNothingHangsAndNothingLeaks) {
  SCOPED_TRACE("seed " + std::to_string(run_seed));
  ASSERT_TRUE(log_in(GetParam().mode));
  ASSERT_TRUE(client_has_caught_up());
  const size_t threads = count_threads();
  const HeldDescriptors descriptors;
  const uint32_t blocks = pool_blocks_in_use();

  suffer_every_fault();
  yrn_http_cleanup();
  if (HasFailure()) return;

  EXPECT_TRUE(eventually([&] { return count_threads() <= threads; }))
      << count_threads() << " threads from " << threads;
  EXPECT_TRUE(eventually([&] { return held_descriptors().size() <= descriptors.at_start(); }))
      << held_descriptors().size() << " descriptors from " << descriptors.at_start();
  // TCP's clock is hurried, since closed connections wait out a minute.
  EXPECT_TRUE(eventually([&] {
    TCP_SlowTimo();
    return pool_blocks_in_use() <= blocks;
  })) << pool_blocks_in_use()
      << " blocks from " << blocks;
  EXPECT_EQ(client.take_reports().size(), 0U);
  EXPECT_EQ(gateway.journal().malformed, 0U);
  EXPECT_EQ(gateway.count(Msg::kRegister), 1U);
}

INSTANTIATE_TEST_SUITE_P(, Soak,
                         testing::Values(Setting{"DefaultPoolTls", {}, YRN_TUNNEL_MODE_TLS},
                                         Setting{"SmallestPoolTls", 3, YRN_TUNNEL_MODE_TLS},
                                         Setting{"SmallestPoolUdp", 3, YRN_TUNNEL_MODE_UDP}),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace yrn::test
