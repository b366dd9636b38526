#include "http/client/manager.h"

#include <algorithm>
#include <new>
#include <vector>

#include "host/immortal.h"
#include "http/client/log.h"
#include "http/client/options.h"

namespace yrn {
namespace {

struct Manager {
  OsalMutex mutex;
  HttpSdkState state = HttpSdkState::kNotInitialized;
  std::vector<HTTP_SESSION_CB_S> table;  // empty while not initialised
};

Manager& manager() {
  static Immortal<Manager> instance;
  return *instance;
}

bool is_idle(const HTTP_SESSION_CB_S& session) { return session.enState == EN_HTTP_SESSION_IDLE; }

// Empty without memory.
std::vector<HTTP_SESSION_CB_S> make_table(uint32_t count) try {
  std::vector<HTTP_SESSION_CB_S> table(count);
  for (uint32_t index = 0; index < count; ++index) table[index].ulIndex = index;
  return table;
} catch (const std::bad_alloc&) {
  return {};
}

void http_ReleaseAllResources() {
  const HttpTrace trace;
  if (!std::ranges::all_of(manager().table, is_idle)) {
    HTTP_INFO("At least one sessionCB not idle, release all resource later !");
    manager().state = HttpSdkState::kUninitializing;
    return;
  }
  HTTP_INFO("All sessionCB idle, release all resources !");
  manager().table = std::vector<HTTP_SESSION_CB_S>();
  yrn_global_cleanup();
  HTTP_LogUnInit();
  manager().state = HttpSdkState::kNotInitialized;
}

uint32_t set_tunnel_option(HTTP_SESSION_CB_S& session, uint32_t value) {
  if (set_option(session, CURLOPT_MTM, long{value}) == CURLE_OK) return YRN_HTTP_OK;
  HTTP_ERROR("set curl head MTM failed!");
  return YRN_HTTP_ENGINE_REFUSED;
}

uint32_t HTTP_SessionCBCheckHandleOperational(uint32_t handle) {
  const HttpTrace trace;
  if (manager().table[handle].enState == EN_HTTP_SESSION_PROCEEDING) return YRN_HTTP_OK;
  HTTP_ERROR("handle not on proceeding state, handle : %u", handle);
  return YRN_HTTP_HANDLE_NOT_READY;
}

bool http_SessionCBIsHandleBeReleased(uint32_t handle) {
  const HttpTrace trace;
  const HTTP_SESSION_CB_S* session = find_session(handle);
  if (session && !is_idle(*session)) return false;
  HTTP_INFO("handle has been released, handle: %u", handle);
  return true;
}

}  // namespace

OsalMutex& http_manager_mutex() { return manager().mutex; }

HttpSdkState HTTP_GetSdkState() {
  const MutexLock lock(manager().mutex);
  return manager().state;
}

uint32_t HTTP_ManagerInit(uint32_t count) {
  const HttpTrace trace;
  const MutexLock lock(manager().mutex);
  HTTP_INFO("http handle num: %u !", count);
  std::vector<HTTP_SESSION_CB_S> table = make_table(count);
  if (table.empty()) {
    HTTP_ERROR("malloc CB failed!");
    return YRN_HTTP_NO_MEMORY;
  }
  if (const auto code = yrn_global_init(CURL_GLOBAL_ALL)) {
    HTTP_ERROR("yrn_global_init, res: %d !", code);
    return engine_result(code);
  }
  manager().table = std::move(table);
  manager().state = HttpSdkState::kInitialized;
  return YRN_HTTP_OK;
}

void HTTP_ManagerUnInit() {
  const HttpTrace trace;
  const MutexLock lock(manager().mutex);
  for (const HTTP_SESSION_CB_S& session : manager().table) HTTP_FreeSessionCB(session.ulIndex);
  http_ReleaseAllResources();
}

void continue_http_cleanup() {
  const MutexLock lock(manager().mutex);
  if (manager().state == HttpSdkState::kUninitializing) http_ReleaseAllResources();
}

uint32_t HTTP_AllocSessionCB(uint32_t& handle) {
  const HttpTrace trace;
  const MutexLock lock(manager().mutex);
  const auto session = std::ranges::find_if(manager().table, is_idle);
  if (session == manager().table.end()) {
    HTTP_WARNING("No Idle cb!");
    return YRN_HTTP_NO_FREE_HANDLE;
  }
  session->pCurlHandle.reset(yrn_http_initHandle());
  if (!session->pCurlHandle) {
    HTTP_ERROR("aloc curl handle failed!");
    return YRN_HTTP_NO_ENGINE_HANDLE;
  }
  if (const uint32_t result = set_tunnel_option(*session, 1)) {
    session->pCurlHandle.reset();
    return result;
  }
  session->enState = EN_HTTP_SESSION_PROCEEDING;
  handle = session->ulIndex;
  HTTP_INFO("alloc handle = %u", handle);
  return YRN_HTTP_OK;
}

void HTTP_FreeSessionCB(uint32_t handle) {
  const HttpTrace trace;
  const MutexLock lock(manager().mutex);
  HTTP_INFO("HTTP_FreeSessionCB handle = %u", handle);
  HTTP_SESSION_CB_S& session = manager().table[handle];
  switch (session.enState) {
    case EN_HTTP_SESSION_IDLE:
      HTTP_INFO("EN_HTTP_SESSION_IDLE, cb already idle");
      break;
    case EN_HTTP_SESSION_PROCEEDING:
      HTTP_INFO("EN_HTTP_SESSION_PROCEEDING, free normal ");
      http_FreeSessionCBContent(session);
      break;
    case EN_HTTP_SESSION_CREATE_THREAD:
    case EN_HTTP_SESSION_RUNNING:
      HTTP_INFO("CREATE_THREAD or RUNNING state, free late");
      session.enState = EN_HTTP_SESSION_RELEASEREQ;
      break;
    case EN_HTTP_SESSION_RELEASEREQ:
      HTTP_WARNING("EN_HTTP_SESSION_RELEASEREQ, already free!");
      break;
  }
}

uint32_t HTTP_SetMtmMode(uint32_t handle, uint32_t value) {
  const HttpTrace trace;
  return with_session(
      handle, [value](HTTP_SESSION_CB_S& session) { return set_tunnel_option(session, value); });
}

uint32_t check_http_initialized() {
  if (HTTP_GetSdkState() == HttpSdkState::kInitialized) return YRN_HTTP_OK;
  HTTP_ERROR("http not initialized !");
  return YRN_HTTP_NOT_INITIALIZED;
}

uint32_t HTTP_SessionCBCheckHandleValid(uint32_t handle) {
  const HttpTrace trace;
  const MutexLock lock(manager().mutex);
  if (find_session(handle)) return YRN_HTTP_OK;
  HTTP_ERROR("handle invalid, handle: %u!", handle);
  return YRN_HTTP_BAD_HANDLE;
}

uint32_t http_CheckHandleAvailable(uint32_t handle) {
  const HttpTrace trace;
  const MutexLock lock(manager().mutex);
  if (const uint32_t refusal = check_http_initialized()) return refusal;
  if (const uint32_t refusal = HTTP_SessionCBCheckHandleValid(handle)) {
    HTTP_ERROR("HTTP_SessionCBCheckHandleValid fail, handle:%u !", handle);
    return refusal;
  }
  if (const uint32_t refusal = HTTP_SessionCBCheckHandleOperational(handle)) {
    HTTP_ERROR("HTTP_SessionCBCheckHandleOperational fail, handle: %u !", handle);
    return refusal;
  }
  return YRN_HTTP_OK;
}

HTTP_SESSION_CB_S* find_session(uint32_t handle) {
  return handle < manager().table.size() ? &manager().table[handle] : nullptr;
}

uint32_t check_session_proceeding(uint32_t handle) {
  const MutexLock lock(manager().mutex);
  if (http_SessionCBIsHandleBeReleased(handle)) {
    HTTP_WARNING("TRUE == http_SessionCBIsHandleBeReleased, handle: %u !", handle);
    return YRN_HTTP_HANDLE_CLOSED;
  }
  return HTTP_SessionCBCheckHandleOperational(handle);
}

}  // namespace yrn
