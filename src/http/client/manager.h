// The HTTP client's state and its table of sessions, both under the manager mutex. Each call here
// takes that mutex itself.
//
// A clean-up never waits for a request. It marks the busy blocks and leaves the table to the last
// of them, so a thread may keep a reference to the block whose request it runs.

#pragma once

#include <cstdint>

#include "http/client/session.h"
#include "os/mutex.h"

namespace yrn {

enum class HttpSdkState : uint32_t { kNotInitialized = 0, kInitialized = 1, kUninitializing = 2 };

// Recursive, since a notify function runs under it and may call the client.
OsalMutex& http_manager_mutex();

HttpSdkState HTTP_GetSdkState();

// Gives 0, YRN_HTTP_NO_MEMORY or an engine error.
uint32_t HTTP_ManagerInit(uint32_t count);
void HTTP_ManagerUnInit();

// Completes a clean-up that was waiting for requests, once no block is busy. Any reference to a
// block is void afterwards.
void continue_http_cleanup();

// Opens the lowest idle block, with the tunnel option on. Gives 0, YRN_HTTP_NO_FREE_HANDLE,
// YRN_HTTP_NO_ENGINE_HANDLE or YRN_HTTP_ENGINE_REFUSED.
uint32_t HTTP_AllocSessionCB(uint32_t& handle);

// Frees the block of a valid handle, or marks it for release if it is busy.
void HTTP_FreeSessionCB(uint32_t handle);

uint32_t HTTP_SetMtmMode(uint32_t handle, uint32_t value);

// Each gives 0 or its refusal: YRN_HTTP_NOT_INITIALIZED; YRN_HTTP_BAD_HANDLE; and, for the check
// that every handle call begins with, either of those or YRN_HTTP_HANDLE_NOT_READY.
uint32_t check_http_initialized();
uint32_t HTTP_SessionCBCheckHandleValid(uint32_t handle);
uint32_t http_CheckHandleAvailable(uint32_t handle);

// Null for a handle that is not, or no longer, in the table. The caller holds the mutex.
HTTP_SESSION_CB_S* find_session(uint32_t handle);

// 0 if the block takes the parts of a request, else YRN_HTTP_HANDLE_CLOSED or
// YRN_HTTP_HANDLE_NOT_READY.
uint32_t check_session_proceeding(uint32_t handle);

// Gives what `operation` makes of the handle's block, under the mutex. The block is checked again,
// since another thread may have closed it or sent on it after the handle check.
template <typename Operation>
uint32_t with_session(uint32_t handle, Operation operation) {
  const MutexLock lock(http_manager_mutex());
  if (const uint32_t refusal = check_session_proceeding(handle)) return refusal;
  return operation(*find_session(handle));
}

}  // namespace yrn
