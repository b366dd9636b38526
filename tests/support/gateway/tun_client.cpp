/*
 * Logs in to the gateway over TLS, opens a TUN device with the address it was given, then moves
 * packets between the two on one thread. The login runs in the constructor and ends before that
 * thread starts, so the two never use the stream at once. The destructor stops the thread through
 * an eventfd.
 */
#include "support/gateway/tun_client.h"

#include <poll.h>
#include <sys/eventfd.h>

#include "support/gateway/gateway.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr int kBurst = 64;
constexpr size_t kMaxBacklog = 1 << 20;

TlsContext client_context() {
  TlsContext context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  SSL_CTX_set_max_proto_version(context.get(), TLS1_2_VERSION);
  return context;
}

}  // namespace

TunClient::TunClient(uint16_t gateway_port, const NetworkNamespace& network)
    : TunClient(connect_tcp(kLoopback, gateway_port), network) {}

TunClient::TunClient(Fd gateway_connection, const NetworkNamespace& network)
    : stream_(std::move(gateway_connection), client_context(), RecordStream::Role::kClient),
      stop_(eventfd(0, EFD_CLOEXEC)) {
  const uint32_t address = log_in();
  tun_ = network.run([&] { return open_tun_device(address, kPrivatePrefixLength); });
  thread_ = std::thread([this] {
    const ThreadMeters::Meter meter(meters_);
    move_packets();
  });
}

TunClient::~TunClient() {
  // The thread may be in a poll without a timeout, and this wakes it; the join then keeps the
  // members alive until it has left them.
  eventfd_write(stop_.get(), 1);
  thread_.join();
}

double TunClient::busy_seconds() const {
  const std::vector<double> seconds = meters_.seconds();
  // Only one thread is metered; the list is empty until it has started its meter.
  return seconds.empty() ? 0 : seconds.front();
}

uint32_t TunClient::log_in() {
  std::optional<Message> response;
  const auto exchange = [&] {
    stream_.receive();
    response = Message::decode(stream_.read());
    stream_.flush();
  };
  require(eventually([&] { return exchange(), stream_.established(); }), "TLS handshake");
  stream_.write(Message{Msg::kRegister}.encode());
  require(eventually([&] { return exchange(), response.has_value(); }), "login");
  return response->number(Tag::kAddress).value();
}

void TunClient::move_packets() {
  std::array<uint8_t, 2048> packet{};
  while (!stream_.ended()) {
    // POLLOUT only with data waiting: a writable socket would otherwise end each poll at once and
    // spin the loop.
    const short stream_events = POLLIN | (stream_.backlog() ? POLLOUT : 0);
    // poll ignores a negative descriptor, so with more than 1 MiB of backlog the device waits
    // until the stream drains.
    pollfd watched[] = {{stop_.get(), POLLIN},
                        {stream_.descriptor(), stream_events},
                        {stream_.backlog() > kMaxBacklog ? -1 : tun_.get(), POLLIN}};
    poll(watched, std::size(watched), -1);
    if (watched[0].revents) return;

    if (watched[1].revents) stream_.receive();
    for (View record = stream_.read(); !record.empty(); record = stream_.read()) {
      write(tun_.get(), record.data(), record.size());
    }
    // At most 64 packets a round, so a busy device cannot hold up the gateway's records or the
    // stop.
    for (int i = 0; i < kBurst && stream_.backlog() <= kMaxBacklog; ++i) {
      const ssize_t size = read(tun_.get(), packet.data(), packet.size());
      if (size <= 0) break;
      stream_.write(View(packet).first(static_cast<size_t>(size)));
    }
    stream_.flush();
  }
}

}  // namespace yrn::test
