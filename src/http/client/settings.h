// The host and the TLS settings of a session: checked and copied when its handle is created, and
// applied before each transfer.

#pragma once

#include <cstdint>

#include "http/client/session.h"

namespace yrn {

// Give 0, YRN_HTTP_BAD_PARAMETER, YRN_HTTP_NO_MEMORY or a refusal of with_session.
uint32_t HTTP_SessionCBDupHost(uint32_t handle, const char* host, uint32_t port);
uint32_t HTTP_SessionCBDupTLS(uint32_t handle, const HTTP_HANDLE_CONFIG_S& config);

// Gives 0 or an engine error; after an error the transfer must not run, since it would be less
// protected than the caller asked. The caller holds the manager mutex.
uint32_t http_SetCurlTlsInfo(HTTP_SESSION_CB_S& session);

}  // namespace yrn
