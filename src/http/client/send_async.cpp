// A request that runs in a thread of its own, which nobody joins. The caller's thread prepares it;
// from then on the block is the request thread's to restore or to free.

#include "base/scope_exit.h"
#include "host/thread.h"
#include "http/client/log.h"
#include "http/client/manager.h"
#include "http/client/send.h"
#include "http/client/transfer.h"

namespace yrn {
namespace {

enum class RequestKind : uint32_t { kRequest = 0, kUpload = 1, kDownload = 2 };

struct HTTP_ASYN_SEND_PARA_S {
  RequestKind ulType;
  const char* pcPath;
  HTTP_RSP_NOTIFY_FUNC pfnNotify;
};

// The notify function runs under the mutex, so a thread that it wakes finds the handle ready.
void http_ReqAsynSendExecFunc(HTTP_SESSION_CB_S& session) {
  const HttpTrace trace;
  uint32_t result = http_CurlEasyPeform(session);
  if (result != YRN_HTTP_OK) HTTP_ERROR("yrn_http_perform fail, error code: %u !", result);
  if (session.enState == EN_HTTP_SESSION_RELEASEREQ) {
    HTTP_WARNING("RELEASEREQ state, free session CB Content !!!");
    return;
  }
  if (result == YRN_HTTP_OK) {
    result = read_status_code(session);
    if (result != YRN_HTTP_OK) HTTP_ERROR("curl_easy_getinfo fail, error code: %u !", result);
  }
  if (result != YRN_HTTP_OK) session.stRsp.clear();
  if (session.pfnNotify(session.ulIndex, result, &session.stRsp.record()) != 0) {
    HTTP_ERROR("httpRspNotify fail !");
  }
}

void http_ReqAsynSendThreadFun(void* block) {
  const HttpTrace trace;
  const MutexLock lock(http_manager_mutex());
  auto& session = *static_cast<HTTP_SESSION_CB_S*>(block);
  HTTP_INFO("http_ReqAsynSendThreadFun handle : %u", session.ulIndex);
  if (session.enState == EN_HTTP_SESSION_CREATE_THREAD) {
    HTTP_INFO("EN_HTTP_SESSION_CREATE_THREAD, process request");
    session.enState = EN_HTTP_SESSION_RUNNING;
    http_ReqAsynSendExecFunc(session);
  } else {
    HTTP_WARNING("EN_HTTP_SESSION_RELEASEREQ, handle already free!");
  }
  finish_request(session);
}

uint32_t attach_file(HTTP_SESSION_CB_S& session, const HTTP_ASYN_SEND_PARA_S& request) {
  switch (request.ulType) {
    case RequestKind::kUpload:
      return http_UploadFileProFun(session, request.pcPath);
    case RequestKind::kDownload:
      return http_DownloadFileProFun(session, request.pcPath);
    case RequestKind::kRequest:
      break;
  }
  return YRN_HTTP_OK;
}

uint32_t http_RequestAsynSendProFun(HTTP_SESSION_CB_S& session,
                                    const HTTP_ASYN_SEND_PARA_S& request) {
  constexpr size_t kDefaultStack = 0;
  const HttpTrace trace;
  HTTP_INFO("EN_HTTP_SESSION_PROCEEDING, create thread to send request! ");
  ScopeExit restore([&session] { http_SessionCBRestoreToReuse(session); });
  session.enState = EN_HTTP_SESSION_CREATE_THREAD;
  session.pfnNotify = request.pfnNotify;
  if (const uint32_t result = prepare_tls(session)) return result;
  if (const uint32_t result = prepare_transfer(session)) return result;
  if (const uint32_t result = attach_file(session, request)) return result;

  const auto thread = start_thread("yrn-http", kDefaultStack, http_ReqAsynSendThreadFun, &session);
  if (!thread) {
    HTTP_ERROR("create thread fail !");
    return YRN_HTTP_NO_THREAD;
  }
  detach_thread(*thread);
  restore.dismiss();
  return YRN_HTTP_OK;
}

uint32_t http_SessionCBReqAsynSend(uint32_t handle, const HTTP_ASYN_SEND_PARA_S& request) {
  const HttpTrace trace;
  const MutexLock lock(http_manager_mutex());
  HTTP_INFO("asyn send handle: %u", handle);
  HTTP_SESSION_CB_S* session = find_session(handle);
  switch (session ? session->enState : EN_HTTP_SESSION_IDLE) {
    case EN_HTTP_SESSION_PROCEEDING:
      return http_RequestAsynSendProFun(*session, request);
    case EN_HTTP_SESSION_IDLE:
      HTTP_WARNING("EN_HTTP_SESSION_IDLE, can not send request!");
      break;
    case EN_HTTP_SESSION_CREATE_THREAD:
      HTTP_WARNING("EN_HTTP_SESSION_PROCEEDING, in sending...");
      break;
    case EN_HTTP_SESSION_RUNNING:
      HTTP_WARNING("EN_HTTP_SESSION_RUNNING,  in sending...");
      break;
    case EN_HTTP_SESSION_RELEASEREQ:
      HTTP_WARNING("EN_HTTP_SESSION_RELEASEREQ, handle already free!");
      break;
  }
  return YRN_HTTP_CANNOT_SEND;
}

uint32_t send_with_file(uint32_t handle, const HTTP_ASYN_SEND_PARA_S& request) {
  const uint32_t result = http_SessionCBReqAsynSend(handle, request);
  if (result != YRN_HTTP_OK) HTTP_ERROR("http_SessionCBReqASynSend fail, handle: %u!", handle);
  return result;
}

}  // namespace

uint32_t HTTP_SessionCBReqAsynSend(uint32_t handle, HTTP_RSP_NOTIFY_FUNC notify) {
  const HttpTrace trace;
  const uint32_t result =
      http_SessionCBReqAsynSend(handle, {RequestKind::kRequest, nullptr, notify});
  if (result != YRN_HTTP_OK) HTTP_ERROR("http_SessionCBReqAsynSend fail, handle: %u!", handle);
  return result;
}

uint32_t HTTP_SessionCBUploadFile(uint32_t handle, const char* path, HTTP_RSP_NOTIFY_FUNC notify) {
  const HttpTrace trace;
  return send_with_file(handle, {RequestKind::kUpload, path, notify});
}

uint32_t HTTP_SessionCBDownloadFile(uint32_t handle, const char* path,
                                    HTTP_RSP_NOTIFY_FUNC notify) {
  const HttpTrace trace;
  return send_with_file(handle, {RequestKind::kDownload, path, notify});
}

}  // namespace yrn
