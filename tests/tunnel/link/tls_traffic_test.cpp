#include "host/parker.h"
#include "host/socket.h"
#include "net/tcp/output.h"
#include "os/kernel/sdk_state.h"
#include "os/memory/level.h"
#include "packet/low_memory.h"
#include "tunnel/crypto/client_certificate.h"
#include "tunnel/link/connection.h"
#include "tunnel/link/link_fixture.h"

namespace yrn {
namespace {

using namespace test;
using namespace std::chrono_literals;

// Far more than the sockets between the two ends can hold.
constexpr size_t kFlood = 2000;

class TlsTraffic : public Link {
 protected:
  static Bytes packet(size_t number) { return pattern(1000 + number % 400, number + 1); }

  void flood() {
    for (size_t i = 0; i < kFlood; ++i) ASSERT_EQ(queue(packet(i)), 0U);
    settle();
  }

  void expect_resume() {
    PeerSession next = peer.accept();
    ASSERT_TRUE(next.ssl);
    EXPECT_EQ(to_text(next.read()), kResumeRequest);
    session = std::move(next);
    settle();
  }

  TlsPeer peer;
  PeerSession session = log_in(peer);
};

TEST_F(TlsTraffic, RecordsOfEverySizeArriveOneByOne) {
  std::vector<NotingOwner::Arrival> sent;
  for (size_t i = 0; i < 300; ++i) {
    sent.push_back({pattern(i % 10 == 0 ? 16384 : 1 + i * i % 1500, i + 1)});
    session.write(sent.back().bytes);
  }
  ASSERT_TRUE(owner.await_arrivals(sent.size()));
  EXPECT_TRUE(owner.arrivals() == sent);
}

TEST_F(TlsTraffic, AFullSocketLosesNothingAndControlMessagesOvertakeInOrder) {
  flood();
  queue(bytes_of("A"), Placement::kFront);
  queue(bytes_of("B"), Placement::kFront);

  std::string controls;
  for (size_t next = 0; next < kFlood;) {
    const Bytes record = session.read();
    if (record.size() == 1) {
      controls += to_text(record);
    } else {
      ASSERT_TRUE(record == packet(next++)) << next;
    }
  }
  EXPECT_EQ(controls, "AB");
}

TEST_F(TlsTraffic, NeitherAnIdleNorABlockedConnectionSpins) {
  for (const bool blocked : {false, true}) {
    if (blocked) flood();
    const int before = owner.passes;
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(owner.passes - before, 100);
  }
}

TEST_F(TlsTraffic, ARenegotiationKeepsTrafficBothWays) {
  SSL_renegotiate(session.ssl.get());
  ASSERT_EQ(SSL_do_handshake(session.ssl.get()), 1);
  ASSERT_TRUE(eventually([&] {
    char hello = 0;
    return recv(session.socket.get(), &hello, 1, MSG_PEEK) == 1;
  }));
  queue(bytes_of("up"));
  session.write(bytes_of("down"));

  EXPECT_EQ(to_text(session.read()), "up");
  EXPECT_FALSE(SSL_renegotiate_pending(session.ssl.get()));
  ASSERT_TRUE(owner.await_arrivals(1));
  EXPECT_EQ(owner.tls_losses, 0);
}

TEST_F(TlsTraffic, ACleanCloseIsResumedAndStaleOutputDropped) {
  flood();
  session.write(bytes_of("last words"));
  SSL_shutdown(session.ssl.get());
  expect_resume();
  EXPECT_EQ(owner.arrivals().size(), 1U);
  EXPECT_EQ(owner.tls_losses, 1);
  EXPECT_EQ(owner.local_ip, kLoopback);
  EXPECT_FALSE(CSWM_API_IsHandshakeFailed());

  queue(bytes_of("fresh"));
  EXPECT_EQ(to_text(session.read()), "fresh");
}

TEST_F(TlsTraffic, AFailedOrStalledHandshakeIsTriedAgainWithNoFurtherReport) {
  reset_connection(std::move(session.socket));
  peer.accept_socket();
  const Fd stalled = peer.accept_socket();
  receive_up_to(stalled, 1);
  advance_monotonic_clock(21s);
  expect_resume();
  EXPECT_EQ(owner.tls_losses, 1);
}

TEST_F(TlsTraffic, AnUnansweredResumeIsRepeatedWithGrowingPatience) {
  reset_connection(std::move(session.socket));
  expect_resume();
  for (const auto patience : {8s, 16s, 32s, 64s, 8s}) {
    const int losses = owner.tls_losses;
    advance_monotonic_clock(patience / 2);
    settle();
    ASSERT_EQ(owner.tls_losses, losses);
    advance_monotonic_clock(patience / 2);
    settle();
    settle();
    ASSERT_EQ(owner.tls_losses, losses + 1) << patience.count();
    expect_resume();
  }
}

TEST_F(TlsTraffic, ASilentProxyHoldsUpOnlyTheResumeAndNoLongerThanADirectConnect) {
  const Fd udp_gateway = bind_udp();
  ASSERT_EQ(CSWM_API_CreateUDPConnect("127.0.0.1", local_port(udp_gateway)), 0U);
  const Fd proxy = listen_tcp();
  owner.use_proxy({.host = "127.0.0.1", .port = local_port(proxy), .type = ProxyType::kHttp});
  reset_connection(std::move(session.socket));
  const Fd stuck = accept_tcp(proxy);
  ASSERT_TRUE(receive_head(stuck).starts_with("CONNECT "));

  // The UDP connection is served both ways while the proxy says nothing.
  for (int i = 0; i < 3; ++i) {
    OutputIOBufPtr buffer = copy_into_output_buffer(bytes_of("out"), Placement::kBack);
    ASSERT_EQ(CSWM_API_GetYrnUdpInfo(buffer->destination), 0U);
    ASSERT_EQ(CSWM_API_AddOutputIOBufToUDPConn(std::move(buffer)), 0U);
    HostEndpoint client;
    std::array<uint8_t, 8> datagram{};
    ASSERT_EQ(host::receive_bytes(udp_gateway.get(), datagram, &client), 3);
    host::send_bytes(udp_gateway.get(), bytes_of("in"), &client);
    ASSERT_TRUE(owner.await_arrivals(i + 1));
  }
  char next = 0;
  ASSERT_EQ(recv(stuck.get(), &next, 1, MSG_DONTWAIT), -1) << "the exchange goes on meanwhile";

  advance_monotonic_clock(20s);
  EXPECT_EQ(recv(stuck.get(), &next, 1, 0), 0) << "the client hangs up";
  advance_monotonic_clock(1s);
  EXPECT_TRUE(receive_head(accept_tcp(proxy)).starts_with("CONNECT ")) << "and tries again";
  EXPECT_EQ(owner.tls_losses, 1);
}

// A proxy may hold each small piece that it relays until the last is acknowledged; the stack's
// window updates then wait until each is worth it.
TEST_F(TlsTraffic, TheStackLearnsWhetherTheWayToTheGatewayGoesThroughAProxy) {
  EXPECT_FALSE(TCP_RelayHoldsSmallSegments());
  const Fd proxy = listen_tcp();
  owner.use_proxy({.host = "127.0.0.1", .port = local_port(proxy), .type = ProxyType::kHttp});
  reset_connection(std::move(session.socket));
  const Fd stuck = accept_tcp(proxy);
  ASSERT_TRUE(receive_head(stuck).starts_with("CONNECT "));
  EXPECT_TRUE(TCP_RelayHoldsSmallSegments()) << "for the resume";

  owner.use_proxy({});
  advance_monotonic_clock(20s);
  char next = 0;
  ASSERT_EQ(recv(stuck.get(), &next, 1, 0), 0) << "the client gives the proxy up";
  advance_monotonic_clock(1s);
  expect_resume();
  EXPECT_FALSE(TCP_RelayHoldsSmallSegments()) << "once the resume goes direct";
}

TEST_F(TlsTraffic, ASilentSocks5ProxyHoldsUpOnlyTheResumeOfTheUdpConnection) {
  const Fd udp_gateway = bind_udp();
  ASSERT_EQ(CSWM_API_CreateUDPConnect("127.0.0.1", local_port(udp_gateway)), 0U);
  const Fd proxy = listen_tcp();
  owner.use_proxy({.host = "127.0.0.1", .port = local_port(proxy), .type = ProxyType::kSocks5});
  OutputIOBufPtr unsendable = copy_into_output_buffer(bytes_of("lost"), Placement::kBack);
  unsendable->destination = {ipv4(192, 0, 2, 1), 9};
  ASSERT_EQ(CSWM_API_AddOutputIOBufToUDPConn(std::move(unsendable)), 0U);
  const Fd stuck = accept_tcp(proxy);
  ASSERT_EQ(to_hex(receive_up_to(stuck, 4)), "05020002");

  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(queue(bytes_of("up")), 0U);
    ASSERT_EQ(to_text(session.read()), "up");
    session.write(bytes_of("down"));
    ASSERT_TRUE(owner.await_arrivals(i + 1));
  }
  char next = 0;
  ASSERT_EQ(recv(stuck.get(), &next, 1, MSG_DONTWAIT), -1) << "the exchange goes on meanwhile";

  // The proxy's time to answer begins when the greeting has gone.
  EXPECT_TRUE(eventually([&] {
    advance_monotonic_clock(30s);
    return recv(stuck.get(), &next, 1, MSG_DONTWAIT) == 0;
  }));
  EXPECT_EQ(owner.udp_renewals, 0);
  EXPECT_EQ(owner.tls_losses, 0);
}

TEST_F(TlsTraffic, NothingIsResumedWhileTheNetworkIsSuspended) {
  sdk_state().network_suspended = true;
  CSWM_API_ResumeAllConn(ipv4(127, 0, 0, 2));
  EXPECT_TRUE(session.read().empty());
  EXPECT_EQ(owner.tls_losses, 0);

  sdk_state().network_suspended = false;
  expect_resume();
  HostEndpoint called;
  host::local_endpoint(session.socket.get(), called);
  EXPECT_EQ(called.address, ipv4(127, 0, 0, 2));
}

TEST_F(TlsTraffic, ACertificateRefusedInARenegotiationIsReported) {
  const Credential own = issue_self_signed("unknown to the gateway");
  const ClientCertImportInfo info{own.certificate.data(),
                                  own.key.data(),
                                  static_cast<uint32_t>(own.certificate.size()),
                                  static_cast<uint32_t>(own.key.size()),
                                  YRN_CERT_PEM,
                                  YRN_CERT_PEM};
  ASSERT_EQ(CMTM_API_ImportClientCACertFromFile(info, nullptr), 0U);
  CSWM_API_DestroyTunnel();
  session = log_in(peer);
  owner.register_pending = true;

  SSL* const ssl = session.ssl.get();
  SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
  SSL_set_options(ssl, SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
  SSL_renegotiate(ssl);
  EXPECT_TRUE(session.read().empty());
  EXPECT_TRUE(eventually([&] { return owner.certificate_refusals == 1; }));
  EXPECT_TRUE(CSWM_API_IsHandshakeFailed());
}

TEST_F(TlsTraffic, AClosingConnectionWritesItsQueueTakesNoMoreAndIsNotResumed) {
  queue(bytes_of("close"), Placement::kFront);
  CSWM_API_WaitForDestroyTunnel();
  EXPECT_EQ(queue(bytes_of("dropped")), 0U);
  EXPECT_EQ(to_text(session.read()), "close");

  session.write(bytes_of("answer"));
  SSL_shutdown(session.ssl.get());
  EXPECT_TRUE(session.read().empty());
  settle();
  EXPECT_EQ(owner.arrivals().size(), 1U);
  EXPECT_EQ(owner.tls_losses, 0);
}

TEST_F(TlsTraffic, ADeletedConnectionDrainsFirst) {
  for (size_t i = 0; i < 200; ++i) queue(packet(i));
  CSWM_API_DestroyTunnel();
  EXPECT_EQ(queue(bytes_of("refused")), 1U);
  for (size_t i = 0; i < 200; ++i) ASSERT_TRUE(session.read() == packet(i));
  EXPECT_TRUE(session.read().empty());
}

TEST_F(TlsTraffic, AConnectionThatCannotDrainLeavesTheNextTunnelAlone) {
  const auto blocks = pool_blocks_in_use();
  flood();
  CSWM_API_DestroyTunnel();
  EXPECT_EQ(CSWM_API_GetConnTypeMask(), 0U);
  session.write(bytes_of("old"));

  const PeerSession next = log_in(peer);
  advance_monotonic_clock(3s);
  settle();
  EXPECT_EQ(CSWM_API_GetConnCount(), 1U);
  EXPECT_EQ(CSWM_API_GetConnTypeMask(), kConnTypeTls);
  EXPECT_EQ(pool_blocks_in_use(), blocks);
  EXPECT_TRUE(owner.arrivals().empty());
  queue(bytes_of("new"));
  EXPECT_EQ(to_text(next.read()), "new");
}

// A flow of its own for each claim, alone among those of its protocol.
IpFlow flow_of(QueueClaim claim) {
  return {.destination = static_cast<uint32_t>(claim) + 1,
          .protocol = claim == QueueClaim::kStream ? kIpProtocolTcp : kIpProtocolUdp};
}

uint32_t queue_as(QueueClaim claim, ByteView record) {
  OutputIOBufPtr buffer = copy_into_output_buffer(record, Placement::kBack);
  buffer->claim = claim;
  buffer->flow = flow_of(claim);
  return CSWM_API_AddOutputIOBufToSSLConn(std::move(buffer));
}

size_t queued_in_all() {
  size_t all = 0;
  for (const QueueClaim claim :
       {QueueClaim::kDatagram, QueueClaim::kStream, QueueClaim::kStack, QueueClaim::kControl}) {
    all += queued_bytes(ConnType::kTls, claim);
  }
  return all;
}

// While the gateway reads nothing, datagrams and streams each fill the queue up to a bound of their
// own, whatever the other holds, the stack's own packets up to theirs for all together, and the
// tunnel's own messages never; a stream that was refused hears once of the drain.
TEST_F(TlsTraffic, EachClaimFillsTheQueueUpToItsBoundAndAStreamHearsOfTheDrain) {
  init_low_memory_thresholds();
  const Bytes record = pattern(1000);
  size_t queued = 0;
  const auto fill = [&](QueueClaim claim) {
    for (size_t tries = 0; queue_as(claim, record) == 0; ++tries) {
      ASSERT_LT(tries, kFlood * 100);
      ++queued;
    }
    EXPECT_FALSE(CSWM_API_HasRoomOnSSLConn(claim, flow_of(claim)));
  };
  for (const QueueClaim claim : {QueueClaim::kDatagram, QueueClaim::kStream}) {
    fill(claim);
    EXPECT_GE(queued_bytes(ConnType::kTls, claim), queue_bound(claim));
    EXPECT_LT(queued_bytes(ConnType::kTls, claim), queue_bound(claim) + record.size());
  }
  fill(QueueClaim::kStack);
  EXPECT_GE(queued_in_all(), queue_bound(QueueClaim::kStack));
  EXPECT_LT(queued_in_all(), queue_bound(QueueClaim::kStack) + record.size());
  EXPECT_GT(queued_bytes(ConnType::kTls, QueueClaim::kStack), 0U);
  EXPECT_LT(queue_bound(QueueClaim::kStack), pool_size_bytes() / 6);
  EXPECT_EQ(queue_as(QueueClaim::kControl, record), 0U);
  ++queued;
  EXPECT_EQ(owner.room_returns.load(), 0);

  for (size_t i = 0; i < queued; ++i) ASSERT_EQ(session.read(), record) << i;
  EXPECT_TRUE(eventually([&] { return queued_in_all() == 0; }));
  settle();
  EXPECT_EQ(owner.room_returns.load(), 1);
  EXPECT_TRUE(CSWM_API_HasRoomOnSSLConn(QueueClaim::kDatagram, flow_of(QueueClaim::kDatagram)));
}

// Other streams keep the queue nearly full, and a stream that found no room there hears of room as
// soon as a segment of a stream has left it, not once the queue has drained to some mark.
TEST_F(TlsTraffic, AStreamThatFoundNoRoomHearsOfItAsSoonAsAStreamSegmentLeaves) {
  init_low_memory_thresholds();
  const Bytes record = pattern(1000);
  size_t queued = 0;
  for (size_t tries = 0; queue_as(QueueClaim::kStream, record) == 0; ++tries) {
    ASSERT_LT(tries, kFlood * 100);
    ++queued;
  }
  EXPECT_FALSE(CSWM_API_HasRoomOnSSLConn(QueueClaim::kStream, flow_of(QueueClaim::kStream)));
  size_t read = 0;
  for (; read < queued && owner.room_returns.load() == 0; ++read) {
    ASSERT_EQ(session.read(), record) << read;
  }
  EXPECT_EQ(owner.room_returns.load(), 1);
  EXPECT_LT(read * record.size(), queue_bound(QueueClaim::kStream) / 4)
      << read << " of " << queued << " records read";
  for (; read < queued; ++read) ASSERT_EQ(session.read(), record) << read;
}

}  // namespace
}  // namespace yrn
