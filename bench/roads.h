// The roads to the gateway that a lone stream is measured on: straight, and through each real proxy
// that the tests start, on the loopback beside the gateway. Logging in again on another road ends
// the tunnel that is there.

#pragma once

#include <yrn/tunnel.h>

#include <memory>
#include <optional>

#include "support/real_proxy.h"

namespace yrn::test {

enum class Road { kDirect, kHttpProxy, kSocks5Proxy };

// The proxy that the road passes, if any.
std::optional<ProxyProgram> proxy_of(Road road);

// What a login on the road gives, its datagram channel left out: no proxy carries it.
TunnelRegisterInfo login_info(Road road);

// Logs in and throws unless the tunnel comes online.
void log_in(const TunnelRegisterInfo& info);

// A tunnel on the road, with the proxy it takes running as long as this lives. No other tunnel may
// be there when it is made.
class RoadTunnel {
 public:
  explicit RoadTunnel(Road road);
  RoadTunnel(const RoadTunnel&) = delete;
  RoadTunnel& operator=(const RoadTunnel&) = delete;
  ~RoadTunnel();

 private:
  std::unique_ptr<RealProxy> proxy_;
};

}  // namespace yrn::test
