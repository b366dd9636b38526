// Proxies on the loopback of the test's own network. All know one user.

#pragma once

#include <string>
#include <thread>

#include "support/network.h"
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

// An HTTP proxy that takes only NTLMv2, which it verifies with code of its own. It dribbles out its
// answers, and gives them a body. It serves one connection at a time.
class NtlmProxy {
 public:
  NtlmProxy();
  ~NtlmProxy();

 private:
  Fd listener_ = listen_tcp(kProxyPort);
  std::thread thread_;
};

}  // namespace yrn::test
