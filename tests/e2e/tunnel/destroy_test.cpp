// A destroy at every stage of a tunnel's life, and tunnel calls from inside the status callback.

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "support/client/client.h"
#include "support/client/held_descriptors.h"

namespace yrn::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr Report kDestroyed = offline(YRN_TUNNEL_ERR_DISABLED);

// Whatever a test did, no descriptor is left, no report is outstanding, and a login works.
class Destroy : public TunnelTest {
 protected:
  void TearDown() override {
    client.on_report({});
    gateway.change_script([](GatewayScript& script) { script = {}; });
    gateway.reset_connections();
    EXPECT_TRUE(descriptors_.given_back());
    EXPECT_THAT(client.take_reports(), IsEmpty());
    EXPECT_TRUE(log_in());
  }

  void create(uint16_t mode = YRN_TUNNEL_MODE_TLS) {
    const TunnelRegisterInfo info = login_info(mode);
    EXPECT_EQ(YRN_API_CreateTunnel(&info), 0U);
  }

  void destroy() {
    EXPECT_EQ(YRN_API_DestroyTunnel(), 0U);
    EXPECT_EQ(client.next_report(), kDestroyed);
  }

 private:
  const HeldDescriptors descriptors_;
};

TEST_F(Destroy, RightAfterTheCreation) {
  gateway.change_script([](GatewayScript& script) { script.unanswered = {Msg::kRegister}; });
  for (int round = 0; round < 3; ++round) {
    create();
    destroy();
  }
}

TEST_F(Destroy, WhileTheTcpConnectionIsUnanswered) {
  // Packets to the other addresses of a TUN device go to whoever reads it: here, nobody.
  const Fd void_device = open_tun_device(ipv4(10, 1, 0, 1), 24);
  TunnelRegisterInfo info = login_info();
  set_field(info.server_url, "10.1.0.2");
  ASSERT_EQ(YRN_API_CreateTunnel(&info), 0U);
  uint8_t packet[1500];
  ASSERT_TRUE(eventually(
      [&] { return read(void_device.get(), packet, sizeof packet) > 0 && packet[0] == 0x45; }));
  destroy();
}

TEST_F(Destroy, WhileAProxyIsSilent) {
  const Fd proxy = listen_tcp();
  TunnelRegisterInfo info = login_info();
  info.proxy = {.url = "127.0.0.1", .port = local_port(proxy), .type = YRN_PROXY_AUTO};
  ASSERT_EQ(YRN_API_CreateTunnel(&info), 0U);
  const Fd connection = accept_tcp(proxy);
  destroy();
}

TEST_F(Destroy, DuringTheHandshake) {
  gateway.change_script([](GatewayScript& script) { script.stall_handshake = true; });
  create();
  ASSERT_TRUE(eventually([&] { return gateway.journal().connections_accepted == 1; }));
  destroy();
}

TEST_F(Destroy, WhileTheRegisterRequestIsUnanswered) {
  gateway.change_script([](GatewayScript& script) { script.unanswered = {Msg::kRegister}; });
  create();
  ASSERT_TRUE(gateway.await(Msg::kRegister));
  destroy();
}

TEST_F(Destroy, DuringUdpDetection) {
  gateway.change_script([](GatewayScript& script) { script.block_udp = true; });
  create(YRN_TUNNEL_MODE_UDP);
  ASSERT_TRUE(gateway.await(Msg::kRegister));
  ASSERT_TRUE(client_has_caught_up());
  destroy();
  EXPECT_TRUE(gateway.await(Msg::kClose));
  EXPECT_EQ(gateway.count(Msg::kSwitchMode), 0U);
}

TEST_F(Destroy, DuringAResume) {
  ASSERT_TRUE(log_in());
  gateway.change_script([](GatewayScript& script) { script.stall_handshake = true; });
  gateway.reset_connections();
  EXPECT_EQ(client.next_report(), kConnecting);
  destroy();
}

TEST_F(Destroy, RacingOtherDestroysAResetAndAKickReportsOnce) {
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(log_in());
    {
      const std::jthread first(YRN_API_DestroyTunnel);
      const std::jthread second(YRN_API_DestroyTunnel);
      if (round % 10 == 0) gateway.reset_connections();
      gateway.kick();
    }
    std::optional<Report> report = client.next_report();
    while (report && report->status != YRN_TUNNEL_OFFLINE) report = client.next_report();
    ASSERT_THAT(report, testing::AnyOf(kDestroyed, offline(YRN_TUNNEL_ERR_KICKED)));
  }
}

TEST_F(Destroy, FromInsideTheOnlineCallback) {
  client.on_report([](const Report& report) {
    if (report == kOnline) YRN_API_DestroyTunnel();
  });
  create();
  // The inner callback is the first to return.
  EXPECT_EQ(client.next_report(), kDestroyed);
  EXPECT_EQ(client.next_report(), kOnline);
  EXPECT_TRUE(gateway.await(Msg::kClose));
}

TEST_F(Destroy, AndCreateFromInsideTheOfflineCallbackInEachThread) {
  std::atomic<int> creations_left = 3;
  client.on_report([&](const Report& report) {
    if (report.status == YRN_TUNNEL_OFFLINE && creations_left-- > 0) create();
  });
  const auto next_two = [&] { return std::vector{client.next_report(), client.next_report()}; };

  const TunnelRegisterInfo unreachable = Client::login_info(1);
  ASSERT_EQ(YRN_API_CreateTunnel(&unreachable), 0U);
  EXPECT_THAT(next_two(), ElementsAre(offline(YRN_TUNNEL_ERR_CONNECT), kOnline));
  gateway.kick();
  EXPECT_THAT(next_two(), ElementsAre(offline(YRN_TUNNEL_ERR_KICKED), kOnline));
  EXPECT_EQ(YRN_API_DestroyTunnel(), 0U);
  EXPECT_THAT(next_two(), testing::UnorderedElementsAre(kDestroyed, kOnline));

  EXPECT_EQ(client.address(), kFirstClientAddress);
  destroy();
}

using CleanEnv = TunnelTest;

TEST_F(CleanEnv, InterruptsALoginWithoutAReport) {
  gateway.change_script([](GatewayScript& script) { script.stall_handshake = true; });
  const TunnelRegisterInfo info = login_info();
  ASSERT_EQ(YRN_API_CreateTunnel(&info), 0U);
  ASSERT_TRUE(eventually([&] { return gateway.journal().connections_accepted == 1; }));
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_THAT(client.take_reports(), IsEmpty());
}

}  // namespace
}  // namespace yrn::test
