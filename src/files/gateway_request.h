// One HTTPS request to the gateway, beside the tunnel, on a handle of its own. It blocks the
// calling thread, but not beyond the environment's exit. The gateway's certificate and name are
// always verified.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yrn {

// The PEM file of the CAs to trust. Until it is set, and again after YRN_API_FileEncCleanEnv, every
// request fails.
void set_gateway_ca_file(std::string path);

struct GatewayRequest {
  std::string host;  // may be empty, with port 0, when the URL names it
  uint32_t port = 0;
  const char* method = "GET";
  std::string url;
  const char* content_type = nullptr;
  std::string_view body;
};

struct FsmConnBuf {
  FsmConnBuf() = default;
  FsmConnBuf(const FsmConnBuf&) = delete;
  FsmConnBuf& operator=(const FsmConnBuf&) = delete;
  // Wipes the body, which may hold a key.
  ~FsmConnBuf();

  bool had_handle = false;  // false when the request failed for want of one
  uint32_t status = 0;
  std::string body;
};

// Gives the HTTP client's result, which is 0 whatever the status.
uint32_t ask_gateway(const GatewayRequest& request, FsmConnBuf& reply);

}  // namespace yrn
