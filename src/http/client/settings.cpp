#include "http/client/settings.h"

#include <string>

#include "http/client/log.h"
#include "http/client/manager.h"
#include "http/client/options.h"
#include "http/client/paths.h"

namespace yrn {
namespace {

bool verifies_server(int32_t mode) {
  return mode == YRN_HTTP_TLS_VERIFY_SERVER || mode == YRN_HTTP_TLS_MUTUAL;
}

bool shows_certificate(int32_t mode) {
  return mode == YRN_HTTP_TLS_CLIENT_CERT || mode == YRN_HTTP_TLS_MUTUAL;
}

bool needs_ca_file(int32_t mode) { return verifies_server(mode) || shows_certificate(mode); }

bool store(HeapText& field, const char* text) {
  field = HTTP_strdup(text);
  return field != nullptr;
}

uint32_t store_ca_file(HttpSessionSettings& settings, const char* path) {
  if (!HTTP_FileExists(path)) {
    HTTP_ERROR("cacert path invalid !");
    return YRN_HTTP_BAD_PARAMETER;
  }
  return store(settings.pcCaCertPath, path) ? YRN_HTTP_OK : YRN_HTTP_NO_MEMORY;
}

uint32_t store_client_certificate(HttpSessionSettings& settings,
                                  const HTTP_HANDLE_CONFIG_S& config) {
  if (!HTTP_FileExists(config.pcClientCertPath) || !config.pcClientCertType) {
    HTTP_ERROR("client cert invalid !");
    return YRN_HTTP_BAD_PARAMETER;
  }
  if (!HTTP_FileExists(config.pcClientKeyPath) || !config.pcClientKeyType) {
    HTTP_ERROR("client key invalid !");
    return YRN_HTTP_BAD_PARAMETER;
  }
  // Given no pass phrase at all, OpenSSL would ask for one on the application's terminal.
  const char* pass_phrase = config.pcKeyPassword ? config.pcKeyPassword : "";
  const bool stored = store(settings.pcClientCertPath, config.pcClientCertPath) &&
                      store(settings.pcClientCertType, config.pcClientCertType) &&
                      store(settings.pcClientKeyPath, config.pcClientKeyPath) &&
                      store(settings.pcClientKeyType, config.pcClientKeyType) &&
                      store(settings.pcKeyPassword, pass_phrase);
  return stored ? YRN_HTTP_OK : YRN_HTTP_NO_MEMORY;
}

uint32_t store_tls_settings(HttpSessionSettings& settings, const HTTP_HANDLE_CONFIG_S& config) {
  if (needs_ca_file(config.enTlsMode)) {
    if (const uint32_t result = store_ca_file(settings, config.pcCaCertPath)) return result;
  }
  if (shows_certificate(config.enTlsMode)) {
    if (const uint32_t result = store_client_certificate(settings, config)) return result;
  }
  settings.enTlsMode = config.enTlsMode;
  HTTP_INFO("tls mode: %d", config.enTlsMode);
  settings.ulVerifyServer = config.ulVerifyServerMode == 1;
  return YRN_HTTP_OK;
}

uint32_t set_verification(HTTP_SESSION_CB_S& session, bool certificate, bool name) {
  constexpr long kNameMustMatch = 2;
  return set_options(
      session,
      {{CURLOPT_SSL_VERIFYPEER, certificate ? 1L : 0L, "CURLOPT_SSL_VERIFYPEER  fail!"},
       {CURLOPT_SSL_VERIFYHOST, name ? kNameMustMatch : 0L, "CURLOPT_SSL_VERIFYHOST  fail!"}});
}

uint32_t http_TlsSetVerifyServerClose(HTTP_SESSION_CB_S& session) {
  const HttpTrace trace;
  return set_verification(session, false, false);
}

uint32_t http_TlsSetVerifyServerOpen(HTTP_SESSION_CB_S& session) {
  const HttpTrace trace;
  return set_verification(session, true, session.settings.ulVerifyServer);
}

// libcurl's built-in CA directory would add every CA of the system to those in the file.
uint32_t http_TlsSetCaCertPath(HTTP_SESSION_CB_S& session) {
  constexpr const char* kNoDirectory = nullptr;
  const HttpTrace trace;
  return set_options(
      session, {{CURLOPT_CAINFO, session.settings.pcCaCertPath.get(), "CURLOPT_CAINFO  fail!"},
                {CURLOPT_CAPATH, kNoDirectory, "CURLOPT_CAPATH  fail!"}});
}

uint32_t http_TlsSetClientCertInfo(HTTP_SESSION_CB_S& session) {
  const HttpTrace trace;
  const HttpSessionSettings& settings = session.settings;
  return set_options(
      session,
      {{CURLOPT_SSLCERT, settings.pcClientCertPath.get(), "CURLOPT_SSLCERT  fail!"},
       {CURLOPT_SSLCERTTYPE, settings.pcClientCertType.get(), "CURLOPT_SSLCERTTYPE  fail!"},
       {CURLOPT_SSLKEY, settings.pcClientKeyPath.get(), "CURLOPT_SSLKEY  fail!"},
       {CURLOPT_SSLKEYTYPE, settings.pcClientKeyType.get(), "CURLOPT_SSLKEYTYPE  fail!"},
       {CURLOPT_KEYPASSWD, settings.pcKeyPassword.get(), "CURLOPT_KEYPASSWD  fail!"}});
}

}  // namespace

uint32_t HTTP_SessionCBDupHost(uint32_t handle, const char* host, uint32_t port) {
  const HttpTrace trace;
  if (!host || *host == '\0') {
    HTTP_WARNING("host ip NULL !");
    return YRN_HTTP_OK;
  }
  if (port == 0 || port > HTTP_MAX_HOST_PORT) {
    HTTP_ERROR(" (hostPort == 0) || (hostPort > HTTP_MAX_HOST_PORT) !");
    return YRN_HTTP_BAD_PARAMETER;
  }
  return with_session(handle, [&](HTTP_SESSION_CB_S& session) {
    const bool stored = store(session.settings.pcHost, host) &&
                        store(session.settings.pcHostPort, std::to_string(port).c_str());
    return stored ? YRN_HTTP_OK : YRN_HTTP_NO_MEMORY;
  });
}

uint32_t HTTP_SessionCBDupTLS(uint32_t handle, const HTTP_HANDLE_CONFIG_S& config) {
  const HttpTrace trace;
  return with_session(handle, [&](HTTP_SESSION_CB_S& session) {
    return store_tls_settings(session.settings, config);
  });
}

uint32_t http_SetCurlTlsInfo(HTTP_SESSION_CB_S& session) {
  const HttpTrace trace;
  const int32_t mode = session.settings.enTlsMode;
  if (mode <= YRN_HTTP_TLS_OFF) {
    HTTP_INFO("tls close !");
    return YRN_HTTP_OK;
  }
  if (needs_ca_file(mode)) {
    if (const uint32_t result = http_TlsSetCaCertPath(session)) return result;
  }
  const uint32_t result = verifies_server(mode) ? http_TlsSetVerifyServerOpen(session)
                                                : http_TlsSetVerifyServerClose(session);
  if (result != YRN_HTTP_OK || !shows_certificate(mode)) return result;
  return http_TlsSetClientCertInfo(session);
}

}  // namespace yrn
