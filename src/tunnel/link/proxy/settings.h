// The outbound proxy through which the gateway is reached, as the application named it.

#pragma once

#include <cstdint>
#include <string>

namespace yrn {

enum class ProxyType : uint16_t {
  kNone = 0,
  kHttp = 1,
  kSocks5 = 2,
  kAutomatic = 3,  // SOCKS5 first, then HTTP
};

struct ProxySettings {
  std::string host;
  uint16_t port = 0;
  ProxyType type = ProxyType::kNone;
  std::string user;
  std::string password;
  std::string domain;
};

}  // namespace yrn
