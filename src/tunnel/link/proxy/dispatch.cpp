#include "tunnel/link/proxy/dispatch.h"

#include <yrn/tunnel.h>

#include "log/log.h"
#include "tunnel/link/connection.h"
#include "tunnel/link/proxy/http.h"
#include "tunnel/link/proxy/socks5.h"

namespace yrn {
namespace {

// A proxy that asked for credentials has spoken its protocol, whatever it makes of the other one.
ProxyResult connect_either_way(const ProxyRoute& route, HostSocket& socket) {
  const ProxyResult socks5 = CSWM_ConnectServerBySocks5Proxy(route, socket);
  if (socks5 == ProxyResult::kConnected) link_owner().set_proxy_type(ProxyType::kSocks5);
  if (socks5 == ProxyResult::kConnected || route.give_up()) return socks5;

  const ProxyResult http = CSWM_ConnectServerByHTTPProxy(route, socket);
  if (http == ProxyResult::kConnected) link_owner().set_proxy_type(ProxyType::kHttp);
  return http == ProxyResult::kFailed ? socks5 : http;
}

struct ProxyClient {
  ProxyResult (*connect)(const ProxyRoute&, HostSocket&);
  const char* name;
  const char* verb;
};

ProxyClient client_for(ProxyType type) {
  if (type == ProxyType::kHttp) return {CSWM_ConnectServerByHTTPProxy, "HTTP proxy", "was"};
  if (type == ProxyType::kSocks5) return {CSWM_ConnectServerBySocks5Proxy, "SOCKS5 proxy", "was"};
  return {connect_either_way, "SOCKS5 and HTTP proxy ", "were"};
}

}  // namespace

int32_t CSWM_ConnectWithProxy(HostSocket& socket, HostEndpoint gateway,
                              const ProxySettings& settings, const GiveUp& give_up) {
  const auto route = find_proxy_route(gateway, settings, give_up);
  if (!route) return YRN_TUNNEL_ERR_PROXY;

  const ProxyClient client = client_for(settings.type);
  const ProxyResult result = client.connect(*route, socket);
  if (result == ProxyResult::kConnected) return YRN_TUNNEL_OK;
  CSWM_ERR("Connect with %s %s Failed!", client.name, client.verb);
  if (result == ProxyResult::kFailed) return YRN_TUNNEL_ERR_PROXY;
  CSWM_ERR("Connect with %s need to authenticate!", client.name);
  return YRN_TUNNEL_ERR_PROXY_AUTH;
}

}  // namespace yrn
