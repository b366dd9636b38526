#include "far_side.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "connection.h"
#include "payload.h"
#include "support/gateway/gateway.h"
#include "support/gateway/tun_client.h"
#include "support/process.h"
#include "support/web_server.h"

namespace yrn::test {
namespace {

// How an account crosses the lifeline: this, then a double for each thread.
struct AccountHead {
  size_t udp_packets;
  size_t bulk_connections;
  double yardstick_seconds;
  size_t threads;
};

// The bulk server's connections so far, each counted once a thread of its own waits for its order.
constinit std::atomic<size_t> g_bulk_connections{0};

// A fault ends the connection without its receipt, which the client misses.
void serve_order(const ConnectionPtr& client) try {
  g_bulk_connections.fetch_add(1, std::memory_order_relaxed);
  Order order{};
  if (!client->receive(bytes_of(order))) return;
  if (order.direction == Direction::kDown) return client->send_payload(order.size);
  client->receive_payload(order.size);
  client->send_payload(kReceiptSize);
} catch (const std::exception& error) {
  std::fprintf(stderr, "bench: at the server, %s\n", error.what());
}

void serve_orders(const Fd& listener) {
  for (;;) {
    if (Fd socket = accept_tcp(listener)) {
      std::thread(serve_order, kernel_connection(std::move(socket))).detach();
    }
  }
}

void write_payload(const std::string& path, size_t size) {
  std::ofstream file(path);
  for (size_t done = 0; done < size; done += kChunkSize) {
    file << to_text(payload_at(done, size - done));
  }
}

// The library has some 4000 ports and meets an old one within seconds. A server that still held it
// in TIME_WAIT after an upload would ignore the first SYN.
void forget_closed_connections() {
  std::ofstream("/proc/sys/net/ipv4/tcp_max_tw_buckets") << 0;
  // Up to a minute of FIN_WAIT2 is spent in the same table: a client still reading would be reset.
  constexpr int kFinWaitSeconds = 120;
  std::ofstream("/proc/sys/net/ipv4/tcp_fin_timeout") << kFinWaitSeconds;
}

void serve(const Fd& lifeline, const NetworkNamespace& yardstick_network, size_t web_file_size) {
  const Gateway gateway({}, kGatewayPort);
  gateway.network().run(forget_closed_connections);
  const WebServer web(gateway.network());
  write_payload(web.path(kWebFile), web_file_size);
  const EchoServer echo(gateway.network(), kEchoPort);
  std::thread(serve_orders, gateway.network().run([] { return listen_tcp(kBulkPort); })).detach();
  const TunClient yardstick(kGatewayPort, yardstick_network);

  while (!receive_up_to(lifeline, 1).empty()) {
    std::vector<double> threads = gateway.busy_seconds();
    AccountHead head{gateway.journal().udp_packets_out, g_bulk_connections.load(),
                     yardstick.busy_seconds(), threads.size()};
    send_all(lifeline, bytes_of(head));
    send_all(lifeline,
             {reinterpret_cast<const uint8_t*>(threads.data()), sizeof(double) * threads.size()});
  }
}

}  // namespace

FarSide::FarSide(size_t web_file_size) {
  int ends[2];
  require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "socketpair");
  lifeline_ = Fd(ends[0]);
  Fd far_end(ends[1]);

  pid_ = fork();
  require(pid_ >= 0, "fork");
  if (pid_ == 0) {
    lifeline_.reset();
    serve(far_end, yardstick_network_, web_file_size);
    _exit(0);
  }
  far_end.reset();
  gateway_account();
}

FarSide::~FarSide() {
  lifeline_.reset();
  wait_for_exit(pid_);
}

GatewayAccount FarSide::gateway_account() const {
  AccountHead head{};
  const auto receive = [&](std::span<uint8_t> into) {
    const Bytes bytes = receive_up_to(lifeline_, into.size());
    check(bytes.size() == into.size(), "the gateway does not run");
    std::ranges::copy(bytes, into.begin());
  };
  check(send_all(lifeline_, Bytes(1)), "the gateway does not run");
  receive(bytes_of(head));
  GatewayAccount account{std::vector<double>(head.threads), head.yardstick_seconds,
                         head.udp_packets, head.bulk_connections};
  receive({reinterpret_cast<uint8_t*>(account.busy_seconds.data()), sizeof(double) * head.threads});
  return account;
}

double gateway_load(const GatewayAccount& before, const GatewayAccount& after, double seconds) {
  double busiest = 0;
  for (size_t i = 0; i < after.busy_seconds.size(); ++i) {
    const double earlier = i < before.busy_seconds.size() ? before.busy_seconds[i] : 0;
    busiest = std::max(busiest, after.busy_seconds[i] - earlier);
  }
  return 100 * busiest / seconds;
}

}  // namespace yrn::test
