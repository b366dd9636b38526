// The handle calls of <yrn/http.h> and calls.h: they check their arguments and log what fails.

#include "http/client/calls.h"

#include <new>

#include "base/scope_exit.h"
#include "http/client/manager.h"
#include "http/client/masking.h"
#include "http/client/options.h"
#include "http/client/paths.h"
#include "http/client/request.h"
#include "http/client/send.h"
#include "http/client/settings.h"

namespace yrn {
namespace {

constexpr const char* kHttpSdkVersion = "1.0";
constexpr uint32_t kMaxHandleCount = 500;

uint32_t out_of_memory(CallSite where = CallSite::here()) {
  HTTP_Log(HttpLogLevel::kError, where, "malloc failed!!!");
  return YRN_HTTP_NO_MEMORY;
}

uint32_t refuse(uint32_t result, const char* reason, CallSite where = CallSite::here()) {
  HTTP_Log(HttpLogLevel::kError, where, "%s", reason);
  return result;
}

uint32_t check_handle(uint32_t handle, CallSite where = CallSite::here()) {
  const uint32_t result = http_CheckHandleAvailable(handle);
  if (result != YRN_HTTP_OK) {
    HTTP_Log(HttpLogLevel::kError, where, "http_CheckHandleAvailable fail, handle: %u, ret = %u",
             handle, result);
  }
  return result;
}

// The caller holds the mutex throughout, so the block that a failure gives back is still this one.
uint32_t open_session(const HTTP_HANDLE_CONFIG_S& config, uint32_t& opened) {
  uint32_t handle = 0;
  if (const uint32_t result = HTTP_AllocSessionCB(handle)) {
    return refuse(result, "HTTP_AllocSessionCB fail !");
  }
  ScopeExit give_back([handle] { HTTP_FreeSessionCB(handle); });
  if (const uint32_t result = HTTP_SessionCBDupHost(handle, config.pcHostIp, config.hostPort)) {
    HTTP_ERROR("HTTP_SessionCBDupHost fail; handle:%u !", handle);
    return result;
  }
  if (const uint32_t result = HTTP_SessionCBDupTLS(handle, config)) {
    HTTP_ERROR("HTTP_SessionCBDupTLS fail; handle:%u !", handle);
    return result;
  }
  give_back.dismiss();
  opened = handle;
  return YRN_HTTP_OK;
}

}  // namespace

uint32_t start_http_sdk(const HttpSdkConfig& config) {
  const MutexLock lock(http_manager_mutex());
  const HttpSdkState state = HTTP_GetSdkState();
  if (state == HttpSdkState::kInitialized) return YRN_HTTP_OK;
  if (state == HttpSdkState::kUninitializing) {
    return refuse(YRN_HTTP_CLEANING_UP, "http sdk unitializing !");
  }
  HTTP_LogInit(config.log_level, config.log_size_mb, config.log_directory);
  ScopeExit end_log(HTTP_LogUnInit);
  HTTP_INFO("HTTP SDK version: %s !", kHttpSdkVersion);
  if (config.handle_count == 0 || config.handle_count > kMaxHandleCount) {
    HTTP_ERROR("http handle Num not in correct range, handle Num: %u", config.handle_count);
    return YRN_HTTP_BAD_PARAMETER;
  }
  if (const uint32_t result = HTTP_ManagerInit(config.handle_count)) {
    return refuse(result, "http manager init fail !");
  }
  end_log.dismiss();
  return YRN_HTTP_OK;
}

uint32_t yrn_setopt_mtm(uint32_t handle, uint32_t value) {
  const HttpTrace trace;
  if (const uint32_t refusal = check_handle(handle)) return refusal;
  const uint32_t result = HTTP_SetMtmMode(handle, value);
  if (result != YRN_HTTP_OK)
    HTTP_ERROR("HTTP_SetMtmMode fail, handle: %u, ret: %u !", handle, result);
  return result;
}

uint32_t give_up_transfers_when(uint32_t handle, bool (*give_up)()) {
  if (const uint32_t refusal = check_handle(handle)) return refusal;
  // The engine's cancel callback is not asked while a connection is being made.
  const curl_xferinfo_callback ask = [](void* condition, curl_off_t, curl_off_t, curl_off_t,
                                        curl_off_t) {
    return reinterpret_cast<decltype(give_up)>(condition)() ? 1 : 0;
  };
  return with_session(handle, [&](HTTP_SESSION_CB_S& session) {
    return set_options(session, {{CURLOPT_XFERINFOFUNCTION, ask, "CURLOPT_XFERINFOFUNCTION  fail!"},
                                 {CURLOPT_XFERINFODATA, reinterpret_cast<void*>(give_up),
                                  "CURLOPT_XFERINFODATA  fail!"},
                                 {CURLOPT_NOPROGRESS, 0L, "CURLOPT_NOPROGRESS  fail!"}});
  });
}

uint32_t HTTPAPI_UploadFile(uint32_t handle, const char* path, HTTP_RSP_NOTIFY_FUNC notify) try {
  const HttpTrace trace;
  if (const uint32_t refusal = check_handle(handle)) return refusal;
  if (!notify) return refuse(YRN_HTTP_BAD_PARAMETER, "NULL == httpRspNotifyFunc !");
  if (!HTTP_FileExists(path)) return refuse(kHttpNoFile, "file path is null or file is not exist");
  const uint32_t result = HTTP_SessionCBUploadFile(handle, path, notify);
  if (result != YRN_HTTP_OK) {
    HTTP_ERROR("HTTP_SessionCBUploadFile fail, handle: %u, pcPath: %s, ret: %u", handle, path,
               result);
  }
  return result;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

uint32_t HTTPAPI_DownloadFile(uint32_t handle, const char* path, HTTP_RSP_NOTIFY_FUNC notify) try {
  const HttpTrace trace;
  if (const uint32_t refusal = check_handle(handle)) return refusal;
  if (!notify) return refuse(YRN_HTTP_BAD_PARAMETER, "NULL == httpRspNotifyFunc !");
  if (!HTTP_FilePathExists(path)) return refuse(kHttpNoFile, "file path not exist !");
  const uint32_t result = HTTP_SessionCBDownloadFile(handle, path, notify);
  if (result != YRN_HTTP_OK) {
    HTTP_ERROR("HTTP_SessionCBDownloadFile fail, handle: %u, pcPath: %s, ret: %u", handle, path,
               result);
  }
  return result;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

}  // namespace yrn

using namespace yrn;

uint32_t yrn_http_init() try {
  const HttpTrace trace;
  return start_http_sdk({});
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

uint32_t yrn_http_cleanup() {
  const HttpTrace trace;
  const MutexLock lock(http_manager_mutex());
  if (HTTP_GetSdkState() == HttpSdkState::kInitialized) HTTP_ManagerUnInit();
  return YRN_HTTP_OK;
}

uint32_t yrn_http_createhandle(const HTTP_HANDLE_CONFIG_S* config, uint32_t* handle) try {
  const HttpTrace trace;
  const MutexLock lock(http_manager_mutex());
  if (const uint32_t refusal = check_http_initialized()) return refusal;
  if (!config) return refuse(YRN_HTTP_BAD_PARAMETER, "NULL == pstHttpHandleConfig !");
  if (!handle) return refuse(YRN_HTTP_BAD_PARAMETER, "NULL == pulHandle !");
  if (config->enTlsMode > YRN_HTTP_TLS_MUTUAL) {
    HTTP_ERROR("tls mode = %d, not valid !", config->enTlsMode);
    return YRN_HTTP_BAD_TLS_MODE;
  }
  return open_session(*config, *handle);
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

uint32_t yrn_http_closehandle(uint32_t handle) {
  const HttpTrace trace;
  const MutexLock lock(http_manager_mutex());
  if (const uint32_t refusal = check_http_initialized()) return refusal;
  if (const uint32_t refusal = HTTP_SessionCBCheckHandleValid(handle)) {
    HTTP_ERROR("HTTP_SessionCBCheckHandleValid fail, handle:%u !", handle);
    return refusal;
  }
  HTTP_FreeSessionCB(handle);
  return YRN_HTTP_OK;
}

uint32_t yrn_http_setrequestline(uint32_t handle, const HTTP_REQUEST_LINE_S* line) try {
  const HttpTrace trace;
  if (const uint32_t refusal = check_handle(handle)) return refusal;
  if (!line || !line->pcMethod || !line->pcUrl) {
    return refuse(YRN_HTTP_BAD_PARAMETER,
                  "(NULL == pstRequestLine) || (NULL == pstRequestLine->pcMethod) ||  "
                  "(NULL == pstRequestLine->pcUrl) !");
  }
  if (const uint32_t result = HTTP_SessionCBSetMethod(handle, line->pcMethod)) {
    HTTP_ERROR("HTTP_SessionCBSetMethod fail; handle: %u, pstRequestLine->pcMethod: %s !", handle,
               line->pcMethod);
    return result;
  }
  const uint32_t result = HTTP_SessionCBDupUrl(handle, line->pcUrl);
  if (result != YRN_HTTP_OK) {
    HTTP_ERROR("HTTP_SessionCBDupUrl fail; handle: %u, pstRequestLine->pcUrl: %s !", handle,
               masked_url(line->pcUrl).c_str());
  }
  return result;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

uint32_t yrn_http_addheadcontent(uint32_t handle, const char* type, const char* value) try {
  const HttpTrace trace;
  if (const uint32_t refusal = check_handle(handle)) return refusal;
  if (!type) return refuse(YRN_HTTP_NO_HEADER_TYPE, "NULL == pcHeadType !");
  if (!value) return refuse(YRN_HTTP_BAD_PARAMETER, "NULL == pcHeadValue !");
  const uint32_t result = HTTP_SessionCBAddHead(handle, type, value);
  if (result != YRN_HTTP_OK) {
    HTTP_ERROR("HTTP_SessionCBAddHead fail; handle:%u, headType:%s, headValue:%s !", handle, type,
               masked_header_value(type, value));
  }
  return result;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

uint32_t yrn_http_setbody(uint32_t handle, const HTTP_BODY_S* body) {
  const HttpTrace trace;
  if (const uint32_t refusal = check_handle(handle)) return refusal;
  if (!body || !body->pcbody) {
    return refuse(YRN_HTTP_BAD_PARAMETER, "(NULL == pstBody) || (NULL == pstBody->pcbody) !");
  }
  if (body->ulBodyLen == 0) {
    HTTP_WARNING("0 == pstBody->ulBodyLen !");
    return YRN_HTTP_OK;
  }
  const uint32_t result = HTTP_SessionCBDupBody(handle, *body);
  if (result != YRN_HTTP_OK) HTTP_ERROR("HTTP_SessionCBDupBody fail, handle: %u !", handle);
  return result;
}

uint32_t yrn_http_reqsynsend(uint32_t handle, HTTP_RSP_S** response) {
  const HttpTrace trace;
  if (response) *response = nullptr;
  if (const uint32_t refusal = check_handle(handle)) return refusal;
  if (!response) return refuse(YRN_HTTP_BAD_PARAMETER, "HTTP_NULL == ppstHttpRsp !");
  const uint32_t result = HTTP_SessionCBReqSynSend(handle, *response);
  if (result != YRN_HTTP_OK) {
    HTTP_ERROR("HTTP_SessionCBReqSynSend fail, handle: %u, ret: %u !", handle, result);
  }
  return result;
}

uint32_t yrn_http_releasesynrsp(HTTP_RSP_S* response) {
  const HttpTrace trace;
  if (!response) return refuse(YRN_HTTP_BAD_PARAMETER, " NULL == pstHttpRsp !");
  HTTP_FreeSynSendRespData(response);
  return YRN_HTTP_OK;
}

uint32_t yrn_http_reqasynsend(uint32_t handle, HTTP_RSP_NOTIFY_FUNC notify) {
  const HttpTrace trace;
  if (const uint32_t refusal = check_handle(handle)) return refusal;
  if (!notify) return refuse(YRN_HTTP_BAD_PARAMETER, "httpRspNotifyFunc null !");
  const uint32_t result = HTTP_SessionCBReqAsynSend(handle, notify);
  if (result != YRN_HTTP_OK) {
    HTTP_ERROR("HTTP_SessionCBReqASynSend fail, handle: %u, ret: %u !", handle, result);
  }
  return result;
}
