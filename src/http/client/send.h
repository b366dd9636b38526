// Sends a session's request, in the caller's thread or in one of its own. Each call takes the
// manager mutex, and gives what <yrn/http.h> and calls.h list for the call above it.

#pragma once

#include <yrn/http.h>

#include <cstdint>

namespace yrn {

// Writes `response` on success only.
uint32_t HTTP_SessionCBReqSynSend(uint32_t handle, HTTP_RSP_S*& response);

uint32_t HTTP_SessionCBReqAsynSend(uint32_t handle, HTTP_RSP_NOTIFY_FUNC notify);
uint32_t HTTP_SessionCBUploadFile(uint32_t handle, const char* path, HTTP_RSP_NOTIFY_FUNC notify);
uint32_t HTTP_SessionCBDownloadFile(uint32_t handle, const char* path, HTTP_RSP_NOTIFY_FUNC notify);

}  // namespace yrn
