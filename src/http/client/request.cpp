#include "http/client/request.h"

#include <optional>
#include <string>
#include <string_view>

#include "http/client/log.h"
#include "http/client/manager.h"
#include "http/client/masking.h"
#include "http/client/options.h"
#include "http/client/url.h"

namespace yrn {
namespace {

// Such a text would add headers or a second request of its own.
bool has_line_end(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

uint32_t set_method(HTTP_SESSION_CB_S& session, const char* method) {
  if (const int32_t code = set_option(session, CURLOPT_CUSTOMREQUEST, method)) {
    HTTP_ERROR("CURLOPT_CUSTOMREQUEST fail, error code: %d !", code);
    return engine_result(code);
  }
  const bool is_head = std::string_view(method) == "HEAD";
  if (is_head) HTTP_INFO("HEAD request, set CURLOPT_NOBODY !");
  if (const int32_t code = set_option(session, CURLOPT_NOBODY, is_head ? 1L : 0L)) {
    HTTP_ERROR("CURLOPT_NOBODY fail, error code: %d !", code);
    return engine_result(code);
  }
  HTTP_INFO("http request method: %s", method);
  // A "HEAD" that this method replaces has made libcurl forget that there is a body to send.
  if (is_head || !session.has_body) return YRN_HTTP_OK;
  return set_options(session, {{CURLOPT_POST, 1L, "CURLOPT_POST  fail!"}});
}

std::optional<std::string> http_GetFullUrl(const HttpSessionSettings& settings, const char* url) {
  const HttpTrace trace;
  const std::optional<UrlParts> parts = HTTP_ParseUrl(url);
  if (!parts) {
    HTTP_ERROR("invalid url !");
    return std::nullopt;
  }
  if (parts->host.empty() && !settings.pcHost) {
    HTTP_ERROR("invalid url: not contain host !");
    return std::nullopt;
  }
  std::string full = settings.enTlsMode == YRN_HTTP_TLS_OFF ? "http://" : "https://";
  if (parts->host.empty()) {
    full.append(settings.pcHost.get()).append(":").append(settings.pcHostPort.get());
  }
  full.append(parts->host).append(parts->path);
  HTTP_INFO("url is: %s", masked_url(full).c_str());
  return full;
}

uint32_t set_url(HTTP_SESSION_CB_S& session, const char* url) {
  const std::optional<std::string> full = http_GetFullUrl(session.settings, url);
  if (!full) {
    HTTP_ERROR("get full url fail !");
    return YRN_HTTP_BAD_URL;
  }
  const int32_t code = set_option(session, CURLOPT_URL, full->c_str());
  if (code != CURLE_OK) HTTP_ERROR("CURLOPT_URL fail, error code: %d !", code);
  return engine_result(code);
}

// To libcurl "Name: " means "leave this header out", and "Name;" means "send it empty".
std::string http_GetHeadStr(std::string type, std::string_view value) {
  const bool is_empty = value.find_first_not_of(" \t") == std::string_view::npos;
  return is_empty ? type.append(";") : type.append(": ").append(value);
}

uint32_t add_header(HTTP_SESSION_CB_S& session, const char* type, const char* value) {
  const std::string line = http_GetHeadStr(type, value);
  curl_slist* list = curl_slist_append(session.pstReqHeadList.get(), line.c_str());
  if (!list) {
    HTTP_ERROR("curl_slist_append fail !");
    return YRN_HTTP_ENGINE_REFUSED;
  }
  if (!session.pstReqHeadList) session.pstReqHeadList.reset(list);
  HTTP_INFO("http add head: %s: %s", type, masked_header_value(type, value));
  return YRN_HTTP_OK;
}

uint32_t set_body(HTTP_SESSION_CB_S& session, const HTTP_BODY_S& body) {
  set_options(session,
              {{CURLOPT_POSTFIELDSIZE, long{body.ulBodyLen}, "CURLOPT_POSTFIELDSIZE  fail!"}});
  const uint32_t result = engine_result(set_option(session, CURLOPT_COPYPOSTFIELDS, body.pcbody));
  if (result != YRN_HTTP_OK) HTTP_ERROR("CURLOPT_COPYPOSTFIELDS fail, error code: %u !", result);
  session.has_body = result == YRN_HTTP_OK;
  return result;
}

}  // namespace

uint32_t HTTP_SessionCBSetMethod(uint32_t handle, const char* method) {
  const HttpTrace trace;
  if (has_line_end(method)) return YRN_HTTP_BAD_PARAMETER;
  return with_session(handle,
                      [&](HTTP_SESSION_CB_S& session) { return set_method(session, method); });
}

uint32_t HTTP_SessionCBDupUrl(uint32_t handle, const char* url) {
  const HttpTrace trace;
  return with_session(handle, [&](HTTP_SESSION_CB_S& session) { return set_url(session, url); });
}

uint32_t HTTP_SessionCBAddHead(uint32_t handle, const char* type, const char* value) {
  const HttpTrace trace;
  if (has_line_end(type) || has_line_end(value)) return YRN_HTTP_BAD_PARAMETER;
  return with_session(handle,
                      [&](HTTP_SESSION_CB_S& session) { return add_header(session, type, value); });
}

uint32_t HTTP_SessionCBDupBody(uint32_t handle, const HTTP_BODY_S& body) {
  const HttpTrace trace;
  return with_session(handle, [&](HTTP_SESSION_CB_S& session) { return set_body(session, body); });
}

}  // namespace yrn
