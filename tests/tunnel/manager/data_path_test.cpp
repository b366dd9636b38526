// Which road a packet takes, and the timers that change it.

#include <gmock/gmock.h>

#include "manager_fixture.h"
#include "os/global_section.h"
#include "support/rtp.h"
#include "traffic/counters.h"
#include "tunnel/manager/ports.h"
#include "tunnel/manager/register_info.h"

namespace yrn::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

class DataPath : public ManagerTest {
 protected:
  enum Road { kTls, kUdp, kCompressed };

  Road road_of(const Bytes& packet) {
    const GatewayJournal before = gateway.journal();
    EXPECT_EQ(CMTM_API_ProcPacketFromVsock(packet), 0U);
    EXPECT_TRUE(
        eventually([&] { return gateway.journal().packets.size() > before.packets.size(); }));
    const GatewayJournal after = gateway.journal();
    if (after.compressed_in > before.compressed_in) return kCompressed;
    EXPECT_EQ(after.packets.at(before.packets.size()), packet);
    return after.udp_packets_in > before.udp_packets_in ? kUdp : kTls;
  }

  // To an address that nobody has, so that nothing comes back.
  static Bytes packet(size_t length) { return packet_to(kNobody, pattern(length - 28)); }
  static Bytes with(Bytes bytes, size_t offset, size_t width, uint32_t value) {
    set_be(bytes, offset, width, value);
    set_be(bytes, 10, 2, 0);
    set_be(bytes, 10, 2, checksum(View(bytes).first(Ipv4View::kHeaderSize)));
    return bytes;
  }

  static constexpr uint32_t kNobody = ipv4(10, 77, 0, 2);
};

TEST_F(DataPath, OnlyWholeDatagramsThatFitTakeTheUdpChannel) {
  EXPECT_EQ(CMTM_API_ProcPacketFromVsock(packet(100)), 1U);
  ASSERT_TRUE(log_in(YRN_TUNNEL_MODE_UDP));

  EXPECT_EQ(road_of(packet(28)), kUdp);
  EXPECT_EQ(road_of(packet(1440)), kUdp);
  EXPECT_EQ(road_of(packet(1441)), kTls);
  for (const uint32_t fragment_word : {0x4000, 0x2000, 0x0001, 0x0200}) {
    EXPECT_EQ(road_of(with(packet(100), 6, 2, fragment_word)), kTls) << fragment_word;
  }
  EXPECT_EQ(road_of(with(packet(100), 9, 1, Ipv4View::kTcp)), kTls);
  EXPECT_EQ(road_of(with(packet(100), 9, 1, 1)), kTls);
}

TEST_F(DataPath, ATcpPacketTooLongForTheWorkBufferIsRefused) {
  gateway.change_script([](GatewayScript& script) { script.tcp_over_udp = true; });
  ASSERT_TRUE(log_in(YRN_TUNNEL_MODE_UDP));
  EXPECT_EQ(road_of(with(packet(2038), 9, 1, Ipv4View::kTcp)), kUdp);
  for (const size_t length : {2039, 2048, 2049}) {
    EXPECT_EQ(CMTM_API_ProcPacketFromVsock(with(packet(length), 9, 1, Ipv4View::kTcp)), 1U);
  }
}

TEST_F(DataPath, AnotherSourceIsDroppedAndSourceZeroEndsTheTunnelWithoutBlocking) {
  ASSERT_TRUE(log_in());
  EXPECT_EQ(CMTM_API_ProcPacketFromVsock(with(packet(100), 12, 4, kLastClientAddress)), 0U);
  EXPECT_EQ(road_of(packet(100)), kTls);
  EXPECT_EQ(gateway.journal().malformed, 0U);
  {
    const GlobalSection section;
    EXPECT_EQ(CMTM_API_ProcPacketFromVsock(with(packet(100), 12, 4, 0)), 1U);
    EXPECT_EQ(CMTM_API_ProcPacketFromVsock(with(packet(100), 12, 4, 0)), 1U);
    EXPECT_THAT(client.take_reports(), IsEmpty());
  }
  EXPECT_EQ(client.next_report(), offline(YRN_TUNNEL_ERR_INVALID_USER));
  ASSERT_TRUE(log_in());
  EXPECT_EQ(gateway.count(Msg::kClose), 1U);
}

TEST_F(DataPath, AFlowLivesWhileItIsUsedAndGoesWhenIdleOrRefused) {
  gateway.change_script([](GatewayScript& script) { script.flow_lifetime_seconds = 600; });
  ASSERT_TRUE(log_in(YRN_TUNNEL_MODE_UDP));
  const RtpFlow flow{7, {kFirstClientAddress, 4000, kNobody, 4002}, RtpFields{}.ssrc, 8};
  const Bytes voice = packet_to(kNobody, rtp());
  const auto announce = [&] {
    gateway.ask_to_compress(flow);
    return client_has_caught_up();
  };

  ASSERT_TRUE(announce());
  for (int round = 0; round < 2; ++round) {
    advance_clock(400s);
    EXPECT_EQ(road_of(voice), kCompressed);
  }
  advance_clock(605s);
  EXPECT_EQ(road_of(voice), kUdp);

  ASSERT_TRUE(announce());
  ASSERT_TRUE(announce());  // replaces the first, or one would be left below
  gateway.send(Message{Msg::kDecompressionError}
                   .add_number(Tag::kResult, 1, 201)
                   .add_number(Tag::kFlowId, 4, flow.id));
  ASSERT_TRUE(client_has_caught_up());
  EXPECT_EQ(road_of(voice), kUdp);
}

TEST_F(DataPath, AnUnknownIdIsReportedAgainOnceItsPlaceholderHasGone) {
  ASSERT_TRUE(log_in(YRN_TUNNEL_MODE_UDP));
  for (int round = 0; round < 2; ++round) {
    gateway.send_record(from_hex("c8f0 00000009 ffff 0000 0000 00000000"));
    ASSERT_TRUE(client_has_caught_up());
    advance_clock(11s);
  }
  EXPECT_THAT(numbers(Msg::kDecompressionError, Tag::kFlowId), ElementsAre(9, 9));
}

TEST_F(DataPath, ThirteenUnansweredDetectionsAfterAResumeSwitchToTlsAndALateAnswerBack) {
  ASSERT_TRUE(log_in(YRN_TUNNEL_MODE_UDP));
  const uint32_t sent_at_login = g_counters.udp_detects_sent.get();
  gateway.change_script([](GatewayScript& script) { script.block_udp = true; });
  ASSERT_TRUE(resume());
  ASSERT_TRUE(eventually([&] {
    advance_clock(100ms);
    return gateway.count(Msg::kSwitchMode) != 0;
  }));
  EXPECT_EQ(g_counters.udp_detects_sent.get() - sent_at_login, 13U);
  EXPECT_EQ(road_of(packet(100)), kTls);

  const auto answer = [&](uint8_t id) {
    const UdpEnds ends{kFirstClientAddress, 55300, kFirstClientAddress, 55300};
    gateway.send_record(DataKey::numbered(0).seal(udp_packet(ends, Bytes{0, 0, 0, id}), 0));
    EXPECT_TRUE(client_has_caught_up());
    return numbers(Msg::kSwitchMode, Tag::kMode);
  };
  EXPECT_THAT(answer(1), ElementsAre(1));  // that was the login's
  EXPECT_THAT(answer(2), ElementsAre(1, 3));
  EXPECT_THAT(client.take_reports(), IsEmpty());
}

TEST_F(DataPath, AChannelGivenUpDuringAnOutageIsAnnouncedAfterTheResume) {
  ASSERT_TRUE(log_in(YRN_TUNNEL_MODE_UDP));
  gateway.change_script([](GatewayScript& script) { script.stall_handshake = true; });
  gateway.reset_connections();
  ASSERT_EQ(client.next_report(), kConnecting);
  gateway.close_udp_port();
  ASSERT_TRUE(eventually([&] {
    CMTM_API_ProcPacketFromVsock(packet_to(kPrivateHost, pattern(20)));
    return client.count_in_log("Send switch tunnel msg ok") != 0;
  }));

  gateway.change_script([](GatewayScript& script) { script.stall_handshake = false; });
  ASSERT_EQ(client.next_report(), kOnline);
  ASSERT_TRUE(settled());
  EXPECT_THAT(numbers(Msg::kSwitchMode, Tag::kMode), ElementsAre(YRN_TUNNEL_MODE_TLS));
}

TEST_F(DataPath, AResumeSettlesTheModeBeforeItAsksForThePortsAgain) {
  gateway.change_script([](GatewayScript& script) {
    script.block_udp = true;
    script.unanswered = {Msg::kRegisterPort};
  });
  ASSERT_TRUE(log_in(YRN_TUNNEL_MODE_UDP));
  ASSERT_EQ(CMTM_API_RegisterPort(443), 0U);
  ASSERT_TRUE(settled());
  gateway.change_script([](GatewayScript& script) { script.block_udp = false; });

  ASSERT_TRUE(resume());
  ASSERT_TRUE(settled());
  std::vector<Msg> after_the_resume;
  for (const Message& message : gateway.journal().messages) {
    if (message.type == Msg::kResume) after_the_resume.clear();
    if (std::set{Msg::kResume, Msg::kSwitchMode, Msg::kRegisterPort}.contains(message.type)) {
      after_the_resume.push_back(message.type);
    }
  }
  EXPECT_THAT(after_the_resume, ElementsAre(Msg::kResume, Msg::kSwitchMode, Msg::kRegisterPort));
  EXPECT_THAT(numbers(Msg::kSwitchMode, Tag::kMode),
              ElementsAre(YRN_TUNNEL_MODE_TLS, YRN_TUNNEL_MODE_UDP));
}

TEST_F(DataPath, AChannelThatGetsNoNewSocketHoardsNothingAndGivesWayToTls) {
  ASSERT_TRUE(log_in(YRN_TUNNEL_MODE_UDP));
  CMTM_API_SetProxyType(ProxyType::kHttp);  // which refuses every socket from now on
  gateway.close_udp_port();
  EXPECT_EQ(CMTM_API_ProcPacketFromVsock(packet(100)), 0U);
  ASSERT_TRUE(client.await_log("Create UDP socket is failed!"));

  EXPECT_EQ(CMTM_API_ProcPacketFromVsock(packet(100)), 0U);
  ASSERT_TRUE(eventually([&] {
    advance_clock(100ms);
    return gateway.count(Msg::kSwitchMode) != 0 &&
           g_counters.udp_buffers_dequeued.get() == g_counters.udp_buffers_queued.get();
  }));
  EXPECT_EQ(road_of(packet(100)), kTls);
}

TEST_F(DataPath, ABreakDuringLoginDetectionGivesOneOnlineReport) {
  gateway.change_script([](GatewayScript& script) { script.block_udp = true; });
  const TunnelRegisterInfo info = login_info(YRN_TUNNEL_MODE_UDP);
  ASSERT_EQ(YRN_API_CreateTunnel(&info), 0U);
  ASSERT_TRUE(client.await_log("Create udp was done"));
  gateway.reset_connections();
  EXPECT_EQ(client.next_report(), kConnecting);
  gateway.change_script([](GatewayScript& script) { script.block_udp = false; });

  EXPECT_EQ(client.next_report(), kOnline);
  advance_clock(10s);
  ASSERT_TRUE(settled());
  EXPECT_THAT(client.take_reports(), IsEmpty());
}

}  // namespace
}  // namespace yrn::test
