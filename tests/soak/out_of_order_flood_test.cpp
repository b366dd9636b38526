// A server behind the gateway that sends tiny segments past a gap on each of the connections that
// the application made to it, and the application that then closes them first: what waited behind
// the gaps must go back to the pool with the closes, not with the connections' end.

#include <chrono>
#include <iostream>
#include <vector>

#include "net/socket/pcb.h"
#include "net/tcp/connection.h"
#include "os/global_section.h"
#include "os/memory/level.h"
#include "support/client/client.h"
#include "support/client/tunnel_socket.h"
#include "support/crafted.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr uint16_t kServerPort = 7070;
constexpr int kConnections = 12;
constexpr uint32_t kSegmentsEach = 256;
// What the closes may leave of the figure from before the flood: noise, not queues.
constexpr uint32_t kSlackBytes = 64 << 10;
constexpr auto kBackWithin = std::chrono::seconds(5);

// The library's side of one connection as the server's segments must meet it.
struct Receiver {
  uint16_t local_port = 0;
  uint32_t next_expected = 0;
  uint32_t next_sent = 0;
};

// PCBs keep their ports in network order.
Receiver receiver_of(const TunnelSocket& socket) {
  Receiver receiver{.local_port = socket.local_port()};
  const GlobalSection section;
  for_each_pcb(g_tcp->pcbs, [&](const INPCB& pcb) {
    if (pcb.inp_pPpcb && pcb.inp_usLPort == swap16(receiver.local_port) &&
        pcb.inp_usFPort == swap16(kServerPort)) {
      receiver.next_expected = pcb.inp_pPpcb->ulRcvNxt;
      receiver.next_sent = pcb.inp_pPpcb->ulSndNxt;
    }
  });
  return receiver;
}

uint32_t segments_received(const TunnelSocket& socket) {
  const uint16_t port = socket.local_port();
  uint32_t count = 0;
  const GlobalSection section;
  for_each_pcb(g_tcp->pcbs, [&](const INPCB& pcb) {
    if (pcb.inp_pPpcb && pcb.inp_usLPort == swap16(port)) count = pcb.inp_pPpcb->ulRcvPackets;
  });
  return count;
}

class OutOfOrderFlood : public TunnelTest {
 protected:
  void SetUp() override { ASSERT_TRUE(log_in()); }

  // One byte every second byte past the gap of the byte that is next.
  void fill_queue(const TunnelSocket& socket) {
    const Receiver receiver = receiver_of(socket);
    ASSERT_NE(receiver.next_expected, 0U);
    const uint32_t before = segments_received(socket);
    for (uint32_t n = 0; n < kSegmentsEach; ++n) {
      gateway.send_packet(tcp_packet(kPrivateHost, client.address(),
                                     {.flags = kAck,
                                      .seq = receiver.next_expected + 1 + 2 * n,
                                      .ack = receiver.next_sent,
                                      .data = {'x'},
                                      .source_port = kServerPort,
                                      .destination_port = receiver.local_port}));
    }
    ASSERT_TRUE(eventually([&] { return segments_received(socket) - before >= kSegmentsEach; }));
  }
};

TEST_F(OutOfOrderFlood, QueuesOfConnectionsClosedFirstGoBackToThePool) {
  const Fd listener = gateway.network().run([] { return listen_tcp(kServerPort); });
  std::vector<TunnelSocket> sockets;
  std::vector<Fd> accepted;  // held open, so that the server never closes its side
  for (int n = 0; n < kConnections; ++n) {
    sockets.push_back(TunnelSocket::connected_to(kServerPort));
    accepted.push_back(accept_tcp(listener));
    ASSERT_TRUE(accepted.back());
  }
  const uint32_t free_connected = VOS_MemAvailable();
  for (const TunnelSocket& socket : sockets) {
    fill_queue(socket);
    if (HasFatalFailure()) return;
  }
  const uint32_t free_flooded = VOS_MemAvailable();
  EXPECT_GT(free_connected - free_flooded, kConnections * kSlackBytes / 4) << "queues were held";

  sockets.clear();
  const auto closed = std::chrono::steady_clock::now();
  const bool back = eventually([&] { return VOS_MemAvailable() + kSlackBytes >= free_connected; },
                               std::chrono::duration_cast<std::chrono::milliseconds>(kBackWithin));
  std::cout << "free pool memory " << free_connected << " connected, " << free_flooded
            << " with the queues full, " << VOS_MemAvailable() << " after " << seconds_since(closed)
            << " s of the closes\n";
  EXPECT_TRUE(back);
}

}  // namespace
}  // namespace yrn::test
