#include "tunnel/manager/register_info.h"

#include <mutex>
#include <string>

#include "base/bytes.h"
#include "host/immortal.h"
#include "log/log.h"
#include "os/error.h"
#include "tunnel/manager/context.h"
#include "tunnel/manager/servers.h"

namespace yrn {
namespace {

static_assert(sizeof(TunnelRegisterInfo) == 1536, "applications are built against this layout");

struct Stored {
  std::mutex mutex;
  TunnelRegisterInfo info{};
};
Immortal<Stored> stored;

std::string text(std::span<const char> field) { return std::string(field_text(field)); }

void CMTM_PrintRegisterInfo(const TunnelRegisterInfo& info) {
  CMTM_NOTICE("Register info: server url[%s];port[%d];mode[%d];APN id[%d],name[%s];!",
              text(info.server_url).c_str(), info.server_port, info.tunnel_mode,
              static_cast<int32_t>(info.apn_id), text(info.apn_name).c_str());
  const TunnelProxyInfo& proxy = info.proxy;
  CMTM_NOTICE("proxy info: url[%s];port[%d];type[%d];name[%s];domain[%s]!", text(proxy.url).c_str(),
              proxy.port, proxy.type, text(proxy.user_name).c_str(), text(proxy.domain).c_str());
}

void warn_of_empty_credentials(const TunnelRegisterInfo& info) {
  if (info.user_name[0] == '\0') {
    CMTM_WARN("YRN login user name value is null,please check if it is necessary!");
  }
  if (info.password[0] == '\0') {
    CMTM_ERR("YRN login password value is null,please check if it is necessary!");
  }
  if (info.device_id[0] == '\0') {
    CMTM_WARN("YRN login device id value is null,please check if it is necessary!");
  }
}

bool names_a_gateway(const TunnelRegisterInfo& info) {
  if (info.server_url[0] == '\0') {
    CMTM_ERR("Server url, value is null!");
    return false;
  }
  if (info.server_port == 0) {
    CMTM_ERR("Server port, value is zero!");
    return false;
  }
  return true;
}

int32_t proxy_error(const TunnelProxyInfo& proxy) {
  if (proxy.type > YRN_PROXY_AUTO) {
    CMTM_ERR("Proxy type is error,error type is [%d]!", proxy.type);
    return YRN_TUNNEL_ERR_PROXY_AUTH;
  }
  if (proxy.type != YRN_PROXY_NONE && proxy.url[0] == '\0') {
    CMTM_ERR("Proxy url,value is null!");
    return YRN_TUNNEL_ERR_PROXY;
  }
  return YRN_TUNNEL_OK;
}

void choose_gateway(TunnelRegisterInfo& info) {
  CMTM_AddServerInfo(field_text(info.server_url), info.server_port);
  const auto chosen = CMTM_SelectServerInfo();
  if (!chosen) return;
  std::ranges::fill(info.server_url, '\0');
  std::ranges::copy(chosen->host, info.server_url);
  info.server_port = chosen->port;
}

}  // namespace

uint32_t CMTM_SetRegisterInfo(const TunnelRegisterInfo& info) {
  CMTM_PrintRegisterInfo(info);
  if (info.tunnel_mode != YRN_TUNNEL_MODE_TLS && info.tunnel_mode != YRN_TUNNEL_MODE_UDP) {
    CMTM_ERR("Register info tunnel mode error!");
    return VOS_ERR;
  }
  warn_of_empty_credentials(info);
  if (!names_a_gateway(info)) return VOS_ERR;
  if (const int32_t error = proxy_error(info.proxy)) {
    tunnel().error = error;
    return VOS_ERR;
  }

  TunnelRegisterInfo accepted = info;
  choose_gateway(accepted);
  {
    const std::lock_guard lock(stored->mutex);
    stored->info = accepted;
  }
  tunnel().mode = static_cast<TunnelMode>(info.tunnel_mode);
  CMTM_DEBUG("Set the register info ok!");
  return VOS_OK;
}

TunnelRegisterInfo register_info() {
  const std::lock_guard lock(stored->mutex);
  return stored->info;
}

void clear_register_info() {
  const std::lock_guard lock(stored->mutex);
  stored->info = {.status_callback = stored->info.status_callback};
}

ProxySettings CMTM_API_GetProxyInfo() {
  const TunnelProxyInfo proxy = register_info().proxy;
  return {text(proxy.url),       proxy.port,           ProxyType{proxy.type},
          text(proxy.user_name), text(proxy.password), text(proxy.domain)};
}

void CMTM_API_SetProxyType(ProxyType type) {
  const std::lock_guard lock(stored->mutex);
  stored->info.proxy.type = static_cast<uint16_t>(type);
}

uint8_t CMTM_GetUserType(const TunnelRegisterInfo& info) {
  enum UserType : uint8_t { kOther = 0, kSdk = 2, kDevice = 3 };
  if (info.mode_flag == YRN_LOGIN_SDK) return kSdk;
  return info.mode_flag == YRN_LOGIN_DEVICE ? kDevice : kOther;
}

}  // namespace yrn
