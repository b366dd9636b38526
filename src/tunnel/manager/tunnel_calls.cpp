// The exported calls of <yrn/tunnel.h>, and the version that a login logs. They run in the
// application's thread.

#include <yrn/environment.h>
#include <yrn/tunnel.h>

#include <atomic>
#include <new>

#include "log/info_center.h"
#include "log/log.h"
#include "os/error.h"
#include "os/kernel/environment_hold.h"
#include "os/kernel/ipc.h"
#include "os/kernel/sdk_state.h"
#include "tunnel/link/link.h"
#include "tunnel/link/tls_settings.h"
#include "tunnel/manager/names.h"
#include "tunnel/manager/register_info.h"
#include "tunnel/manager/reports.h"
#include "tunnel/manager/servers.h"
#include "tunnel/manager/task.h"
#include "tunnel/manager/teardown.h"

namespace yrn {
namespace {

constinit std::atomic<LoginId> login_sequence{kNoLogin};

// No exception may reach a C caller.
template <typename Call>
uint32_t unless_out_of_memory(Call call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return VOS_ERR;
  }
}

uint32_t refuse_creation(const char* reason) {
  CMTM_ERR("%s", reason);
  IC_RequestLogFlush();
  return VOS_ERR;
}

uint32_t start_login(const TunnelRegisterInfo& info, LoginId login) {
  const TunnelLock lock;
  if (!tunnel_offline()) {
    return refuse_creation(
        "Tunnel is already created or connecting, please destroy the tunnel and try again!");
  }
  if (CMTM_SetRegisterInfo(info) != VOS_OK) return refuse_creation("Set register info error!");

  // The CMTM task needs the lock before it can act on the message.
  if (CMTM_SendIpcMsg(IpcType::kCreateTunnel, kIpcCmtm, login) != VOS_OK) {
    clear_register_info();
    return refuse_creation("Send create tunnel ipc message error!");
  }
  waive_ca_checking_for_tunnel(info.mode_flag == YRN_LOGIN_DEVICE);
  tunnel().login = login;
  tunnel().wrong_address = false;
  tunnel().status = TunnelStatus::kConnecting;
  tunnel().error = YRN_TUNNEL_OK;
  return VOS_OK;
}

}  // namespace

extern "C" const char* YRN_API_GetVersion() { return "2.2.1070.1"; }

extern "C" uint32_t YRN_API_CreateTunnel(const TunnelRegisterInfo* info) {
  const LoginId login = ++login_sequence;
  const EnvironmentHold environment;
  if (!environment) {
    CMTM_ERR("Creat tunnel failed due to component hasn't been initialized.");
    return VOS_ERR;
  }
  if (info == nullptr) return refuse_creation("API create tunnel parameter error!");
  if (info->mode_flag == YRN_LOGIN_SDK &&
      (info->device_id[0] == '\0' || info->app_name[0] == '\0')) {
    CMTM_ERR("error :In SDK mode deviceid and app name is needed!");
    return VOS_ERR;
  }

  Diagnose_SetLogCallback(info->log_callback);
  CMTM_NOTICE("YRN version:%s, Compile at:%s %s, SSL version:%s, platform:[%s], LoginSeq:[%u] ",
              YRN_API_GetVersion(), __DATE__, __TIME__, CSWM_SSL_GetLibVersion(),
              CSWM_API_GetOsName(), login);
  if (network_suspended()) {
    CMTM_ERR("Abort create tunnel request because it is already in suspend state!");
    return VOS_ERR;
  }
  return unless_out_of_memory([&] { return start_login(*info, login); });
}

extern "C" uint32_t YRN_API_CreateTunnelEx(const TunnelRegisterInfo* info) {
  if (!environment_ready()) return VOS_ERR;
  use_extended_reports();
  CMTM_NOTICE("API create tunnel Ex!");
  return YRN_API_CreateTunnel(info);
}

extern "C" uint32_t YRN_API_DestroyTunnel() {
  const EnvironmentHold environment;
  if (!environment) return VOS_ERR;
  TunnelLock lock;
  if (tunnel_offline()) {
    CMTM_WARN("API destroy tunnel,tunnel is not created yet!");
    return VOS_ERR;
  }
  CMTM_NOTICE("API destroy tunnel !");
  return unless_out_of_memory([&lock] {
    CMTM_DestroyTunnel(std::move(lock));
    return VOS_OK;
  });
}

extern "C" uint32_t YRN_API_GetTunnelStatus(uint32_t* status, int32_t* error) {
  if (!environment_ready()) return VOS_ERR;
  if (status == nullptr || error == nullptr) {
    CMTM_ERR("API get tunnel status parameter error!");
    return VOS_ERR;
  }
  const TunnelStatusNotifyInfo state = CMTM_API_GetLoginstate();
  *status = state.status;
  *error = state.error;
  return VOS_OK;
}

extern "C" uint32_t YRN_API_GetTunnelIP(uint32_t* address, uint32_t* mask) {
  if (!environment_ready()) return VOS_ERR;
  if (address == nullptr || mask == nullptr) {
    CMTM_ERR("API get tunnel ip parameter error!");
    return VOS_ERR;
  }
  // A restore clears the address while the status still says online.
  *mask = tunnel().mask;
  *address = tunnel().address;
  if (tunnel_online() && *address != kNoAddress) return VOS_OK;

  CMTM_ERR("Tunnel is not created yet, please create tunnel first!");
  *address = kNoAddress;
  *mask = 0;
  return VOS_ERR;
}

extern "C" uint32_t YRN_API_AddServer(const char* host, uint16_t port) {
  if (!environment_ready()) return VOS_ERR;
  return unless_out_of_memory(
      [=] { return CMTM_AddServerInfo(host != nullptr ? host : "", port); });
}

extern "C" uint32_t YRN_API_ParseURL(const char* name, uint32_t length, DnsResultCallback callback,
                                     void* data) {
  const EnvironmentHold environment;
  if (!environment) return VOS_ERR;
  if (name == nullptr || length == 0 || callback == nullptr) {
    CMTM_ERR("Parse URL parameter error!");
    return VOS_ERR;
  }
  return unless_out_of_memory([=] {
    return CMTM_API_SendDNSRequestMsg({name, length}, callback, data);
  });
}

}  // namespace yrn
