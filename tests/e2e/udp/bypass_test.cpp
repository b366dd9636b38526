// Two clients of one gateway, each in a process of its own.

#include <poll.h>
#include <sys/wait.h>

#include <array>

#include "support/client/client.h"
#include "support/client/tunnel_socket.h"
#include "support/echo_server.h"
#include "support/process.h"

namespace yrn::test {
namespace {

// Runs two logged-in clients against one gateway and checks that their datagrams leave the gateway
// for a direct path, and come back to it once that path is cut. The forked child logs in first,
// which gives it kFirstClientAddress, and echoes whatever reaches its port until the parent hangs
// up the socket pair. The parent runs the gateway and the second client, and tells the two paths
// apart by the gateway's relay counter and by a raw socket that sees the datagrams themselves.
constexpr uint32_t kPeerAddress = kFirstClientAddress;
constexpr YRN_TimeVal kMoment{0, 100'000};

// The other client, which sends back every datagram. Make it before anything starts a thread.
class Peer {
 public:
  // The child never returns from here: it serves, then leaves by _exit, so that the rest of the
  // test body runs in the parent alone.
  Peer() {
    std::array<int, 2> ends{};
    require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) == 0, "socketpair");
    line_ = Fd(ends[0]);
    Fd far_end(ends[1]);
    pid_ = fork();
    require(pid_ >= 0, "fork");
    if (pid_ != 0) return;
    line_ = std::move(far_end);
    serve();
    // Failed assertions are recorded in the child's own memory, so the exit status has to carry
    // them to the parent's destructor.
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }

  // The shutdown has to precede the wait, since it is what ends the child's loop. The raw status
  // is compared, so death by a signal counts as a failure as well as exit code 1.
  ~Peer() {
    shutdown(line_.get(), SHUT_RDWR);
    int status = 0;
    waitpid(pid_, &status, 0);
    EXPECT_EQ(status, 0);
  }

  [[nodiscard]] bool log_in(uint16_t gateway_port) const {
    Bytes port;
    put_be(port, 2, gateway_port);
    return send_all(line_, port) && receive_up_to(line_, 1).size() == 1;
  }

 private:
  // Until the test hangs up.
  void serve() const {
    const Bytes port = receive_up_to(line_, 2);
    if (port.size() < 2) return;
    Client client;
    ASSERT_TRUE(client.log_in(Client::login_info(get_be(port, 0, 2), YRN_TUNNEL_MODE_UDP)));
    const TunnelSocket socket(YRN_SOCK_DGRAM);
    ASSERT_EQ(socket.bind(kEchoPort), 0);
    // Sent after the bind, so that a datagram sent once log_in() has returned finds a socket on
    // the port.
    ASSERT_TRUE(send_all(line_, Bytes(1)));

    // A poll without a timeout yields 0 while the line is quiet and 1 once it is hung up. The wait
    // below lasts at most 100 ms, which bounds how late that is noticed.
    for (pollfd line{line_.get(), POLLIN}; poll(&line, 1, 0) == 0;) {
      if (socket.await_readable(&kMoment) <= 0) continue;
      YRN_SockAddrIn sender{};
      const Bytes datagram = socket.receive_datagram(&sender);
      socket.send_to(datagram, ntohs(sender.sin_port), ntohl(sender.sin_addr));
    }
  }

  Fd line_;
  pid_t pid_ = -1;
};

// The first byte of each datagram between two ports of this host, among those that a raw socket has
// seen since the last call.
std::vector<int> marks_between(const Fd& tap, uint16_t from, uint16_t to) {
  std::vector<int> marks;
  Bytes packet(2048);
  while (recv(tap.get(), packet.data(), packet.size(), MSG_DONTWAIT) > 0) {
    // The raw socket delivers the IP header too: 20 bytes of it and 8 of UDP put the payload at
    // offset 28.
    const Ipv4View ip{packet};
    if (ip.source_port() == from && ip.destination_port() == to) marks.push_back(packet[28]);
  }
  return marks;
}

// Routes the datagrams between two ports into a device that nobody reads.
Fd cut_path(uint16_t one, uint16_t other) {
  Fd device = open_tun_device(ipv4(10, 1, 0, 1), 24);
  // The local table is normally consulted at preference 0, ahead of any other rule. It moves to
  // 100, so that the rules at 10 below can win, and is added there before the old entry goes, so
  // that local lookup is never absent.
  must_run(
      "echo 1 > /proc/sys/net/ipv4/conf/tun0/route_localnet && ip route add default dev tun0 "
      "table 9 && ip rule add pref 100 lookup local && ip rule del pref 0");
  for (const auto& [from, to] : {std::pair(one, other), std::pair(other, one)}) {
    must_run("ip rule add pref 10 ipproto udp sport " + std::to_string(from) + " dport " +
             std::to_string(to) + " lookup 9");
  }
  return device;
}

TEST(Bypass, TwoClientsGoDirectAndFallBackWhenThatPathIsCut) {
  isolate_network();
  const Peer peer;
  Gateway gateway({.bypass = true});
  const auto latest_udp_port = [&] { return ntohs(gateway.journal().udp_client.sin_port); };
  ASSERT_TRUE(peer.log_in(gateway.port()));
  // The journal keeps one UDP endpoint, the latest, so the peer's port must be read before the
  // second client logs in.
  const uint16_t peer_port = latest_udp_port();
  Client client;
  ASSERT_TRUE(client.log_in(Client::login_info(gateway.port(), YRN_TUNNEL_MODE_UDP)));
  const uint16_t own_port = latest_udp_port();

  // Whether a fresh payload comes back in time. The echoes of earlier ones are passed over.
  const TunnelSocket socket(YRN_SOCK_DGRAM);
  uint64_t seed = 0;
  // The limit applies to each wait, not to the whole call. A new seed makes each payload differ
  // from those before it, so a late echo cannot pass for this one.
  const auto echoes = [&](const YRN_TimeVal& limit = {kPatience.count(), 0}) {
    const Bytes payload = pattern(200, ++seed);
    socket.send_to(payload, kEchoPort, kPeerAddress);
    while (socket.await_readable(&limit) > 0) {
      if (socket.receive_datagram() == payload) return true;
    }
    return false;
  };
  const auto relayed = [&] { return gateway.journal().relayed; };

  ASSERT_TRUE(echoes());
  // One echo crosses the gateway twice, there and back.
  EXPECT_GE(relayed(), 2U);
  // The direct path takes over at no fixed moment, so echoes are repeated until one completes
  // without moving the relay counter.
  ASSERT_TRUE(eventually([&] {
    const size_t before = relayed();
    return echoes() && relayed() == before;
  }));

  const Fd tap(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_UDP));
  const size_t relayed_before = relayed();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(echoes());
  EXPECT_EQ(relayed(), relayed_before);
  const std::vector<int> marks = marks_between(tap, own_port, peer_port);
  EXPECT_GE(marks.size(), 20U);
  EXPECT_EQ(marks, std::vector(marks.size(), 0x75));

  const Fd cut = cut_path(own_port, peer_port);
  // The loss is not noticed at once, so the first echo after the cut gets no answer within 100 ms.
  EXPECT_FALSE(echoes(kMoment));
  ASSERT_TRUE(eventually([&] {
    socket.send_to(Bytes(1), kEchoPort, kPeerAddress);
    return socket.await_readable(&kMoment) > 0 && socket.receive_datagram() == Bytes(1);
  }));
  EXPECT_GT(relayed(), relayed_before);
  EXPECT_TRUE(client.take_reports().empty());
}

}  // namespace
}  // namespace yrn::test
