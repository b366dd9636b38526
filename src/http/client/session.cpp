#include "http/client/session.h"

#include "http/client/log.h"

namespace yrn {
namespace {

void drop_request(HTTP_SESSION_CB_S& session) {
  session.pstReqHeadList.reset();
  session.has_body = false;
  session.pFile.reset();
  session.pfnNotify = nullptr;
  session.stRsp.clear();
}

}  // namespace

void http_SessionCBRestoreToReuse(HTTP_SESSION_CB_S& session) {
  const HttpTrace trace;
  curl_easy_reset(session.pCurlHandle.get());
  drop_request(session);
  session.enState = EN_HTTP_SESSION_PROCEEDING;
  HTTP_INFO("http_SessionCBRestoreToReuse, handle: %u !", session.ulIndex);
}

void http_FreeSessionCBContent(HTTP_SESSION_CB_S& session) {
  const HttpTrace trace;
  session.pCurlHandle.reset();
  HTTP_INFO("http_FreeSessionCBContent, handle = %u !", session.ulIndex);
  session.settings = {};
  drop_request(session);
  session.enState = EN_HTTP_SESSION_IDLE;
}

}  // namespace yrn
