#include "http/client/transfer.h"

#include <cinttypes>
#include <cstdio>

#include "base/scope_exit.h"
#include "http/client/calls.h"
#include "http/client/log.h"
#include "http/client/manager.h"
#include "http/client/mutex.h"
#include "http/client/options.h"
#include "http/client/settings.h"

namespace yrn {
namespace {

constexpr long kConnectTimeoutSeconds = 60;
constexpr const char* kEveryEncoding = "";

// What a write callback answers to end the transfer with CURLE_WRITE_ERROR.
constexpr size_t kStopTransfer = 0;

bool is_cleaning_up() {
  if (HTTP_GetSdkState() != HttpSdkState::kUninitializing) return false;
  HTTP_ERROR("http sdk unitializing !");
  return true;
}

size_t http_RspCallBackWriteBody(char* data, size_t size, size_t count, void* response) {
  const HttpTrace trace;
  const std::string_view bytes(data, size * count);
  if (is_cleaning_up()) return kStopTransfer;
  return static_cast<HttpResponse*>(response)->add_to_body(bytes) ? bytes.size() : kStopTransfer;
}

size_t http_RspCallBackWriteHead(char* data, size_t size, size_t count, void* response) {
  const HttpTrace trace;
  const std::string_view line(data, size * count);
  if (is_cleaning_up()) return kStopTransfer;
  return static_cast<HttpResponse*>(response)->add_header_line(line) ? line.size() : kStopTransfer;
}

// A plain 0 would pass for the end of the file.
size_t http_ReadFile(char* buffer, size_t size, size_t count, void* file) {
  const HttpTrace trace;
  if (is_cleaning_up()) return CURL_READFUNC_ABORT;
  auto* stream = static_cast<std::FILE*>(file);
  const size_t items = std::fread(buffer, size, count, stream);
  HTTP_INFO("We read %zu bytes from file.", items);
  return std::ferror(stream) ? CURL_READFUNC_ABORT : items;
}

size_t http_WriteFile(char* data, size_t size, size_t count, void* file) {
  const HttpTrace trace;
  if (is_cleaning_up()) return kStopTransfer;
  const size_t items = std::fwrite(data, size, count, static_cast<std::FILE*>(file));
  HTTP_INFO("We write %zu bytes from file", items);
  return items;
}

uint32_t fail_to_open(const char* path) {
  HTTP_ERROR("Couldnt open file '%s'", path);
  return kHttpNoFile;
}

uint32_t set_request_headers(HTTP_SESSION_CB_S& session) {
  const uint32_t result =
      engine_result(set_option(session, CURLOPT_HTTPHEADER, session.pstReqHeadList.get()));
  if (result != YRN_HTTP_OK) HTTP_ERROR("CURLOPT_HTTPHEADER fail, error code: %u !", result);
  return result;
}

}  // namespace

uint32_t prepare_tls(HTTP_SESSION_CB_S& session) {
  const uint32_t result = http_SetCurlTlsInfo(session);
  if (result != YRN_HTTP_OK) HTTP_ERROR("setCurlTlsInfo fail, ret: %u !", result);
  return result;
}

uint32_t prepare_transfer(HTTP_SESSION_CB_S& session) {
  if (const uint32_t result = set_request_headers(session)) return result;
  set_options(session,
              {{CURLOPT_WRITEFUNCTION, http_RspCallBackWriteBody, "CURLOPT_WRITEFUNCTION  fail!"},
               {CURLOPT_WRITEDATA, &session.stRsp, "CURLOPT_WRITEDATA  fail!"},
               {CURLOPT_HEADERFUNCTION, http_RspCallBackWriteHead, "CURLOPT_HEADERFUNCTION  fail!"},
               {CURLOPT_WRITEHEADER, &session.stRsp, "CURLOPT_WRITEHEADER  fail!"},
               {CURLOPT_ENCODING, kEveryEncoding, "CURLOPT_ENCODING  fail!"},
               {CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds, "CURLOPT_CONNECTTIMEOUT  fail!"},
               // HTTP/2 would hand the application every header name in lower case.
               {CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1}, "CURLOPT_HTTP_VERSION  fail!"},
               {CURLOPT_PATH_AS_IS, 1L, "CURLOPT_PATH_AS_IS  fail!"},
               {CURLOPT_NOSIGNAL, 1L, "CURLOPT_NOSIGNAL  fail!"}});
  return YRN_HTTP_OK;
}

uint32_t http_UploadFileProFun(HTTP_SESSION_CB_S& session, const char* path) {
  const HttpTrace trace;
  const std::optional<uint64_t> size = host::file_size(path);
  if (!size) return fail_to_open(path);
  HTTP_INFO("Local file size: %" PRIu64 " bytes.", *size);
  session.pFile = host::open_for_reading(path);
  if (!session.pFile) return fail_to_open(path);
  set_options(session, {{CURLOPT_UPLOAD, 1L, "set CURLOPT_UPLOAD fail!"},
                        {CURLOPT_READFUNCTION, http_ReadFile, "set CURLOPT_READFUNCTION fail!"},
                        {CURLOPT_READDATA, session.pFile.get(), "set CURLOPT_READDATA fail!"},
                        {CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(*size),
                         "set CURLOPT_INFILESIZE_LARGE fail!"}});
  return YRN_HTTP_OK;
}

uint32_t http_DownloadFileProFun(HTTP_SESSION_CB_S& session, const char* path) {
  const HttpTrace trace;
  session.pFile = host::create_file(path, FileReaders::kAnyone);
  if (!session.pFile) return fail_to_open(path);
  set_options(session, {{CURLOPT_WRITEFUNCTION, http_WriteFile, "CURLOPT_WRITEFUNCTION  fail!"},
                        {CURLOPT_WRITEDATA, session.pFile.get(), "CURLOPT_WRITEDATA  fail!"}});
  return YRN_HTTP_OK;
}

uint32_t http_CurlEasyPeform(HTTP_SESSION_CB_S& session) {
  const HttpTrace trace;
  HTTP_MutexUnlock(&http_manager_mutex());
  const ScopeExit relock([] { HTTP_MutexLock(&http_manager_mutex()); });
  const int32_t code = yrn_http_perform(session.pCurlHandle.get());
  // The last bytes of a download are written only now.
  const bool closed = !session.pFile || std::fclose(session.pFile.release()) == 0;
  return engine_result(code == CURLE_OK && !closed ? CURLE_WRITE_ERROR : code);
}

uint32_t read_status_code(HTTP_SESSION_CB_S& session) {
  long status = 0;
  const int32_t code = yrn_http_getinfo(session.pCurlHandle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) return engine_result(code);
  session.stRsp.record().ulStatusCode = static_cast<uint32_t>(status);
  http_PrintResponseData(session.stRsp.record());
  return YRN_HTTP_OK;
}

void finish_request(HTTP_SESSION_CB_S& session) {
  if (session.enState != EN_HTTP_SESSION_RELEASEREQ) return http_SessionCBRestoreToReuse(session);
  HTTP_INFO("RELEASEREQ state, free session CB Content, handle: %u !", session.ulIndex);
  if (HTTP_GetSdkState() == HttpSdkState::kUninitializing) {
    HTTP_INFO("HTTP SDK has been uninitialized, free the session; handle: %u", session.ulIndex);
  }
  http_FreeSessionCBContent(session);
  continue_http_cleanup();
}

}  // namespace yrn
