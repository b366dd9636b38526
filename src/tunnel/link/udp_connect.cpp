// Gives the UDP connection its socket: at login in the CMTM task, and anew in the CSWM task.

#include <yrn/tunnel.h>

#include "log/log.h"
#include "os/error.h"
#include "tunnel/link/link.h"
#include "tunnel/link/udp_channel.h"

namespace yrn {
namespace {

ProxiedConnection associate_with_proxy(HostEndpoint gateway, const ProxySettings& proxy,
                                       const GiveUp& give_up) {
  ProxiedConnection connection{.error = YRN_TUNNEL_ERR_PROXY};
  const auto route = find_proxy_route(gateway, proxy, give_up);
  if (!route) return connection;
  connection.association = Socks5_UDP_Open(*route, connection.socket);
  if (!connection.association) {
    CSWM_ERR("Connect with Proxy of Socks5 was Failed!");
    return connection;
  }
  connection.error = YRN_TUNNEL_OK;
  return connection;
}

bool take(CswmConn& conn, ProxiedConnection connection) {
  if (connection.error != 0) return false;
  conn.sock = std::move(connection.socket);
  conn.association = std::move(connection.association);
  return true;
}

bool CSWM_CreateUdpConnect(CswmConn& conn, const ProxySettings& proxy, const GiveUp& give_up) {
  if (proxy.type == ProxyType::kSocks5) {
    return take(conn, associate_with_proxy(conn.remote(), proxy, give_up));
  }
  if (proxy.type == ProxyType::kHttp) {
    CSWM_ERR("Forbid to create udp socket when connect with http proxy!");
    return false;
  }
  conn.sock = CSWM_CreateUdpSocket();
  return static_cast<bool>(conn.sock);
}

// The association with a SOCKS5 relay is made in a thread of its own, over several passes; all else
// at once.
Progress renew_socket(CswmConn& conn) {
  if (conn.proxy_exchange) {
    if (!conn.proxy_exchange->done()) return Progress::kPending;
    const bool taken = take(conn, conn.proxy_exchange->finish());
    conn.proxy_exchange.reset();
    return taken ? Progress::kDone : Progress::kFailed;
  }
  ProxySettings proxy = link_owner().proxy_settings();
  if (proxy.type != ProxyType::kSocks5) {
    return CSWM_CreateUdpConnect(conn, proxy, until_ending(conn)) ? Progress::kDone
                                                                  : Progress::kFailed;
  }
  conn.proxy_exchange = ProxyExchange::start(
      [gateway = conn.remote(), proxy = std::move(proxy)](const GiveUp& give_up) {
        return associate_with_proxy(gateway, proxy, give_up);
      },
      until_ending(conn));
  return conn.proxy_exchange ? Progress::kPending : Progress::kFailed;
}

}  // namespace

uint32_t CSWM_API_CreateUDPConnect(const char* server, uint16_t port) {
  if (!require_context()) return VOS_ERR;
  if ((CSWM_API_GetConnTypeMask() & kConnTypeUdp) != 0) {
    CSWM_NOTICE("Can't create duplicate udp conn!");
    return VOS_OK;
  }
  const auto address = CSWM_GetIpAddressByName(server);
  if (!address) {
    CSWM_ERR("Failed to get IP Address!!");
    return VOS_ERR;
  }
  auto conn = std::make_unique<CswmConn>(ConnType::kUdp, HostEndpoint{*address, port});
  if (!CSWM_CreateUdpConnect(*conn, link_owner().proxy_settings(), is_login_abandoned)) {
    CSWM_ERR("UDP Connect unsuccessful: the value of errocode is %d", 1);
    return VOS_ERR;
  }
  cswm().local_port_told = false;
  CSWM_AddConnToCTX(std::move(conn));
  return VOS_OK;
}

void watch_udp_resume(const CswmConn& conn, PollWait& wait) {
  if (conn.has_any(kConnUsable)) return;
  if (!conn.proxy_exchange) {
    wait.at_most_until(conn.next_attempt);
  } else if (conn.proxy_exchange->done()) {
    wait.not_at_all();
  }
}

void CSWM_UDPResume(CswmConn& conn) {
  if (conn.has_any(kConnBroken)) {
    conn.change_flags(kConnUsable | kConnBroken, kConnReconnect);
    CSWM_FreeResource(conn);
    forget_local_port();
    link_owner().udp_socket_lost();
  }
  if (!conn.has_any(kConnReconnect)) return;
  if (!conn.proxy_exchange && MonotonicClock::now() < conn.next_attempt) return;

  mark_stage(LinkStage::kBeforeUdpResume);
  const Progress progress = renew_socket(conn);
  if (progress == Progress::kDone) {
    conn.change_flags(kConnReconnect, kConnUsable);
    CSWM_NOTICE("Udp resume need detect when created new udp socket!");
    if (!conn.is_ending()) link_owner().udp_socket_renewed();
  } else if (progress == Progress::kFailed) {
    CSWM_ERR("Create UDP socket is failed!");
    discard_output(conn);  // or it would fill the pool while a proxy goes on refusing
    conn.next_attempt = MonotonicClock::now() + kResumePause;
  }
  mark_stage(LinkStage::kAfterUdpResume);
}

}  // namespace yrn
