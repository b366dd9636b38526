// The exported calls that start, adjust and end the environment. They run in the caller's thread.

#include <yrn/environment.h>

#include <new>

#include "http/engine/link_order.h"
#include "log/log.h"
#include "os/environment.h"
#include "os/error.h"
#include "os/host_services.h"
#include "os/kernel/product.h"
#include "os/kernel/sdk_state.h"
#include "os/platform.h"
#include "startup/slots.h"
#include "tunnel/link/tls_settings.h"
#include "tunnel/manager/certificate_calls.h"

using namespace yrn;

namespace {

constexpr uint32_t kMinMemoryMegabytes = 3;
constexpr uint32_t kMaxMemoryMegabytes = 40;

uint32_t seconds_now() {
  uint32_t seconds = 0;
  uint32_t microseconds = 0;
  VOS_GetTimeOfDay(seconds, microseconds);
  return seconds;
}

bool start_platform() try { return VOS_EnvStartup() == VOS_OK; } catch (const std::bad_alloc&) {
  return false;
}

bool start_environment() {
  fill_slots();
  CSWM_SSL_LibInit();
  const bool started = start_platform();
  sdk_state().start_time = seconds_now();
  if (started) load_built_in_cas();
  sdk_state().environment = started ? EnvironmentState::kReady : EnvironmentState::kFailed;
  if (started) report_link_order();
  return started;
}

// Only the call that starts the environment sets the size, which the statistics go on reading.
uint32_t start_once(uint32_t memory_megabytes) {
  auto state = EnvironmentState::kNone;
  if (sdk_state().environment.compare_exchange_strong(state, EnvironmentState::kInitialising)) {
    set_memory_size_megabytes(memory_megabytes);
    return start_environment() ? VOS_OK : VOS_ERR;
  }
  if (state == EnvironmentState::kReady) {
    CMTM_NOTICE("Environment has been initialized.");
    return VOS_OK;
  }
  CMTM_ERR("Environment is beening initializing.");
  return VOS_ERR;
}

}  // namespace

uint32_t YRN_API_InitEnv() { return start_once(memory_size_megabytes()); }

uint32_t YRN_API_InitEnvEx(uint32_t flags, const int32_t* options) {
  if (flags != 0 && options == nullptr) return VOS_ERR;
  uint32_t megabytes = memory_size_megabytes();
  if (flags & YRN_ENV_MEMORY_SIZE) {
    megabytes = static_cast<uint32_t>(options[0]);
    if (megabytes < kMinMemoryMegabytes || megabytes > kMaxMemoryMegabytes) return VOS_ERR;
  }
  if ((flags & YRN_ENV_HANDSHAKE_TIMEOUT) && options[1] > sdk_state().handshake_timeout_s) {
    sdk_state().handshake_timeout_s = options[1];
  }
  return start_once(megabytes);
}

uint32_t YRN_API_CleanEnv() {
  auto state = EnvironmentState::kReady;
  if (!sdk_state().environment.compare_exchange_strong(state, EnvironmentState::kCleaned)) {
    return VOS_OK;
  }
  CMTM_NOTICE("API clean environment !");
  const uint32_t result = VOS_EnvExit();
  CSWM_SSL_LibCleanup();
  return result;
}

void YRN_API_SetWorkingDir(const char* directory) { VOS_SetWorkingDir(directory); }

void YRN_API_SetNetState(uint32_t state) { CMTM_NOTICE("API set netstate[%u]!", state); }
