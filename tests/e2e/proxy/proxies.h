// Proxies on the loopback of the test's own network. All know one user.

#pragma once

#include <string>
#include <thread>

#include "support/network.h"
#include "support/real_proxy.h"

namespace yrn::test {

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
