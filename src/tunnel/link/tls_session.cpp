#include "tunnel/link/tls_session.h"

#include <openssl/err.h>

#include <algorithm>
#include <array>

#include "log/log.h"
#include "os/kernel/sdk_state.h"
#include "traffic/counters.h"
#include "tunnel/crypto/client_certificate.h"
#include "tunnel/link/ca_table.h"
#include "tunnel/link/output_buffer.h"
#include "tunnel/link/tls_settings.h"

namespace yrn {
namespace {

constexpr size_t kRecordRoom = kMaxRecordSize + 2048;  // with header, padding and MAC
constexpr size_t kInputBufferSize = 64 * 1024;
constexpr size_t kOutputBufferSize = 32 * 1024 + kRecordRoom;

constexpr long kSessionTimeoutSeconds = 3000;
constexpr int kVerifyDepth = 9;

constexpr std::array kCertificateAlerts{SSL_AD_UNEXPECTED_MESSAGE,  SSL_AD_NO_CERTIFICATE,
                                        SSL_AD_BAD_CERTIFICATE,     SSL_AD_UNSUPPORTED_CERTIFICATE,
                                        SSL_AD_CERTIFICATE_REVOKED, SSL_AD_CERTIFICATE_EXPIRED,
                                        SSL_AD_CERTIFICATE_UNKNOWN, SSL_AD_UNKNOWN_CA};

void CSWM_SSLInfoCB(const SSL* ssl, int where, int value) {
  CswmSslCtx& tls = *static_cast<CswmSslCtx*>(SSL_get_app_data(ssl));
  if ((where & SSL_CB_HANDSHAKE_START) != 0) {
    tls.handshake_started = true;
    CSWM_NOTICE("Handshake start,SSL timeout is %ds", sdk_state().handshake_timeout_s.load());
  }
  if ((where & SSL_CB_HANDSHAKE_DONE) != 0) {
    tls.handshake_started = false;
    CSWM_NOTICE("Handshake done!");
  }
  if ((where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT) {
    CSWM_NOTICE("[%s]Alert error:[%s][%s]", "Read", SSL_alert_type_string_long(value),
                SSL_alert_desc_string_long(value));
    const auto description = static_cast<uint8_t>(value);
    if (std::ranges::count(kCertificateAlerts, description) != 0) tls.certificate_refused = true;
  }
}

bool choose_versions(SSL_CTX* context, TlsMethod method) {
  if (method == TlsMethod::kCurrent) {
    return SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION) == 1;
  }
  SSL_CTX_set_security_level(context, 0);
  SSL_CTX_set_options(context,
                      SSL_OP_LEGACY_SERVER_CONNECT | SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION);
  return SSL_CTX_set_min_proto_version(context, TLS1_VERSION) == 1 &&
         SSL_CTX_set_max_proto_version(context, TLS1_VERSION) == 1;
}

// Only the chain is checked: a gateway's certificate need not name its address.
bool require_verification(SSL_CTX* context) {
  CSWM_NOTICE("Set CA needed verify peer");
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  SSL_CTX_set_info_callback(context, CSWM_SSLInfoCB);
  SSL_CTX_set_verify_depth(context, kVerifyDepth);
  if (ca_table_size() == 0) return true;

  CSWM_NOTICE("Set peer CA");
  if (CSWM_AddCAFromTable(*SSL_CTX_get_cert_store(context)) != 0) {
    CSWM_ERR("Add CA from table error!");
    return false;
  }
  return true;
}

// Whether our own certificate is strong enough is for the gateway to say. OpenSSL would refuse to
// present one signed with SHA-1, and a bundle can hold no better.
void exempt_own_certificate(SSL_CTX* context) {
  static const auto standard_policy = SSL_CTX_get_security_callback(context);
  SSL_CTX_set_security_callback(context, [](const SSL* ssl, const SSL_CTX* ctx, int question,
                                            int bits, int nid, void* other, void* data) {
    const bool own =
        question == SSL_SECOP_EE_KEY || question == SSL_SECOP_CA_KEY || question == SSL_SECOP_CA_MD;
    return own ? 1 : standard_policy(ssl, ctx, question, bits, nid, other, data);
  });
}

bool present_client_certificate(SSL_CTX* context) {
  const auto identity = client_identity();
  if (!identity) return true;

  CSWM_NOTICE("Set client cert add private key!");
  exempt_own_certificate(context);
  if (SSL_CTX_use_certificate(context, identity->certificate.get()) != 1) {
    CSWM_ERR("The client cert is not set successfully to SSL CTX!");
    return false;
  }
  if (SSL_CTX_use_PrivateKey(context, identity->key.get()) != 1) {
    CSWM_ERR("The client private key is not set successfully to SSL CTX!");
    return false;
  }
  return true;
}

SslContextPtr make_context(TlsMethod method) {
  SslContextPtr context{SSL_CTX_new(TLS_client_method())};
  if (!context || !choose_versions(context.get(), method)) {
    CSWM_ERR("ctx new was failed! at HandShake!");
    return nullptr;
  }
  SSL_CTX_set_session_cache_mode(context.get(), SSL_SESS_CACHE_CLIENT);
  SSL_CTX_set_timeout(context.get(), kSessionTimeoutSeconds);
  const long mode = SSL_CTX_set_mode(context.get(), SSL_MODE_ENABLE_PARTIAL_WRITE);
  CSWM_NOTICE("Set mode to can partial write! ret:%ld", mode);
  if (must_verify_gateway() && !require_verification(context.get())) return nullptr;
  if (!present_client_certificate(context.get())) return nullptr;
  return context;
}

}  // namespace

void CswmSslCtx::close() {
  if (sock) VOS_Shutdown(sock.get(), HostShutdown::kBoth);
  *this = {.method = method};
}

void CswmSslCtx::receive() {
  if (!has_input_room()) return;
  char* room = nullptr;
  const int size = BIO_nwrite0(network.get(), &room);
  const int32_t count = VOS_Recv(sock.get(), mutable_bytes_at(room, size));
  if (count > 0) {
    BIO_nwrite(network.get(), &room, count);
    // The kernel leaves the mode again by itself, so it is asked anew after every receive.
    if (acknowledges_at_once) VOS_SetSockOpt(sock.get(), HostOption::kQuickAck, 1);
  } else if (count == 0 || VOS_GetSocketError() != kHostWouldBlock) {
    if (count < 0) socket_error = VOS_GetSocketError();
    input_ended = true;
    static_cast<void>(BIO_shutdown_wr(network.get()));
  }
}

bool CswmSslCtx::has_input_room() const { return BIO_ctrl_get_write_guarantee(network.get()) > 0; }

bool CswmSslCtx::has_input() const {
  // In a renegotiation SSL_read writes too, and may have to wait for room.
  if (SSL_want_write(ssl.get())) return !has_output();
  return input_ended || BIO_ctrl_wpending(network.get()) > 0;
}

bool CswmSslCtx::flush() {
  while (has_output()) {
    char* bytes = nullptr;
    const int size = BIO_nread0(network.get(), &bytes);
    const int32_t count = VOS_Send(sock.get(), bytes_at(bytes, size));
    if (count < 0) {
      if (VOS_GetSocketError() == kHostWouldBlock) break;
      socket_error = VOS_GetSocketError();
      return false;
    }
    BIO_nread(network.get(), &bytes, count);
    if (count < size) break;
  }
  return true;
}

bool CswmSslCtx::has_output() const { return BIO_ctrl_pending(network.get()) > 0; }

// A renegotiation is left to SSL_read, which can take the data that still arrives during it.
bool CswmSslCtx::can_take_record() const {
  return SSL_in_init(ssl.get()) == 0 &&
         BIO_ctrl_get_write_guarantee(SSL_get_wbio(ssl.get())) >= kRecordRoom;
}

bool CSWM_CreatSSLCTXandSession(CswmSslCtx& tls) {
  const SslContextPtr context = make_context(tls.method);
  if (!context) return false;
  SslPtr ssl{SSL_new(context.get())};
  if (!ssl) {
    CSWM_ERR("SslSock new was failed! At HandShake!");
    return false;
  }
  BIO* inner = nullptr;
  BIO* network = nullptr;
  if (BIO_new_bio_pair(&inner, kOutputBufferSize, &network, kInputBufferSize) != 1) {
    CSWM_ERR("Binding of ssl and socket was failed! ");
    return false;
  }
  SSL_set_bio(ssl.get(), inner, inner);
  SSL_set_app_data(ssl.get(), &tls);

  tls.ssl = std::move(ssl);
  tls.network.reset(network);
  tls.handshake_deadline =
      MonotonicClock::now() + std::chrono::seconds{sdk_state().handshake_timeout_s};
  return true;
}

HandshakeStep step_handshake(CswmSslCtx& tls) {
  ++g_counters.tls_connect_calls;
  tls.receive();
  clear_tls_errors();
  const int result = SSL_connect(tls.ssl.get());
  const int error = CSWM_SSL_GetError(tls, result);
  // A failed handshake still owes the gateway its alert.
  const bool sent = tls.flush();

  if (result == 1) return {Progress::kDone, result, error};
  const bool pending = sent && (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE);
  return {pending ? Progress::kPending : Progress::kFailed, result, error};
}

// Looking is much cheaper than clearing, and this runs for every record.
void clear_tls_errors() {
  if (ERR_peek_error() != 0) ERR_clear_error();
}

int CSWM_SSL_GetError(const CswmSslCtx& tls, int result) {
  const int error = SSL_get_error(tls.ssl.get(), result);
  clear_tls_errors();
  return error;
}

}  // namespace yrn
