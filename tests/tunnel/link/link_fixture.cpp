#include "tunnel/link/link_fixture.h"

#include <csignal>

#include "support/library/os_fixture.h"
#include "support/temp_dir.h"
#include "tunnel/crypto/certificate_formats.h"
#include "tunnel/link/ca_table.h"
#include "tunnel/link/task.h"

namespace yrn::test {

std::vector<NotingOwner::Arrival> NotingOwner::arrivals() const {
  const std::lock_guard lock(mutex_);
  return arrivals_;
}

bool NotingOwner::await_arrivals(size_t count) const {
  return eventually([&] {
    const std::lock_guard lock(mutex_);
    return arrivals_.size() >= count;
  });
}

void NotingOwner::use_proxy(ProxySettings settings) {
  const std::lock_guard lock(mutex_);
  proxy_ = std::move(settings);
}

ProxySettings NotingOwner::proxy_settings() {
  const std::lock_guard lock(mutex_);
  return proxy_;
}

void NotingOwner::datagram_received(MutableBytes datagram, HostEndpoint, bool from_gateway) {
  const std::lock_guard lock(mutex_);
  arrivals_.push_back({{datagram.begin(), datagram.end()}, from_gateway});
}

bool NotingOwner::send_resume_request() {
  return CSWM_API_AddOutputIOBufToSSLConn(
             copy_into_output_buffer(bytes_of(kResumeRequest), Placement::kFront)) == 0;
}

void PeerSession::write(ByteView record) const {
  require(SSL_write(ssl.get(), record.data(), record.size()) > 0, "SSL_write");
}

Bytes PeerSession::read() const {
  Bytes record(SSL3_RT_MAX_PLAIN_LENGTH);
  record.resize(std::max(SSL_read(ssl.get(), record.data(), record.size()), 0));
  return record;
}

TlsPeer::TlsPeer(const Credential& credential) : context_(SSL_CTX_new(TLS_server_method())) {
  const X509Ptr certificate = CSWM_SSL_GetX509FromBuf(bytes_of(credential.certificate));
  const KeyPtr key = CMTM_GetPrivateKeyFromBuf(bytes_of(credential.key), nullptr);
  require(SSL_CTX_use_cert_and_key(context_.get(), certificate.get(), key.get(), nullptr, 1) == 1,
          "the peer's certificate");
}

void TlsPeer::speak_only(int version) {
  SSL_CTX_set_security_level(context_.get(), 0);
  SSL_CTX_set_min_proto_version(context_.get(), version);
  SSL_CTX_set_max_proto_version(context_.get(), version);
}

PeerSession TlsPeer::accept() const {
  PeerSession session{accept_socket(), SslPtr{SSL_new(context_.get())}};
  SSL_set_fd(session.ssl.get(), session.socket.get());
  if (SSL_accept(session.ssl.get()) != 1) return {};
  return session;
}

Link::Link() {
  isolate_network();
  start_os();
  require(CSWM_Init(), "CSWM_Init");
  CSWM_API_SetOwner(owner);
  CSWM_API_AddCAToTable(read_file(test_ca_file()));
  task_ = std::thread([this] {
    while (!stopping_) CSWM_Poll();
  });

  // The peer, in this thread, may write to a closed socket. The link's thread stays exposed.
  sigset_t broken_pipe;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
}

Link::~Link() {
  stopping_ = true;
  CSWM_API_WakeUp();
  task_.join();
  CSWM_TaskEntryExit();
}

std::future<int32_t> Link::start_login(uint16_t port) {
  return std::async(std::launch::async, [port] {
    int32_t error = 0;
    const uint32_t result = CSWM_API_CreateSSLConnect("127.0.0.1", port, error);
    EXPECT_EQ(result, error != 0 ? 1U : 0U);
    return error;
  });
}

PeerSession Link::log_in(const TlsPeer& peer) {
  auto login = start_login(peer.port());
  PeerSession session = peer.accept();
  require(login.get() == 0, "login");
  return session;
}

uint32_t Link::queue(ByteView record, Placement placement) {
  return CSWM_API_AddOutputIOBufToSSLConn(copy_into_output_buffer(record, placement));
}

void Link::settle() {
  const int wanted = owner.passes + 2;
  ASSERT_TRUE(eventually([&] {
    CSWM_API_WakeUp();
    return owner.passes >= wanted;
  }));
}

}  // namespace yrn::test
