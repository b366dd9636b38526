#include "e2e/proxy/proxies.h"
#include "support/client/client.h"
#include "support/client/held_descriptors.h"

namespace yrn {
namespace {

using namespace test;

class Proxy : public TunnelTest {
 protected:
  TunnelRegisterInfo through(uint16_t type, std::string_view password = kProxyPassword,
                             uint16_t mode = YRN_TUNNEL_MODE_TLS) const {
    TunnelRegisterInfo info = login_info(mode);
    info.proxy.type = type;
    info.proxy.port = kProxyPort;
    set_field(info.proxy.url, "127.0.0.1");
    set_field(info.proxy.user_name, kProxyUser);
    set_field(info.proxy.password, password);
    set_field(info.proxy.domain, kProxyDomain);
    return info;
  }

  void break_and_resume() {
    gateway.reset_connections();
    EXPECT_TRUE(client.resumes());
  }

  // Logs in through a real proxy, which then ends; the resume finds one that takes the connection
  // and the request, and says nothing.
  Fd resume_into_a_silent_proxy() {
    {
      const RealProxy proxy(ProxyProgram::kTinyproxy, false);
      EXPECT_TRUE(client.log_in(through(YRN_PROXY_HTTP)));
    }
    EXPECT_EQ(client.next_report(), kConnecting);
    Fd stuck = accept_tcp(take_over_proxy_port());
    EXPECT_TRUE(receive_head(stuck).starts_with("CONNECT "));
    return stuck;
  }

  // The processes of a killed proxy may hold the port a moment longer.
  static Fd take_over_proxy_port() {
    EXPECT_TRUE(eventually([] { return !connect_tcp(kLoopback, kProxyPort); }));
    return listen_tcp(kProxyPort);
  }
};

struct Setting {
  const char* name;
  ProxyProgram program;
  bool wants_password;
  uint16_t type;
};

class RealProxies : public Proxy, public testing::WithParamInterface<Setting> {};

TEST_P(RealProxies, CarryTheLoginAndTheResumeOfTheRightUser) {
  const Setting& setting = GetParam();
  const RealProxy proxy(setting.program, setting.wants_password);
  if (setting.wants_password) {
    EXPECT_EQ(client.attempt(through(setting.type, "guess")), offline(YRN_TUNNEL_ERR_PROXY_AUTH));
    EXPECT_EQ(gateway.journal().connections_accepted, 0U);
  }
  ASSERT_TRUE(client.log_in(through(setting.type)));
  break_and_resume();
  EXPECT_TRUE(eventually([&] { return proxy.connects() == 2; }));
}

INSTANTIATE_TEST_SUITE_P(
    , RealProxies,
    testing::Values(Setting{"Connect", ProxyProgram::kTinyproxy, false, YRN_PROXY_HTTP},
                    Setting{"Basic", ProxyProgram::kTinyproxy, true, YRN_PROXY_HTTP},
                    Setting{"Socks5", ProxyProgram::kDante, false, YRN_PROXY_SOCKS5},
                    Setting{"Socks5Password", ProxyProgram::kDante, true, YRN_PROXY_SOCKS5},
                    Setting{"AutomaticSocks5", ProxyProgram::kDante, true, YRN_PROXY_AUTO}),
    [](const auto& tested) { return tested.param.name; });

TEST_F(Proxy, TheAutomaticTypeFindsHttpWhichCarriesNoUdpAndSticksToIt) {
  {
    const RealProxy proxy(ProxyProgram::kImpatientTinyproxy, false);
    ASSERT_TRUE(client.log_in(through(YRN_PROXY_AUTO, kProxyPassword, YRN_TUNNEL_MODE_UDP)));
    EXPECT_EQ(gateway.journal().detections, 0U);
  }
  EXPECT_EQ(to_text(receive_up_to(accept_tcp(take_over_proxy_port()), 4)), "CONN");
}

TEST_F(Proxy, Socks5RelaysTheUdpChannelAlsoAfterATlsResume) {
  const RealProxy proxy(ProxyProgram::kDante, true);
  const HeldDescriptors descriptors;
  ASSERT_EQ(YRN_API_SetStatisticSwitch(1), 0U);
  ASSERT_TRUE(client.log_in(through(YRN_PROXY_SOCKS5, kProxyPassword, YRN_TUNNEL_MODE_UDP)));
  EXPECT_NE(ntohs(gateway.journal().udp_client.sin_port), 9941) << "the client's own port";

  const uint32_t before = client.statistics().udp_packets_received;
  break_and_resume();
  EXPECT_TRUE(eventually([&] { return client.statistics().udp_packets_received > before; }));
  EXPECT_EQ(gateway.count(Msg::kSwitchMode), 0U);

  ASSERT_EQ(YRN_API_DestroyTunnel(), 0U);
  EXPECT_TRUE(descriptors.given_back());
}

TEST_F(Proxy, NtlmLetsOnlyTheRightPasswordThrough) {
  const NtlmProxy proxy;
  EXPECT_EQ(client.attempt(through(YRN_PROXY_HTTP, "guess")), offline(YRN_TUNNEL_ERR_PROXY_AUTH));
  ASSERT_TRUE(client.log_in(through(YRN_PROXY_HTTP)));
  break_and_resume();
  YRN_API_DestroyTunnel();
}

TEST_F(Proxy, NoPasswordIsLoggedAtAnyLevel) {
  const TempDir logs;
  ASSERT_EQ(YRN_API_SetLogParam(logs.path().c_str(), YRN_LOG_DEBUG), 0U);
  const auto visit = [&](uint16_t type) {
    ASSERT_TRUE(client.log_in(through(type)));
    end_by_kick();
  };
  {
    const NtlmProxy proxy;
    visit(YRN_PROXY_HTTP);
  }
  {
    const RealProxy proxy(ProxyProgram::kTinyproxy, true);
    visit(YRN_PROXY_HTTP);
  }
  take_over_proxy_port();
  const RealProxy proxy(ProxyProgram::kDante, true);
  visit(YRN_PROXY_SOCKS5);
  ASSERT_EQ(YRN_API_CleanEnv(), 0U);

  const std::string log = client.log() + read_file(logs / "debug_quor_ic_log.txt");
  for (const char* line : {"name[joe]", "NTLM auth was ok", "Basic auth was ok", "Level[DEBUG]"}) {
    EXPECT_TRUE(log.find(line) != std::string::npos) << line;
  }
  constexpr const char* kBasicCredentials = "am9lOnMzY3JldA";
  const TunnelRegisterInfo info = login_info();
  for (const char* secret : {kProxyPassword, kBasicCredentials, info.password}) {
    EXPECT_TRUE(log.find(secret) == std::string::npos) << secret;
  }
}

TEST_F(Proxy, ADeadOrUnknownProxyIsReported) {
  for (const uint16_t type : {YRN_PROXY_HTTP, YRN_PROXY_SOCKS5, YRN_PROXY_AUTO}) {
    EXPECT_EQ(client.attempt(through(type)), offline(YRN_TUNNEL_ERR_PROXY));
  }
  TunnelRegisterInfo unknown = through(YRN_PROXY_HTTP);
  set_field(unknown.proxy.url, "proxy.invalid");
  EXPECT_EQ(client.attempt(unknown), offline(YRN_TUNNEL_ERR_PROXY));
}

TEST_F(Proxy, ADestroyEndsALoginThatIsStuckInTheProxy) {
  const Fd silent = listen_tcp(kProxyPort);
  for (const uint16_t type : {YRN_PROXY_HTTP, YRN_PROXY_SOCKS5, YRN_PROXY_AUTO}) {
    const TunnelRegisterInfo info = through(type);
    ASSERT_EQ(YRN_API_CreateTunnel(&info), 0U);
    const Fd stuck = accept_tcp(silent);
    ASSERT_EQ(receive_up_to(stuck, 1).size(), 1U);
    EXPECT_EQ(YRN_API_DestroyTunnel(), 0U);
    EXPECT_EQ(client.next_report(), offline(YRN_TUNNEL_ERR_DISABLED));
  }
}

TEST_F(Proxy, AResumeThatIsStuckInTheProxyEndsWithTheTunnel) {
  const Fd stuck = resume_into_a_silent_proxy();
  EXPECT_EQ(YRN_API_DestroyTunnel(), 0U);
  EXPECT_EQ(client.next_report(), offline(YRN_TUNNEL_ERR_DISABLED));
  EXPECT_TRUE(log_in());
}

TEST_F(Proxy, AResumeGivesASilentProxyTheTimeOfADirectConnectAndTriesAgain) {
  {
    const Fd stuck = resume_into_a_silent_proxy();
    char next = 0;
    EXPECT_EQ(recv(stuck.get(), &next, 1, 0), 0) << "the client hangs up";
  }
  EXPECT_EQ(client.count_in_log("The proxy has not answered within 20 seconds!"), 1U);

  const RealProxy proxy(ProxyProgram::kTinyproxy, false);
  EXPECT_EQ(client.next_report(), kOnline);
  EXPECT_EQ(gateway.count(Msg::kResume), 1U);
}

TEST_F(Proxy, TheEnvironmentEndsWhileALoginIsStuckInTheProxy) {
  const Fd silent = listen_tcp(kProxyPort);
  const TunnelRegisterInfo info = through(YRN_PROXY_HTTP);
  ASSERT_EQ(YRN_API_CreateTunnel(&info), 0U);
  const Fd stuck = accept_tcp(silent);
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

}  // namespace
}  // namespace yrn
