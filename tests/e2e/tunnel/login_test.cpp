// Logging in, and every way in which that is refused.

#include <gmock/gmock.h>

#include "support/client/client.h"

namespace yrn::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Login : public TunnelTest {
 protected:
  std::vector<std::pair<Tag, std::string>> last_register_request() {
    const Message request = gateway.journal().of_type(Msg::kRegister).back();
    std::vector<std::pair<Tag, std::string>> fields;
    for (const auto& field : request.fields) fields.emplace_back(field.tag, to_text(field.value));
    return fields;
  }
};

TEST_F(Login, GivesTheAddressAndKeepAlivesAndADestroyReportsOfflineOnce) {
  gateway.change_script([](GatewayScript& script) { script.keep_alive_seconds = 1; });
  EXPECT_EQ(client.status(), offline(YRN_TUNNEL_ERR_DISABLED));
  EXPECT_EQ(YRN_API_DestroyTunnel(), 1U);

  ASSERT_TRUE(log_in());
  uint32_t address = 0;
  uint32_t mask = 0;
  EXPECT_EQ(YRN_API_GetTunnelIP(&address, &mask), 0U);
  EXPECT_EQ(address, kFirstClientAddress);
  EXPECT_EQ(mask, kPrivateMask);
  EXPECT_EQ(client.status(), kOnline);
  const TunnelRegisterInfo second = login_info();
  EXPECT_EQ(YRN_API_CreateTunnel(&second), 1U);
  ASSERT_TRUE(gateway.await(Msg::kKeepAlive, 2));

  EXPECT_EQ(YRN_API_DestroyTunnel(), 0U);
  EXPECT_THAT(client.take_reports(), ElementsAre(offline(YRN_TUNNEL_ERR_DISABLED)));
  EXPECT_EQ(YRN_API_GetTunnelIP(&address, &mask), 1U);
  EXPECT_EQ(address, UINT32_MAX);
  EXPECT_EQ(mask, 0U);
  ASSERT_TRUE(eventually([&] { return gateway.journal().connections_open == 0; }));
  EXPECT_THAT(client.take_reports(), IsEmpty());

  const GatewayJournal journal = gateway.journal();
  EXPECT_EQ(journal.malformed, 0U);
  EXPECT_EQ(journal.connections_accepted, 1U);
  EXPECT_EQ(journal.of_type(Msg::kClose).size(), 1U);
  EXPECT_EQ(journal.messages[0].session, UINT64_MAX);
  EXPECT_NE(journal.messages[1].session, UINT64_MAX);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(journal.messages[i].serial, i + 1);
}

TEST_F(Login, ReachesAGatewayThatSpeaksOnlyTls10AndStaysOnItInEachResume) {
  gateway.change_script([](GatewayScript& script) { script.tls10_only = true; });
  ASSERT_TRUE(log_in());
  EXPECT_EQ(gateway.journal().tls_version, 0x0301);

  gateway.change_script([](GatewayScript& script) { script.tls10_only = false; });
  gateway.reset_connections();
  ASSERT_TRUE(client.resumes());
  EXPECT_EQ(gateway.count(Msg::kResume), 1U);
  EXPECT_EQ(gateway.journal().tls_version, 0x0301);
}

TEST_F(Login, SendsAKeepAliveOnRequestOnlyWhileOnline) {
  EXPECT_EQ(YRN_API_KeepAliveTimeout(), 0U);
  gateway.change_script([](GatewayScript& script) { script.keep_alive_seconds = 0; });
  ASSERT_TRUE(log_in());
  EXPECT_EQ(YRN_API_KeepAliveTimeout(), 0U);
  ASSERT_TRUE(client_has_caught_up());
  EXPECT_EQ(gateway.count(Msg::kKeepAlive), 1U);
}

TEST_F(Login, TheModeFlagDecidesWhatTheRequestSays) {
  using Field = std::pair<Tag, std::string>;
  const std::string full_password(32, 'p');
  TunnelRegisterInfo info = login_info();
  set_field(info.password, full_password);
  set_field(info.alt_device_id, "other");
  info.apn_id = 0x41414141;  // right behind the unterminated password

  ASSERT_TRUE(client.log_in(info));
  EXPECT_THAT(last_register_request(),
              ElementsAre(Field{Tag::kUser, "alice"}, Field{Tag::kPassword, full_password},
                          Field{Tag::kOsName, "Windows"}, Field{Tag::kApplication, "tests"},
                          Field{Tag::kUserType, "\2"}, Field{Tag::kDevice, "device-1"}));
  end_by_kick();

  info.mode_flag = YRN_LOGIN_DEVICE;
  set_field(info.password, "");
  set_field(info.device_id, "");
  ASSERT_TRUE(client.log_in(info));
  EXPECT_THAT(last_register_request(),
              ElementsAre(Field{Tag::kUser, "alice"}, Field{Tag::kOsName, "Windows"},
                          Field{Tag::kAlternativeDevice, "other"}, Field{Tag::kUserType, "\3"}));
  EXPECT_EQ(gateway.journal().of_type(Msg::kRegister).back().serial, 1U);
}

TEST_F(Login, DeviceModeWaivesVerificationForThatTunnelOnly) {
  gateway.change_script([](GatewayScript& script) { script.trusted_certificate = false; });
  TunnelRegisterInfo device = login_info();
  device.mode_flag = YRN_LOGIN_DEVICE;
  ASSERT_TRUE(client.log_in(device));
  end_by_kick();
  EXPECT_EQ(client.attempt(login_info()), offline(YRN_TUNNEL_ERR_GATEWAY_CERT));
}

TEST_F(Login, EachRefusalOfTheGatewayHasItsCode) {
  const std::pair<uint8_t, int32_t> cases[] = {{1, -10},    {2, -8},   {3, -7},    {4, -9},
                                               {202, -5},   {204, -6}, {205, -99}, {206, -15},
                                               {207, -100}, {77, -100}};
  for (const auto& refusal : cases) {
    gateway.change_script([&](GatewayScript& script) { script.register_result = refusal.first; });
    EXPECT_EQ(client.attempt(login_info()), offline(refusal.second)) << +refusal.first;
    EXPECT_EQ(client.status(), offline(refusal.second));
  }
  EXPECT_THAT(client.take_reports(), IsEmpty());
}

TEST_F(Login, EachFailureOnTheWayHasItsCode) {
  TunnelRegisterInfo nobody_there = login_info();
  nobody_there.server_port = 1;
  EXPECT_EQ(client.attempt(nobody_there), offline(YRN_TUNNEL_ERR_CONNECT));

  TunnelRegisterInfo no_proxy_there = login_info();
  no_proxy_there.proxy = {.url = "127.0.0.1", .port = 1, .type = YRN_PROXY_HTTP};
  EXPECT_EQ(client.attempt(no_proxy_there), offline(YRN_TUNNEL_ERR_PROXY));

  const Fd not_tls = listen_tcp();
  const TunnelRegisterInfo info = Client::login_info(local_port(not_tls));
  ASSERT_EQ(YRN_API_CreateTunnel(&info), 0U);
  for (int method = 0; method < 2; ++method) send_all(accept_tcp(not_tls), to_bytes("220 hello\n"));
  EXPECT_EQ(client.next_report(), offline(YRN_TUNNEL_ERR_HANDSHAKE));

  gateway.change_script([](GatewayScript& script) { script.genuine_key = false; });
  EXPECT_EQ(client.attempt(login_info()), offline(YRN_TUNNEL_ERR_SYSTEM));

  gateway.change_script([](GatewayScript& script) { script.trusted_certificate = false; });
  EXPECT_EQ(client.attempt(login_info()), offline(YRN_TUNNEL_ERR_GATEWAY_CERT));
}

TEST_F(Login, AMalformedRegisterResponseEndsTheLogin) {
  gateway.change_script([](GatewayScript& script) { script.unanswered = {Msg::kRegister}; });
  const TunnelRegisterInfo info = login_info();
  ASSERT_EQ(YRN_API_CreateTunnel(&info), 0U);
  ASSERT_TRUE(gateway.await(Msg::kRegister));
  gateway.send_record(Message{Msg::kRegisterResponse}.add_number(Tag::kAddress, 3, 1).encode());
  EXPECT_EQ(client.next_report(), offline(YRN_TUNNEL_ERR_SYSTEM));
}

TEST_F(Login, TheExtendedCallbackGetsTheRemainingAttemptsAndSticks) {
  TunnelRegisterInfo info = login_info();
  info.status_callback.extended = Client::extended_callback;
  const auto refuse = [&](uint8_t result, uint8_t remaining) {
    gateway.change_script([&](GatewayScript& script) {
      script.register_result = result;
      script.remaining_attempts = remaining;
    });
  };

  refuse(202, 2);
  ASSERT_EQ(YRN_API_CreateTunnelEx(&info), 0U);
  EXPECT_EQ(client.next_report(), (Report{YRN_TUNNEL_OFFLINE, YRN_TUNNEL_ERR_PASSWORD, 2}));
  refuse(202, 0);
  EXPECT_EQ(client.attempt(info), offline(YRN_TUNNEL_ERR_PASSWORD));
  refuse(206, 1);
  EXPECT_EQ(client.attempt(info), offline(YRN_TUNNEL_ERR_USER_LOCKED));
  refuse(0, 0);
  EXPECT_EQ(client.attempt(info), kOnline);
}

TEST_F(Login, AnInvalidBlockIsRefusedWithNoReport) {
  struct Case {
    std::function<void(TunnelRegisterInfo&)> spoil;
    int32_t error;
  };
  const Case cases[] = {
      {[](auto& info) { info.tunnel_mode = 2; }, -9},
      {[](auto& info) { info.server_url[0] = '\0'; }, -9},
      {[](auto& info) { info.server_port = 0; }, -9},
      {[](auto& info) { info.app_name[0] = '\0'; }, -9},
      {[](auto& info) { info.device_id[0] = '\0'; }, -9},
      {[](auto& info) { info.proxy.type = 4; }, -3},
      {[](auto& info) { info.proxy.type = YRN_PROXY_HTTP; }, -2},
  };
  EXPECT_EQ(YRN_API_CreateTunnel(nullptr), 1U);
  for (const Case& invalid : cases) {
    TunnelRegisterInfo info = login_info();
    invalid.spoil(info);
    EXPECT_EQ(YRN_API_CreateTunnel(&info), 1U);
    EXPECT_EQ(client.status(), offline(invalid.error));
  }
  EXPECT_TRUE(log_in());
}

TEST_F(Login, AddedServersTakePartInTheNextCreationOnly) {
  const uint16_t port = gateway.port();
  EXPECT_EQ(YRN_API_AddServer(nullptr, port), 1U);
  EXPECT_EQ(YRN_API_AddServer("127.0.0.1", 0), 1U);
  EXPECT_EQ(YRN_API_AddServer(std::string(128, 'h').c_str(), port), 1U);
  for (uint32_t i = 0; i < 32; ++i) {
    EXPECT_EQ(YRN_API_AddServer(dotted(kLoopback + i).c_str(), port), 0U);
    EXPECT_EQ(YRN_API_AddServer(dotted(kLoopback + i).c_str(), port), 1U);
  }
  EXPECT_EQ(YRN_API_AddServer("127.0.1.1", port), 1U);

  // The list is full, so the block's own gateway is not among the candidates.
  const TunnelRegisterInfo unreachable = Client::login_info(1);
  ASSERT_TRUE(client.log_in(unreachable));
  end_by_kick();
  EXPECT_EQ(client.attempt(unreachable), offline(YRN_TUNNEL_ERR_CONNECT));
}

TEST(TunnelCalls, FailBeforeTheEnvironmentIsReady) {
  const TunnelRegisterInfo info = Client::login_info(443);
  uint32_t word = 0;
  int32_t error = 0;
  EXPECT_EQ(YRN_API_CreateTunnel(&info), 1U);
  EXPECT_EQ(YRN_API_CreateTunnelEx(&info), 1U);
  EXPECT_EQ(YRN_API_DestroyTunnel(), 1U);
  EXPECT_EQ(YRN_API_GetTunnelStatus(&word, &error), 1U);
  EXPECT_EQ(YRN_API_GetTunnelIP(&word, &word), 1U);
  EXPECT_EQ(YRN_API_AddServer("gateway", 443), 1U);
  EXPECT_EQ(YRN_API_KeepAliveTimeout(), 1U);
  EXPECT_EQ(YRN_API_ParseURL(
                "host", 4, [](const uint32_t*, void*) {}, nullptr),
            1U);
}

}  // namespace
}  // namespace yrn::test
