// The head of an HTTP proxy's answer, as far as a CONNECT needs it.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yrn {

struct ProxyResponse {
  std::string version;  // "0.9", "1.0" or "1.1"
  uint32_t status = 0;
  bool offers_basic = false;
  bool offers_ntlm = false;
  std::string authValue;   // what follows "NTLM": the challenge in Base64, if there is one
  bool closeFlag = false;  // the connection can carry no further request
  uint64_t body_size = 0;
};

// Nothing unless `head` begins with a status line.
std::optional<ProxyResponse> parse_proxy_response(std::string_view head);

}  // namespace yrn
