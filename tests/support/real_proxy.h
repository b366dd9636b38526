// The real proxies that tests and the benchmark talk to, on the loopback of the network in which
// they are made. All know one user.

#pragma once

#include <cstdint>
#include <string>

#include "support/descriptor.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn::test {

inline constexpr uint16_t kProxyPort = 3128;
inline constexpr const char* kProxyUser = "joe";
inline constexpr const char* kProxyPassword = "s3cret";
inline constexpr const char* kProxyDomain = "Corp";

// Tinyproxy waits for the end of a SOCKS5 greeting's first line; the impatient one not for long.
enum class ProxyProgram { kTinyproxy, kImpatientTinyproxy, kDante };

// Listens by the time the constructor returns.
class RealProxy {
 public:
  RealProxy(ProxyProgram program, bool wants_password);

  // How many CONNECT requests it has granted.
  size_t connects() const;

 private:
  const ProxyProgram program_;
  const TempDir dir_;
  const Process process_;
};

// A connection through the proxy to the gateway at this port of the loopback, ready for its TLS:
// CONNECT to tinyproxy, a SOCKS5 request to dante. It asks for no password.
Fd connect_through(ProxyProgram program, uint16_t gateway_port);

}  // namespace yrn::test
