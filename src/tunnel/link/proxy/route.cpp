/*
 * Turns the proxy settings into a route with one name lookup, which does not ask `give_up`; that
 * check is just stored for the clients' later waits.
 */
#include "tunnel/link/proxy/route.h"

#include "log/log.h"

namespace yrn {

std::optional<ProxyRoute> find_proxy_route(HostEndpoint gateway, const ProxySettings& settings,
                                           const GiveUp& give_up) {
  const auto address = CSWM_GetIpAddressByName(settings.host.c_str());
  if (!address) {
    CSWM_ERR("Failed to get IP Address!!");
    return std::nullopt;
  }
  return ProxyRoute{gateway, {*address, settings.port}, settings, give_up};
}

}  // namespace yrn
