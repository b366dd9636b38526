// The handle calls that the library keeps to itself. The exported ones are in <yrn/http.h>.

#pragma once

#include <yrn/http.h>

#include <cstdint>

#include "host/owned.h"
#include "http/client/log.h"

namespace yrn {

// The file to upload or the directory to download into does not exist, or the file will not open.
inline constexpr uint32_t kHttpNoFile = 14;

struct HttpSdkConfig {
  HttpLogLevel log_level = HttpLogLevel::kOff;
  uint32_t log_size_mb = 3;
  const char* log_directory = nullptr;
  uint32_t handle_count = YRN_HTTP_MAX_HANDLES;  // 1 to 500
};

// yrn_http_init is this with the defaults.
uint32_t start_http_sdk(const HttpSdkConfig& config);

// A response of yrn_http_reqsynsend.
using HttpResponsePtr = Owned<HTTP_RSP_S, yrn_http_releasesynrsp>;

// With 0, the handle's new connections use the host's sockets in place of the tunnel's. The value
// lasts until the handle is closed.
uint32_t yrn_setopt_mtm(uint32_t handle, uint32_t value);

// The handle's next transfer fails within a second of `give_up` becoming true, whatever it is
// waiting for. It is asked in the thread of the transfer.
uint32_t give_up_transfers_when(uint32_t handle, bool (*give_up)());

// As yrn_http_reqasynsend, with a file for the request's body or for the response's. A download's
// file is closed when `notify` runs, and keeps what had arrived if the transfer failed.
uint32_t HTTPAPI_UploadFile(uint32_t handle, const char* path, HTTP_RSP_NOTIFY_FUNC notify);
uint32_t HTTPAPI_DownloadFile(uint32_t handle, const char* path, HTTP_RSP_NOTIFY_FUNC notify);

}  // namespace yrn
