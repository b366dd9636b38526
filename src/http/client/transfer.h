// The stages that every request goes through, whichever thread runs it. The caller holds the
// manager mutex.

#pragma once

#include <cstdint>

#include "http/client/session.h"

namespace yrn {

// The first applies the TLS settings; the second sets the headers and directs the response into the
// block. They give 0, or an engine error after which the transfer must not run.
uint32_t prepare_tls(HTTP_SESSION_CB_S& session);
uint32_t prepare_transfer(HTTP_SESSION_CB_S& session);

// After that: takes the request's body from a file, or sends the response's into one. They give 0
// or kHttpNoFile.
uint32_t http_UploadFileProFun(HTTP_SESSION_CB_S& session, const char* path);
uint32_t http_DownloadFileProFun(HTTP_SESSION_CB_S& session, const char* path);

// Runs the transfer with the mutex released, and closes its file. Gives 0 or an engine error.
uint32_t http_CurlEasyPeform(HTTP_SESSION_CB_S& session);

// Completes the block's response after a transfer that succeeded. Gives 0 or an engine error.
uint32_t read_status_code(HTTP_SESSION_CB_S& session);

// Readies the block for its next request or, if it was closed meanwhile, frees it. That may end the
// client, so the block must not be touched afterwards.
void finish_request(HTTP_SESSION_CB_S& session);

}  // namespace yrn
