#include "tunnel/manager/network_calls.h"

#include <yrn/environment.h>

#include "base/bytes.h"
#include "log/log.h"
#include "os/error.h"
#include "os/host_socket.h"
#include "os/kernel/environment_hold.h"
#include "os/kernel/sdk_state.h"
#include "tunnel/link/link.h"
#include "tunnel/manager/keep_alive.h"

namespace yrn {

extern "C" uint32_t YRN_API_KeepAliveTimeout() {
  const EnvironmentHold environment;
  if (!environment) return VOS_ERR;
  CMTM_KeepAliveTimeout();
  return VOS_OK;
}

uint32_t YRN_API_SuspendNetwork() {
  if (sdk_state().network_suspended.exchange(true)) {
    CMTM_NOTICE("Already suspend!");
  } else {
    CMTM_NOTICE("Suspend tunnel!");
  }
  return VOS_OK;
}

uint32_t YRN_API_ResumeNetwork() {
  if (!sdk_state().network_suspended.exchange(false)) {
    CMTM_NOTICE("Already Resume!");
    return VOS_OK;
  }
  CMTM_KeepAliveTimeout();
  CSWM_API_WakeUp();
  CMTM_NOTICE("Resume tunnel!");
  return VOS_OK;
}

uint32_t YRN_API_Resume(const char* address) {
  if (address == nullptr) {
    CMTM_WARN("API Set New Ip Address Error");
    return VOS_ERR;
  }
  const uint32_t ip = swap32(VOS_InetAddr(address));
  CMTM_ERR(" after ip address chanse [ip := %ul]", ip);
  CSWM_API_ResumeAllConn(ip);
  return VOS_OK;
}

}  // namespace yrn
