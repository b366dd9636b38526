#include <yrn/tunnel.h>

#include "host/parker.h"
#include "os/kernel/sdk_state.h"
#include "support/client/held_descriptors.h"
#include "support/process.h"
#include "tunnel/link/ca_table.h"
#include "tunnel/link/link_fixture.h"
#include "tunnel/link/tls_settings.h"

namespace yrn {
namespace {

using namespace test;
using namespace std::chrono_literals;
using TlsLogin = Link;

TEST_F(TlsLogin, SpeaksTls12AndTellsWhatTheSocketKnows) {
  const TlsPeer peer;
  const PeerSession session = log_in(peer);
  EXPECT_EQ(SSL_version(session.ssl.get()), TLS1_2_VERSION);
  EXPECT_EQ(CSWM_API_GetConnTypeMask(), kConnTypeTls);
  EXPECT_EQ(CSWM_API_GetMaxUdpPacketSize(), 1440U);
  EXPECT_EQ(owner.local_ip, kLoopback);
}

TEST_F(TlsLogin, FallsBackToTls10AndResumesWithItAtOnce) {
  TlsPeer peer;
  peer.speak_only(TLS1_VERSION);
  auto login = start_login(peer.port());
  EXPECT_FALSE(peer.accept().ssl);
  PeerSession session = peer.accept();
  ASSERT_EQ(login.get(), 0);

  reset_connection(std::move(session.socket));
  session = peer.accept();
  ASSERT_TRUE(session.ssl);
  EXPECT_EQ(to_text(session.read()), kResumeRequest);
}

TEST_F(TlsLogin, FailuresGiveTheirErrorsAndLeaveNothingOpen) {
  const TlsPeer stranger(issue_self_signed("stranger"));
  const TlsPeer gateway;
  const HeldDescriptors descriptors;
  const auto attempt = [](const TlsPeer& peer, bool shakes_first, bool shakes_second) {
    auto login = start_login(peer.port());
    for (const bool shakes : {shakes_first, shakes_second}) {
      shakes ? static_cast<void>(peer.accept()) : static_cast<void>(peer.accept_socket());
    }
    return login.get();
  };

  EXPECT_EQ(start_login(1).get(), YRN_TUNNEL_ERR_CONNECT);
  EXPECT_EQ(attempt(gateway, false, false), YRN_TUNNEL_ERR_HANDSHAKE);
  EXPECT_EQ(attempt(stranger, true, false), YRN_TUNNEL_ERR_GATEWAY_CERT);
  CSWM_API_DestroyCATable();
  EXPECT_EQ(attempt(gateway, true, true), YRN_TUNNEL_ERR_GATEWAY_CERT);

  EXPECT_EQ(CSWM_API_GetConnCount(), 0U);
  EXPECT_TRUE(descriptors.given_back());
}

TEST_F(TlsLogin, AWaiverLetsAnyCertificatePass) {
  waive_ca_checking_for_tunnel(true);
  EXPECT_TRUE(log_in(TlsPeer(issue_self_signed("stranger"))).ssl);
  waive_ca_checking_for_tunnel(false);
  EXPECT_TRUE(must_verify_gateway());
}

TEST_F(TlsLogin, AStalledHandshakeEndsAtItsTimeLimitOrWithTheTunnel) {
  const TlsPeer peer;
  sdk_state().handshake_timeout_s = 3600;
  auto login = start_login(peer.port());
  const Fd first = peer.accept_socket();
  receive_up_to(first, 1);
  advance_monotonic_clock(3601s);

  const Fd second = peer.accept_socket();
  EXPECT_EQ(receive_up_to(second, 1).size(), 1U);
  owner.destroying = true;
  EXPECT_EQ(login.get(), YRN_TUNNEL_ERR_HANDSHAKE);
}

TEST_F(TlsLogin, AConnectThatIsNeverAnsweredIsGivenUp) {
  must_run(
      "ip link add void type veth peer name beyond && ip addr add 10.9.0.1/24 dev void && "
      "ip link set void up && ip link set beyond up && "
      "ip neigh add 10.9.0.2 lladdr 02:00:00:00:00:02 dev void");
  int32_t error = 0;
  auto login = std::async([&] { return CSWM_API_CreateSSLConnect("10.9.0.2", 443, error); });
  ASSERT_TRUE(eventually([&] {
    advance_monotonic_clock(1s);
    return login.wait_for(0s) == std::future_status::ready;
  }));
  EXPECT_EQ(error, YRN_TUNNEL_ERR_CONNECT);
}

}  // namespace
}  // namespace yrn
