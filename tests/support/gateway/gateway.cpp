// The test gateway's thread and its descriptors.

#include "support/gateway/gateway.h"

#include <fcntl.h>
#include <openssl/pem.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "support/certificates.h"
#include "support/gateway/sessions.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr int kBurst = 64;                  // packets from one source before the others' turn
constexpr size_t kMaxBacklog = 1 << 20;     // beyond it the kernel's packets wait in the TUN queue
constexpr int kUdpReceiveBuffer = 4 << 20;  // so that a burst is not lost before it is counted

TlsContext server_context(const Credential& credential, const GatewayScript& script) {
  const std::string pem = credential.certificate + credential.key;
  const std::shared_ptr<BIO> text(BIO_new_mem_buf(pem.c_str(), -1), BIO_free);
  const std::shared_ptr<X509> certificate(PEM_read_bio_X509(text.get(), {}, {}, {}), X509_free);
  const std::shared_ptr<EVP_PKEY> key(PEM_read_bio_PrivateKey(text.get(), {}, {}, {}),
                                      EVP_PKEY_free);

  TlsContext context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  SSL_CTX_use_certificate(context.get(), certificate.get());
  SSL_CTX_use_PrivateKey(context.get(), key.get());
  SSL_CTX_set_security_level(context.get(), 0);
  SSL_CTX_set_min_proto_version(context.get(), TLS1_VERSION);
  if (script.tls10_only) SSL_CTX_set_max_proto_version(context.get(), TLS1_VERSION);
  if (!script.client_ca_file.empty()) {
    SSL_CTX_load_verify_file(context.get(), script.client_ca_file.c_str());
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  return context;
}

}  // namespace

class Gateway::Server {
 public:
  Server(GatewayScript initial, uint16_t port)
      : script(std::move(initial)), listener(listen_tcp(port)) {
    fcntl(listener.get(), F_SETFL, O_NONBLOCK);
    setsockopt(udp.get(), SOL_SOCKET, SO_RCVBUFFORCE, &kUdpReceiveBuffer, sizeof kUdpReceiveBuffer);
    thread_ = std::thread([this] { serve(); });
  }

  ~Server() {
    act([&] { stopping_ = true; });
    thread_.join();
  }

  template <typename Action>
  auto inspect(Action action) {
    const std::lock_guard lock(mutex_);
    return action();
  }

  // The thread then flushes what the action wrote, and heeds what it changed.
  void act(const std::function<void()>& action) {
    inspect(action);
    eventfd_write(wake_.get(), 1);
  }
  void on_each_stream(const std::function<void(RecordStream&)>& action) {
    act([&] { std::ranges::for_each(streams_, action); });
  }
  void on_each_session(const std::function<void(Session&)>& action) {
    act([&] { std::ranges::for_each(sessions.all(), action); });
  }

  double busy_seconds() {
    clockid_t clock{};
    timespec time{};
    pthread_getcpuclockid(thread_.native_handle(), &clock);
    clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
  }

  GatewayScript script;
  GatewayJournal journal;
  const NetworkNamespace network;
  const Fd tun = network.run([] { return open_tun_device(kPrivateHost, kPrivatePrefixLength); });
  const Fd listener;
  const Fd udp = bind_udp();
  Sessions sessions{script, journal, tun, udp};

 private:
  enum Watch { kWake, kListener, kUdp, kTun, kFirstStream };

  void serve() {
    std::unique_lock lock(mutex_);
    std::vector<pollfd> watched;
    while (!stopping_) {
      list_watched(watched);
      lock.unlock();
      poll(watched.data(), watched.size(), -1);
      lock.lock();

      eventfd_t ignored;
      if (watched[kWake].revents) eventfd_read(wake_.get(), &ignored);
      const bool records = read_streams(std::span(watched).subspan(kFirstStream));
      const bool datagrams = watched[kUdp].revents != 0;
      if (watched[kListener].revents) accept_connection();
      if (datagrams) read_datagrams();
      // The kernel answers a forwarded packet before the write returns.
      if (records || datagrams || watched[kTun].revents) read_tun();
      flush_streams();
    }
  }

  void list_watched(std::vector<pollfd>& watched) const {
    watched = {{wake_.get(), POLLIN},
               {listener.get(), POLLIN},
               {udp.get(), POLLIN},
               {congested() ? -1 : tun.get(), POLLIN}};
    for (const RecordStream& stream : streams_) {
      const short events = (is_read(stream) ? POLLIN : 0) | (stream.backlog() ? POLLOUT : 0);
      watched.push_back({events ? stream.descriptor() : -1, events});
    }
  }

  bool is_read(const RecordStream& stream) const {
    return stream.established() ? !script.stop_reading : !script.stall_handshake;
  }

  bool congested() const {
    return std::ranges::any_of(streams_, [](const auto& s) { return s.backlog() > kMaxBacklog; });
  }

  void accept_connection() {
    Fd socket = accept_tcp(listener);
    if (!socket) return;
    streams_.emplace_back(
        std::move(socket),
        server_context(script.trusted_certificate ? trusted_ : untrusted_, script),
        RecordStream::Role::kServer);
    ++journal.connections_accepted;
  }

  bool read_streams(std::span<const pollfd> watched) {
    bool any = false;
    auto entry = watched.begin();
    for (RecordStream& stream : streams_) {
      if (!(entry++)->revents || !is_read(stream)) continue;
      // What is left in the socket, unlike what OpenSSL has read ahead, shows at the next poll.
      do {
        const View record = stream.read();
        if (record.empty()) break;
        sessions.on_record(stream, record);
        any = true;
      } while (SSL_has_pending(stream.tls()));
    }
    return any;
  }

  void read_datagrams() {
    for (int i = 0; i < kBurst; ++i) {
      sockaddr_in sender{};
      socklen_t sender_size = sizeof sender;
      const ssize_t size = recvfrom(udp.get(), buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr*>(&sender), &sender_size);
      if (size < 0) return;
      sessions.on_datagram(View(buffer_).first(static_cast<size_t>(size)), sender);
    }
  }

  void read_tun() {
    for (int i = 0; i < kBurst && !congested(); ++i) {
      const ssize_t size = read(tun.get(), buffer_.data(), buffer_.size());
      if (size <= 0) return;
      sessions.to_client(View(buffer_).first(static_cast<size_t>(size)));
    }
  }

  void flush_streams() {
    for (RecordStream& stream : streams_) {
      stream.flush();
      if (stream.ended()) sessions.on_stream_ended(stream);
    }
    streams_.remove_if([](const RecordStream& stream) { return stream.ended(); });
    journal.connections_open = streams_.size();
  }

  const Credential trusted_ = issue_by_test_ca("gateway");
  const Credential untrusted_ = issue_self_signed("gateway");
  const Fd wake_{eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
  std::list<RecordStream> streams_;
  std::array<uint8_t, 4096> buffer_{};
  bool stopping_ = false;
  std::mutex mutex_;
  std::thread thread_;
};

std::vector<Message> GatewayJournal::of_type(Msg type) const {
  std::vector<Message> found;
  std::ranges::copy_if(messages, std::back_inserter(found),
                       [&](const Message& message) { return message.type == type; });
  return found;
}

Gateway::Gateway(GatewayScript script, uint16_t port)
    : server_(std::make_unique<Server>(std::move(script), port)) {}

Gateway::~Gateway() = default;

uint16_t Gateway::port() const { return local_port(server_->listener); }
uint16_t Gateway::udp_port() const { return local_port(server_->udp); }
const NetworkNamespace& Gateway::network() const { return server_->network; }

void Gateway::change_script(const std::function<void(GatewayScript&)>& change) {
  server_->act([&] { change(server_->script); });
}

GatewayJournal Gateway::journal() const {
  return server_->inspect([&] { return server_->journal; });
}

double Gateway::busy_seconds() const { return server_->busy_seconds(); }

size_t Gateway::count(Msg type) const {
  return server_->inspect(
      [&] { return std::ranges::count(server_->journal.messages, type, &Message::type); });
}

bool Gateway::await(Msg type, size_t wanted) const {
  return eventually([&] { return count(type) >= wanted; });
}

void Gateway::reset_connections() { server_->on_each_stream(&RecordStream::reset); }
void Gateway::close_connections_cleanly() { server_->on_each_stream(&RecordStream::close_cleanly); }
void Gateway::renegotiate() { server_->on_each_stream(&RecordStream::renegotiate); }

void Gateway::demand_certificate() {
  server_->on_each_stream([](RecordStream& stream) {
    SSL_set_verify(stream.tls(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    SSL_set_options(stream.tls(), SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
    stream.renegotiate();
  });
}

void Gateway::send_record(View record) {
  server_->on_each_stream([&](RecordStream& stream) { stream.write(record); });
}

void Gateway::send(const Message& message) {
  server_->on_each_session([&](Session& session) { session.send(message); });
}

void Gateway::send_datagram(View datagram) {
  server_->on_each_session(
      [&](Session& session) { server_->sessions.send_datagram(session, datagram); });
}

void Gateway::kick() { send({Msg::kClose}); }

void Gateway::change_key(bool genuine) {
  server_->on_each_session([&](Session& session) { session.change_key(genuine); });
}

void Gateway::ask_to_compress(const RtpFlow& flow) {
  server_->on_each_session([&](Session& session) {
    session.flows_in[flow.id] = flow;
    session.send(flow.announcement(Msg::kCompressFlow));
  });
}

void Gateway::offer_to_compress(const RtpFlow& flow) {
  server_->on_each_session([&](Session& session) {
    session.flows_offered[flow.id] = flow;
    session.send(flow.announcement(Msg::kDecompressFlow));
  });
}

// A connected socket takes datagrams from its peer alone.
void Gateway::close_udp_port() {
  const sockaddr_in self = endpoint(kLoopback, udp_port());
  require(connect(server_->udp.get(), reinterpret_cast<const sockaddr*>(&self), sizeof self) == 0,
          "connect");
}

void Gateway::send_packet(View packet) {
  server_->act([&] { server_->sessions.to_client(packet); });
}

}  // namespace yrn::test
