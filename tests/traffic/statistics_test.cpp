#include "traffic/statistics.h"

#include "os/kernel/timers.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"
#include "support/wire.h"
#include "traffic/counters.h"
#include "traffic/rtp_timing.h"
#include "traffic/sources.h"
#include "traffic/summary.h"
#include "traffic_fixture.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr uint16_t kSipPort = 5060;
constexpr uint16_t kRtpPort = 8000;

class Statistics : public test::TrafficTest {
 protected:
  Statistics() {
    Diagnose_InitStatistic();
    g_traffic_sources.sip_port.set([] { return kSipPort; });
  }

  static StatisticInfo result() {
    StatisticInfo info{};
    YRN_API_GetStatisticResult(&info);
    return info;
  }
  static void count_udp(Flow flow, int packets) {
    for (int i = 0; i < packets; ++i) Diagnose_API_CountUdpPacket(0, flow);
  }
  static test::Bytes rtp(uint16_t sequence, size_t size = 20) {
    test::Bytes payload(size);
    test::set_be(payload, 2, 2, sequence);
    return payload;
  }
  static test::Bytes packet(const test::Bytes& payload, uint16_t port = kRtpPort) {
    return test::udp_packet({1, port, 2, port}, payload);
  }
};

TEST_F(Statistics, CountOnlySuccessesAndOnlyWhileOn) {
  EXPECT_EQ(Diagnose_API_AddSocketBytes(100, Flow::kSent), 0);
  EXPECT_EQ(Diagnose_API_AddSocketBytes(-35, Flow::kSent), 1);
  EXPECT_EQ(Diagnose_API_CountDatagram(Flow::kReceived, -1), 1);
  EXPECT_EQ(YRN_API_SetStatisticSwitch(2), 1);
  EXPECT_EQ(YRN_API_SetStatisticSwitch(0), 0);
  EXPECT_EQ(Diagnose_API_AddSocketBytes(100, Flow::kSent), 1);
  Diagnose_ShowStatisticCallBack();
  YRN_API_GetStatisticResult(nullptr);

  const StatisticInfo info = result();
  EXPECT_EQ(info.bytes_sent, 100);
  EXPECT_GT(info.used_memory_kb, 0);
  EXPECT_EQ(info.free_memory_kb + info.used_memory_kb, 12 * 1024);
  EXPECT_THAT(test::take_log_messages(), ElementsAre("Statistic information struct is NULL!"));
}

TEST_F(Statistics, RatesFollowTheTimerAndRestartWithTheCounters) {
  ASSERT_EQ(YRN_API_SetStatisticSwitch(1), 0);
  // The timer's own callback may come at any moment, so the rate is sampled until one lands.
  EXPECT_TRUE(test::eventually([] {
    count_udp(Flow::kSent, 5);
    test::advance_clock(1s);
    return result().udp_send_rate == 5;
  }));
  EXPECT_EQ(result().udp_receive_rate, 0);

  ASSERT_EQ(YRN_API_SetStatisticSwitch(1), 0);
  ASSERT_EQ(YRN_API_SetStatisticSwitch(0), 0);
  Diagnose_CalcUdpRate();
  EXPECT_EQ(result().udp_packets_sent, 0);
  EXPECT_EQ(result().udp_send_rate, 0);
  EXPECT_THAT(test::take_log_messages(), ElementsAre("Timer was created!", "Timer was deleted!"));
}

TEST_F(Statistics, FailedSwitchOnKeepsTheCounters) {
  Diagnose_API_AddLoginTimes();
  ASSERT_EQ(VOS_EnvExit(), 0);
  EXPECT_EQ(YRN_API_SetStatisticSwitch(1), 1);
  EXPECT_EQ(result().logins, 1);
  EXPECT_THAT(test::take_log_messages(), ElementsAre("Failed to create timer!"));
}

TEST_F(Statistics, SummaryShowsEveryCounterInItsPlace) {
  TrafficCounters& c = g_counters;
  uint32_t next = 100;
  for (Counter* counter : {&c.poll_passes,
                           &c.selects,
                           &c.tls_read_errors,
                           &c.tls_write_errors,
                           &c.tls_bytes_read,
                           &c.tls_bytes_written,
                           &c.udp_receive_failures,
                           &c.udp_send_errors,
                           &c.udp_bytes_received,
                           &c.udp_bytes_sent,
                           &c.tcp_connect_attempts,
                           &c.tls_connect_calls,
                           &c.read_set_entries,
                           &c.write_set_entries,
                           &c.readable,
                           &c.writable,
                           &c.keep_alives_sent,
                           &c.udp_detect_responses,
                           &c.udp_detects_sent,
                           &c.vsock_drops,
                           &c.connections,
                           &c.tls_buffers_queued,
                           &c.udp_buffers_queued,
                           &c.receive_drops,
                           &c.send_drops,
                           &c.capture_drops,
                           &c.selects_timed_out,
                           &c.selects_failed,
                           &c.selects_ready}) {
    *counter += next++;
  }
  ++c.tls_buffers_dequeued;
  g_traffic_sources.login_state.set([] { return 2U; });
  Diagnose_API_AddSocketBytes(70, Flow::kReceived);
  Diagnose_API_CountDatagram(Flow::kSent, 0);
  Diagnose_API_AddReconnectTimes();
  count_udp(Flow::kSent, 2);
  count_udp(Flow::kReceived, 3);
  Diagnose_CalcUdpRate();

  Diagnose_ShowStatisticCallBack();
  count_udp(Flow::kReceived, 4);
  Diagnose_ShowStatisticCallBack();
  YRN_API_SetStatisticSwitch(1);
  Diagnose_ShowStatisticCallBack();

  const std::vector<std::string> lines = test::take_log_messages();
  ASSERT_EQ(lines.size(), 4);
  EXPECT_THAT(
      lines[0],
      testing::AllOf(
          testing::StartsWith("s(1, 2),r(0, 3)in 20s;vsock(70B, 0B, 0, 1), sock(3, 2, 3, 2), "
                              "times(0, 0, 1, 0), delay(0, 0)ms, m("),
          testing::HasSubstr(")KB, p:100, s:101, t(102, 103, 104B, 105B), "
                             "u(106, 107, 108B, 109B), c(110, 111, 0, 0), "
                             "e(112, 113)/(114, 115), k:116, d(117, 118), de(119), "
                             "s(connecting, 120, 0), SSL(120), UDP(122), r_d(123), "
                             "s_d(124), c_d(125), dur("),
          testing::EndsWith(" m), vs(126, 127, 128), sysFM(0 KB), ls(0, 0),bypass[0]")));
  EXPECT_THAT(lines[1], testing::StartsWith("s(0, 0),r(0, 4)"));
  EXPECT_THAT(lines[3], testing::StartsWith("s(0, 0),r(0, 0)"));
}

// The delay is modulo one second, so a stalled machine may spoil a sample: one good one is enough.
TEST_F(Statistics, OneRtpPacketIsFollowedEachWay) {
  EXPECT_TRUE(test::eventually([] {
    EXPECT_EQ(Diagnose_API_RecordInitRecvTimeOfPacket(), 0);
    EXPECT_EQ(Diagnose_API_RecordSeqOfRecvRtp(packet(rtp(7))), 0);
    EXPECT_EQ(Diagnose_API_ResumeInitStateForRecvRtp(), 1);
    EXPECT_EQ(Diagnose_API_RecordInitSendTimeOfRTP(rtp(9, 12), kRtpPort), 1);
    EXPECT_EQ(Diagnose_API_RecordInitSendTimeOfRTP(rtp(9), kSipPort), 1);
    EXPECT_EQ(Diagnose_API_RecordInitSendTimeOfRTP(rtp(9, 13), kRtpPort), 0);
    test::advance_clock(700ms);

    EXPECT_EQ(Diagnose_API_RecordEndTimeOfRecvRTP(rtp(6), kRtpPort), 1);
    EXPECT_EQ(Diagnose_API_RecordEndTimeOfRecvRTP(rtp(7), kRtpPort), 0);
    EXPECT_EQ(Diagnose_API_RecordEndSendTimeofRTP(), 1);
    EXPECT_EQ(Diagnose_API_CheckSeqOfSendRtp(packet(rtp(9, 11))), 1);
    EXPECT_EQ(Diagnose_API_CheckSeqOfSendRtp(packet(rtp(9))), 0);
    EXPECT_EQ(Diagnose_API_RecordEndSendTimeofRTP(), 0);
    const StatisticInfo info = result();
    return std::min(info.rtp_receive_delay_ms, info.rtp_send_delay_ms) >= 699 &&
           std::max(info.rtp_receive_delay_ms, info.rtp_send_delay_ms) <= 1000;
  }));
}

TEST_F(Statistics, RtpTimingNeverSticks) {
  for (const test::Bytes& other : {packet(rtp(1), kSipPort), packet(rtp(1, 11)), test::Bytes(5)}) {
    EXPECT_EQ(Diagnose_API_RecordInitRecvTimeOfPacket(), 0);
    EXPECT_EQ(Diagnose_API_RecordSeqOfRecvRtp(other), 1);
  }
  EXPECT_EQ(Diagnose_API_RecordInitRecvTimeOfPacket(), 0);
  EXPECT_EQ(Diagnose_API_RecordSeqOfRecvRtp(packet(rtp(1))), 0);
  for (int attempt = 1; attempt <= 200; ++attempt) {
    ASSERT_EQ(Diagnose_API_RecordInitRecvTimeOfPacket(), 1) << attempt;
    Diagnose_API_RecordEndTimeOfRecvRTP(rtp(1), kSipPort);
    Diagnose_API_RecordEndTimeOfRecvRTP(rtp(2), kRtpPort);
  }
  EXPECT_EQ(Diagnose_API_RecordInitRecvTimeOfPacket(), 0);
}

}  // namespace
}  // namespace yrn
