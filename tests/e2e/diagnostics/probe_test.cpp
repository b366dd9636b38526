// Ping and traceroute, answered by the kernel or by forged packets.

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <yrn/diagnostics.h>

#include <latch>
#include <mutex>
#include <regex>

#include "support/client/client.h"
#include "support/crafted.h"
#include "support/process.h"

namespace yrn::test {
namespace {

using testing::Each;

constexpr uint32_t kSilentHost = ipv4(10, 77, 0, 2);
constexpr uint8_t kIcmp = 1;
constexpr const char* kPingFailedText = "Ping failed!\n";

struct Transcript {
  std::mutex mutex;
  std::string text;
} transcript;

uint32_t record(const char* text) {
  const std::lock_guard lock(transcript.mutex);
  transcript.text += text;
  return 0;
}

// With every time as "T".
std::string reported() {
  const std::lock_guard lock(transcript.mutex);
  return std::regex_replace(transcript.text, std::regex("[0-9]+( ?ms)"), "T$1");
}

bool await_report(std::string_view text) {
  return eventually([&] { return reported().find(text) != std::string::npos; });
}

std::string reply_line(int size, uint32_t source, int sequence) {
  return std::to_string(size) + " bytes from " + dotted(source) +
         " icmp_seq = " + std::to_string(sequence) + ".time: T ms, the TTL is 64 .\n";
}

class Probes : public TunnelTest {
 protected:
  Probes() {
    gateway.change_script([](GatewayScript& script) { script.keep_traffic = true; });
  }

  // The packet of that number, from 0, among those that the client has sent.
  Bytes await_packet(size_t number) {
    EXPECT_TRUE(eventually([&] { return gateway.journal().packets.size() > number; }));
    return gateway.journal().packets.at(number);
  }

  void send_icmp(uint32_t source, uint8_t type, uint8_t code, View rest) {
    gateway.send_packet(
        ip_packet({source, client.address(), kIcmp}, icmp_message(type, code, rest)));
  }

  void answer_echo(const Bytes& request) {
    send_icmp(kSilentHost, 0, 0, View(request).subspan(Ipv4View::kHeaderSize + 4));
  }

  void send_error(uint32_t source, uint8_t type, uint8_t code, View quoted) {
    Bytes rest(4);
    put(rest, quoted);
    send_icmp(source, type, code, rest);
  }
};

TEST_F(Probes, RefusalsAreExplainedInsideTheCall) {
  const auto expect_report = [](uint32_t result, const std::string& text) {
    EXPECT_EQ(result, 1U);
    EXPECT_EQ(std::exchange(transcript.text, ""), text);
  };
  const uint32_t host = htonl(kPrivateHost);
  expect_report(YRN_API_Ping(host, 56, record), "Client is not online!\nPing failed!\n");
  expect_report(YRN_API_Traceroute(host, record), "Client is not online!\nTracert failed!\n");

  ASSERT_TRUE(log_in());
  for (const char* text : {"0.1.2.3", "10.0.0.0", "127.0.0.1", "223.255.255.255", "224.0.0.1"}) {
    SCOPED_TRACE(text);
    const uint32_t bad = inet_addr(text);
    expect_report(YRN_API_Ping(bad, 0, record), "IP address is invalid!\nPing failed!\n");
    expect_report(YRN_API_Traceroute(bad, record), "IP address is invalid!\nTracert failed!\n");
  }
  for (const uint32_t size : {19, 8101}) {
    expect_report(YRN_API_Ping(host, size, record),
                  "The packetsize is not in the limit of [20--8100].\nPing failed!\n");
  }
  expect_report(YRN_API_Ping(host, 56, nullptr), "");
  expect_report(YRN_API_Traceroute(host, nullptr), "");
}

TEST_F(Probes, TheSmallestAndTheLargestPingAreAnsweredInTurn) {
  ASSERT_TRUE(log_in());
  std::string expected;
  for (const int size : {YRN_PING_MIN_SIZE, YRN_PING_MAX_SIZE}) {
    ASSERT_EQ(YRN_API_Ping(htonl(kPrivateHost), size, record), 0U);
    for (int i = 0; i < 4; ++i) expected += reply_line(size, kPrivateHost, i);
    expected += "Ping complete!\n";
  }
  EXPECT_TRUE(eventually([&] { return reported().size() >= expected.size(); }));
  EXPECT_EQ(reported(), expected);

  const Bytes request = await_packet(0);
  ASSERT_EQ(request.size(), 48U);
  EXPECT_LT(get_be(request, 28, 4), 60'000U);
  EXPECT_THAT(Bytes(request.begin() + 32, request.end()), Each('E'));
}

TEST_F(Probes, ALateReplyIsNotTakenForTheNextRequests) {
  ASSERT_TRUE(log_in());
  ASSERT_EQ(YRN_API_Ping(htonl(kSilentHost), 56, record), 0U);
  ASSERT_TRUE(await_report("Request time out!\n"));
  answer_echo(await_packet(0));

  Bytes of_another_program = await_packet(1);
  of_another_program[25] ^= 1;
  of_another_program.resize(60);
  answer_echo(of_another_program);
  answer_echo(await_packet(1));
  ASSERT_TRUE(await_report("bytes from"));
  EXPECT_EQ(reported(), "Request time out!\n" + reply_line(56, kSilentHost, 1));
}

TEST_F(Probes, TracerouteShowsTheRouterAndThenTheHostBehindIt) {
  // The kernel would otherwise send about one error report a second.
  const std::string unlimited = "echo 0 > /proc/sys/net/ipv4/icmp_ratelimit; ";
  const NetworkNamespace far_side;
  gateway.network().run([&] {
    must_run(unlimited + "echo 1 > /proc/sys/net/ipv4/ip_forward; " +
             "ip link add near type veth peer far netns " + far_side.path() +
             " && ip address add 10.88.0.1/24 dev near && ip link set near up");
  });
  far_side.run([&] {
    must_run(unlimited + "ip address add 10.88.0.2/24 dev far && ip link set far up && " +
             "ip route add default via 10.88.0.1");
  });

  ASSERT_TRUE(log_in());
  ASSERT_EQ(YRN_API_Traceroute(inet_addr("10.88.0.2"), record), 0U);
  EXPECT_TRUE(await_report("Tracert"));
  EXPECT_EQ(reported(),
            "\n1    Tms    Tms    Tms    10.77.0.1\n"
            "\n2    Tms    Tms    Tms    10.88.0.2\n"
            "Tracert complete!\n");
}

TEST_F(Probes, TracerouteIgnoresReportsThatAreLateOrAboutOtherTraffic) {
  ASSERT_TRUE(log_in());
  // Holds the traceroute up after its first probe has timed out, until the late report is in.
  static std::latch late_report_arrived(1);
  const auto record_and_hold = [](const char* text) {
    record(text);
    if (text[0] == '*') late_report_arrived.wait();
    return 0U;
  };
  ASSERT_EQ(YRN_API_Traceroute(htonl(kSilentHost), record_and_hold), 0U);
  const uint32_t self = client.address();
  const Bytes first = await_packet(0);
  for (const Bytes& other : {udp_packet({self, 4000, kSilentHost, 53}, {}),
                             udp_packet({self, 4000, kPrivateHost, 33434}, {}),
                             tcp_packet(self, kSilentHost, {.destination_port = 33434})}) {
    send_error(kSilentHost, 3, 3, other);
  }
  ASSERT_TRUE(await_report("*"));
  send_error(kSilentHost, 3, 3, first);
  EXPECT_TRUE(client_has_caught_up());
  late_report_arrived.count_down();

  send_error(ipv4(10, 1, 1, 1), 11, 0, await_packet(2));
  EXPECT_TRUE(await_report("\n2"));
  EXPECT_EQ(reported(), "\n1    *    *    Tms    10.1.1.1\n\n2    ");
}

TEST_F(Probes, CleaningUpEndsAPingAndThoseQueuedWithoutAWord) {
  ASSERT_TRUE(log_in());
  ASSERT_EQ(YRN_API_Ping(htonl(kSilentHost), 56, record), 0U);
  await_packet(0);
  int queued = 0;
  while (queued < 1000 && YRN_API_Traceroute(htonl(kSilentHost), record) == 0) ++queued;
  EXPECT_EQ(queued, 128);
  EXPECT_EQ(YRN_API_Ping(htonl(kSilentHost), 56, record), 1U);

  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_EQ(YRN_API_Ping(htonl(kSilentHost), 56, record), 1U);
  EXPECT_EQ(reported(), "Ping failed!\n");
}

// The requests left are not sent, nor waited for.
TEST_F(Probes, TheTunnelsEndEndsAPingThatWaitsForAReply) {
  ASSERT_TRUE(log_in());
  ASSERT_EQ(YRN_API_Ping(htonl(kSilentHost), 56, record), 0U);
  await_packet(0);
  end_by_kick();
  EXPECT_TRUE(await_report(kPingFailedText));
  EXPECT_EQ(reported(), std::string("Request time out!\n") + kPingFailedText);
}

TEST_F(Probes, CleaningUpEndsATracerouteWithoutAWord) {
  ASSERT_TRUE(log_in());
  ASSERT_EQ(YRN_API_Traceroute(htonl(kSilentHost), record), 0U);
  await_packet(0);
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_EQ(reported(), "\n1    ");
}

}  // namespace
}  // namespace yrn::test
