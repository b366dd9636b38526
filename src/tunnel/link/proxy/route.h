// What the proxy clients share: where they are to go, and how it went.

#pragma once

#include <cstdint>
#include <optional>

#include "tunnel/link/proxy/settings.h"
#include "tunnel/link/sockets.h"

namespace yrn {

enum class ProxyResult : int32_t {
  kConnected = 0,
  kFailed = 1,
  kNotAuthenticated = 2,
};

struct ProxyRoute {
  HostEndpoint gateway;
  HostEndpoint proxy;
  ProxySettings settings;
  GiveUp give_up;
};

// Resolves the proxy's name; nothing when that fails.
std::optional<ProxyRoute> find_proxy_route(HostEndpoint gateway, const ProxySettings& settings,
                                           const GiveUp& give_up);

}  // namespace yrn
