// Gives the UDP connection its socket: at login in the CMTM task, and anew in the CSWM task.

#include "log/log.h"
#include "os/error.h"
#include "tunnel/link/link.h"
#include "tunnel/link/udp_channel.h"

namespace yrn {
namespace {

bool associate_with_proxy(CswmConn& conn, const ProxySettings& proxy, const GiveUp& give_up) {
  const auto route = find_proxy_route(conn.remote(), proxy, give_up);
  if (!route) return false;
  conn.association = Socks5_UDP_Open(*route, conn.sock);
  if (!conn.association) CSWM_ERR("Connect with Proxy of Socks5 was Failed!");
  return conn.association.has_value();
}

bool CSWM_CreateUdpConnect(CswmConn& conn, const GiveUp& give_up) {
  const ProxySettings proxy = link_owner().proxy_settings();
  if (proxy.type == ProxyType::kSocks5) return associate_with_proxy(conn, proxy, give_up);
  if (proxy.type == ProxyType::kHttp) {
    CSWM_ERR("Forbid to create udp socket when connect with http proxy!");
    return false;
  }
  conn.sock = CSWM_CreateUdpSocket();
  return static_cast<bool>(conn.sock);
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
  if (!CSWM_CreateUdpConnect(*conn, is_login_abandoned)) {
    CSWM_ERR("UDP Connect unsuccessful: the value of errocode is %d", 1);
    return VOS_ERR;
  }
  cswm().local_port_told = false;
  CSWM_AddConnToCTX(std::move(conn));
  return VOS_OK;
}

void watch_udp_resume(const CswmConn& conn, PollWait& wait) {
  if (!conn.has_any(kConnUsable)) wait.at_most_until(conn.next_attempt);
}

void CSWM_UDPResume(CswmConn& conn) {
  if (conn.has_any(kConnBroken)) {
    conn.change_flags(kConnUsable | kConnBroken, kConnReconnect);
    CSWM_FreeResource(conn);
    forget_local_port();
    link_owner().udp_socket_lost();
  }
  if (!conn.has_any(kConnReconnect) || MonotonicClock::now() < conn.next_attempt) return;

  mark_stage(LinkStage::kBeforeUdpResume);
  if (CSWM_CreateUdpConnect(conn, until_ending(conn))) {
    conn.change_flags(kConnReconnect, kConnUsable);
    CSWM_NOTICE("Udp resume need detect when created new udp socket!");
    if (!conn.is_ending()) link_owner().udp_socket_renewed();
  } else {
    CSWM_ERR("Create UDP socket is failed!");
    discard_output(conn);  // or it would fill the pool while a proxy goes on refusing
    conn.next_attempt = MonotonicClock::now() + kResumePause;
  }
  mark_stage(LinkStage::kAfterUdpResume);
}

}  // namespace yrn
