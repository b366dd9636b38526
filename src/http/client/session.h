// The block behind one HTTP handle. The manager mutex guards it, except that the thread which runs
// a transfer has the engine handle, the file and the response to itself: others may only mark such
// a block for release.

#pragma once

#include <curl/curl.h>
#include <yrn/http.h>
#include <yrn/http_engine.h>

#include <cstdint>

#include "host/file.h"
#include "host/owned.h"
#include "http/client/heap_text.h"
#include "http/client/response.h"

namespace yrn {

enum HttpSessionState : uint32_t {
  EN_HTTP_SESSION_IDLE = 0,           // free
  EN_HTTP_SESSION_PROCEEDING = 1,     // open, and taking the parts of a request
  EN_HTTP_SESSION_CREATE_THREAD = 2,  // the request's thread has yet to run
  EN_HTTP_SESSION_RUNNING = 3,        // in the transfer or the notify function
  EN_HTTP_SESSION_RELEASEREQ = 4,     // closed while busy: the request's end frees it
};

// What a handle is created with and keeps until it is closed.
struct HttpSessionSettings {
  HeapText pcHost;
  HeapText pcHostPort;
  int32_t enTlsMode = YRN_HTTP_TLS_OFF;
  HeapText pcCaCertPath;
  HeapText pcClientCertPath;
  HeapText pcClientCertType;
  HeapText pcClientKeyPath;
  HeapText pcClientKeyType;
  HeapText pcKeyPassword;
  bool ulVerifyServer = false;  // the server's name too, not only its certificate
};

struct HTTP_SESSION_CB_S {
  HttpSessionState enState = EN_HTTP_SESSION_IDLE;
  uint32_t ulIndex = 0;
  Owned<CURL, yrn_http_cleanupHandle> pCurlHandle;
  HttpSessionSettings settings;

  // These last for one request, like the method, URL and body in the engine handle.
  Owned<curl_slist, curl_slist_free_all> pstReqHeadList;
  bool has_body = false;
  host::Stream pFile;
  HTTP_RSP_NOTIFY_FUNC pfnNotify = nullptr;
  HttpResponse stRsp;
};

// Drops the request and its response. The settings and the open connections stay.
void http_SessionCBRestoreToReuse(HTTP_SESSION_CB_S& session);

// Frees all that the block holds and makes it idle.
void http_FreeSessionCBContent(HTTP_SESSION_CB_S& session);

}  // namespace yrn
