#include "files/gateway_request.h"

#include <openssl/crypto.h>

#include <utility>

#include "base/scope_exit.h"
#include "files/state.h"
#include "http/client/calls.h"
#include "os/environment.h"

namespace yrn {
namespace {

constexpr uint32_t kHostSockets = 0;
constexpr uint32_t kCheckServerName = 1;

const char* or_null(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

uint32_t create_handle(const GatewayRequest& request, uint32_t& handle) {
  const std::string ca_file = LockedFsmState()->gateway_ca_file;
  const HTTP_HANDLE_CONFIG_S config{
      .pcHostIp = or_null(request.host),
      .hostPort = request.port,
      .enTlsMode = YRN_HTTP_TLS_VERIFY_SERVER,
      .pcCaCertPath = or_null(ca_file),
      .ulVerifyServerMode = kCheckServerName,
  };
  return yrn_http_createhandle(&config, &handle);
}

uint32_t prepare(uint32_t handle, const GatewayRequest& request) {
  const HTTP_REQUEST_LINE_S line{request.method, request.url.c_str()};
  uint32_t result = yrn_http_setrequestline(handle, &line);
  if (result == YRN_HTTP_OK) result = yrn_setopt_mtm(handle, kHostSockets);
  if (result == YRN_HTTP_OK) result = give_up_transfers_when(handle, VOS_IsExiting);
  if (result != YRN_HTTP_OK || request.content_type == nullptr) return result;

  const HTTP_BODY_S body{request.body.data(), static_cast<uint32_t>(request.body.size())};
  result = yrn_http_addheadcontent(handle, "Content-Type", request.content_type);
  return result == YRN_HTTP_OK ? yrn_http_setbody(handle, &body) : result;
}

}  // namespace

void set_gateway_ca_file(std::string path) { LockedFsmState()->gateway_ca_file = std::move(path); }

FsmConnBuf::~FsmConnBuf() { OPENSSL_cleanse(body.data(), body.size()); }

uint32_t ask_gateway(const GatewayRequest& request, FsmConnBuf& reply) {
  uint32_t handle = 0;
  if (const uint32_t result = create_handle(request, handle)) return result;
  const ScopeExit close([handle] { yrn_http_closehandle(handle); });
  reply.had_handle = true;

  if (const uint32_t result = prepare(handle, request)) return result;
  HTTP_RSP_S* received = nullptr;
  if (const uint32_t result = yrn_http_reqsynsend(handle, &received)) return result;
  const HttpResponsePtr response(received);
  reply.status = response->ulStatusCode;
  if (response->pcBody != nullptr) {
    reply.body.assign(response->pcBody, response->ulBodyLen);
    OPENSSL_cleanse(response->pcBody, response->ulBodyLen);
  }
  return YRN_HTTP_OK;
}

}  // namespace yrn
