// Makes the first TLS connection of a tunnel, blocking the CMTM task.

#include <yrn/tunnel.h>

#include "log/log.h"
#include "net/tcp/output.h"
#include "os/error.h"
#include "tunnel/link/link.h"
#include "tunnel/link/proxy/dispatch.h"
#include "tunnel/link/tls_channel.h"

namespace yrn {
namespace {

// A step that gives a number gives 0 or a tunnel error.

int32_t open_transport(CswmSslCtx& tls, HostEndpoint gateway) {
  const ProxySettings proxy = link_owner().proxy_settings();
  TCP_SetRelayHoldsSmallSegments(proxy.type != ProxyType::kNone);
  if (proxy.type == ProxyType::kNone) {
    tls.sock = CSWM_TcpNonBlockConnect(gateway, is_login_abandoned);
    if (tls.sock) return YRN_TUNNEL_OK;
    CSWM_ERR("TcpNonBlockConnect was failed ! err:%d[%s]", VOS_GetSocketError(),
             host_error_text(VOS_GetSocketError()));
    return YRN_TUNNEL_ERR_CONNECT;
  }

  const int32_t error = CSWM_ConnectWithProxy(tls.sock, gateway, proxy, is_login_abandoned);
  if (error != 0) {
    CSWM_ERR("Connect proxy unsuccessful, the value of iErrCode is %d!", error);
    return error;
  }
  tls.acknowledges_at_once = true;
  const uint32_t packet_size = learn_max_udp_packet_size(tls.sock.get());
  CSWM_NOTICE("When login with proxy, the max packet size for UDPS tunnel is %u.", packet_size);
  CSWM_NOTICE("Proxy successful!");
  return YRN_TUNNEL_OK;
}

bool await_gateway(const CswmSslCtx& tls) {
  const bool must_write = tls.has_output() || SSL_want_write(tls.ssl.get());
  const WaitResult waited =
      wait_for_socket(tls.sock.get(), must_write ? Await::kWritable : Await::kReadable,
                      tls.handshake_deadline, is_login_abandoned);
  if (waited == WaitResult::kGivenUp) CSWM_NOTICE("Exit TLS connect or suspend tunnel when login!");
  if (waited == WaitResult::kTimedOut) CSWM_ERR("TLS connect timeout when login!");
  return waited == WaitResult::kReady;
}

int32_t CSWM_TLSHandShake(CswmSslCtx& tls) {
  if (!CSWM_CreatSSLCTXandSession(tls)) return YRN_TUNNEL_ERR_HANDSHAKE;
  HandshakeStep step;
  do {
    mark_stage(LinkStage::kBeforeHandshake);
    step = step_handshake(tls);
    mark_stage(LinkStage::kAfterHandshake);
  } while (step.progress == Progress::kPending && await_gateway(tls));

  if (step.progress == Progress::kDone) {
    CSWM_NOTICE("HandShake to YRN was done");
    return YRN_TUNNEL_OK;
  }
  CSWM_ERR("iConnectSSL was smaller than zero! HandShake was failed! %d, %d, %d", step.result,
           step.error, tls.socket_error);
  const long verdict = SSL_get_verify_result(tls.ssl.get());
  if (SSL_get_verify_mode(tls.ssl.get()) == SSL_VERIFY_NONE || verdict == X509_V_OK) {
    return YRN_TUNNEL_ERR_HANDSHAKE;
  }
  CSWM_ERR("Verify error,result [%ld],[%s]!", verdict, X509_verify_cert_error_string(verdict));
  return YRN_TUNNEL_ERR_GATEWAY_CERT;
}

// A certificate that was not verified says more than whatever goes wrong with the next method.
int32_t CSWM_CreateSSLConnect(CswmSslCtx& tls, HostEndpoint gateway) {
  CSWM_API_ClearHandshakeFailed();
  bool unverified = false;
  for (const TlsMethod method : {TlsMethod::kCurrent, TlsMethod::kLegacy}) {
    CSWM_NOTICE("SSL connect using method [%u]!", static_cast<uint32_t>(method));
    tls.method = method;
    if (const int32_t error = open_transport(tls, gateway); error != 0) {
      return unverified ? YRN_TUNNEL_ERR_GATEWAY_CERT : error;
    }
    const int32_t error = CSWM_TLSHandShake(tls);
    if (error == 0 || is_login_abandoned()) return error;
    unverified = unverified || error == YRN_TUNNEL_ERR_GATEWAY_CERT;
    tls.close();
  }
  CSWM_ERR("Connect to yrn with SSLV3 and TLSV1 were failed!");
  return unverified ? YRN_TUNNEL_ERR_GATEWAY_CERT : YRN_TUNNEL_ERR_HANDSHAKE;
}

}  // namespace

void tell_local_ip(const CswmSslCtx& tls, const char* occasion) {
  HostEndpoint local;
  if (VOS_GetSockName(tls.sock.get(), local) != 0) {
    CSWM_WARN("Get host ip error for third party when %s!", occasion);
    return;
  }
  link_owner().set_local_ip(local.address);
  const uint32_t word = swap32(local.address);
  CSWM_NOTICE("Get host ip [%s] ([%u]) for third party when %s!", VOS_InetNtoa(word).c_str(), word,
              occasion);
}

uint32_t CSWM_API_CreateSSLConnect(const char* server, uint16_t port, int32_t& error) {
  if (!require_context()) {
    error = YRN_TUNNEL_ERR_SYSTEM;
    return VOS_ERR;
  }
  const auto address = CSWM_GetIpAddressByName(server);
  if (!address) {
    CSWM_ERR("Failed for get IP Address!!");
    error = YRN_TUNNEL_ERR_CONNECT;
    return VOS_ERR;
  }
  auto conn = std::make_unique<CswmConn>(ConnType::kTls, HostEndpoint{*address, port});
  if (const int32_t result = CSWM_CreateSSLConnect(conn->sslCtx, conn->remote()); result != 0) {
    CSWM_ERR("SSL Connect unsuccessful: the value of errcode is %d", result);
    error = result;
    return VOS_ERR;
  }
  tell_local_ip(conn->sslCtx, "login");
  CSWM_AddConnToCTX(std::move(conn));
  return VOS_OK;
}

}  // namespace yrn
