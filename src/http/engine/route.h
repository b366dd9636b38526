// The proxy options that send a transfer to the relay. libcurl is given a SOCKS proxy at an address
// that nothing has, so it names every host on the connection and resolves none itself.

#pragma once

#include <optional>
#include <string>

#include "http/engine/local_socks.h"
#include "http/engine/settings.h"

namespace yrn {

struct Route {
  // For CURLOPT_PRE_PROXY and CURLOPT_PROXY.
  std::string pre_proxy;
  std::string http_proxy;
  // libcurl knows only one SOCKS proxy. When the application has its own, the relay passes
  // libcurl's handshake on to that.
  std::optional<Destination> socks_proxy;
};

// Nothing when the text of a proxy is malformed. `url` may be null.
std::optional<Route> plan_route(const ProxySettings& settings, const char* url);

// Whether libcurl is connecting to a route's SOCKS proxy, and so to the relay.
bool leads_to_relay(const curl_sockaddr& address);

}  // namespace yrn
