// A request that runs in the caller's thread.

#include <cstdlib>

#include "base/scope_exit.h"
#include "http/client/log.h"
#include "http/client/manager.h"
#include "http/client/send.h"
#include "http/client/transfer.h"

namespace yrn {
namespace {

uint32_t run_request(HTTP_SESSION_CB_S& session, HTTP_RSP_S*& response) {
  if (const uint32_t result = prepare_tls(session)) return result;
  const ScopeExit finish([&session] { finish_request(session); });
  if (const uint32_t result = prepare_transfer(session)) return result;
  // Taken first, so that the server never acts on a request whose answer has nowhere to go.
  Owned<HTTP_RSP_S, HTTP_FreeSynSendRespData> record(
      static_cast<HTTP_RSP_S*>(std::calloc(1, sizeof(HTTP_RSP_S))));
  if (!record) {
    HTTP_ERROR("malloc failed!!!");
    return YRN_HTTP_NO_MEMORY;
  }

  session.enState = EN_HTTP_SESSION_RUNNING;
  if (const uint32_t result = http_CurlEasyPeform(session)) {
    HTTP_ERROR("yrn_http_perform failed, error code: %u !", result);
    return result;
  }
  if (session.enState == EN_HTTP_SESSION_RELEASEREQ) {
    HTTP_INFO("RELEASEREQ state, free session CB Content !!!");
    return YRN_HTTP_HANDLE_CLOSED;
  }
  if (const uint32_t result = read_status_code(session)) {
    HTTP_ERROR("curl_easy_getinfo failed, error code: %u !", result);
    return result;
  }
  *record = session.stRsp.release();
  response = record.release();
  return YRN_HTTP_OK;
}

}  // namespace

uint32_t HTTP_SessionCBReqSynSend(uint32_t handle, HTTP_RSP_S*& response) {
  const HttpTrace trace;
  HTTP_INFO("HTTP_SessionCBReqSynSend handle: %u", handle);
  return with_session(handle,
                      [&](HTTP_SESSION_CB_S& session) { return run_request(session, response); });
}

}  // namespace yrn
