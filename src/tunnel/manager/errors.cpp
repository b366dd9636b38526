#include "tunnel/manager/errors.h"

#include <algorithm>
#include <array>

#include "log/log.h"

namespace yrn {
namespace {

struct Refusal {
  MmtpResult result;
  int32_t error;
};

constexpr auto kRefusals = std::to_array<Refusal>({
    {MmtpResult::kInvalidUser, YRN_TUNNEL_ERR_INVALID_USER},
    {MmtpResult::kRestricted, YRN_TUNNEL_ERR_RESTRICTED},
    {MmtpResult::kUserLimit, YRN_TUNNEL_ERR_USER_LIMIT},
    {MmtpResult::kDisabled, YRN_TUNNEL_ERR_DISABLED},
    {MmtpResult::kWrongPassword, YRN_TUNNEL_ERR_PASSWORD},
    {MmtpResult::kNoAddress, YRN_TUNNEL_ERR_NO_ADDRESS},
    {MmtpResult::kGatewayFault, YRN_TUNNEL_ERR_GATEWAY_FAULT},
    {MmtpResult::kUserLocked, YRN_TUNNEL_ERR_USER_LOCKED},
    {MmtpResult::kWrongAuthId, YRN_TUNNEL_ERR_AUTH_ID},
});

struct OfflineReason {
  int32_t error;
  const char* text;
};

constexpr int32_t kBadInput = 2;

constexpr auto kOfflineReasons = std::to_array<OfflineReason>({
    {YRN_TUNNEL_ERR_CONNECT,
     "Create TCP connect error, please check APN info, network, gateway IP and Port!"},
    {YRN_TUNNEL_ERR_PROXY, "connect proxy error, please check network, proxy IP and Port!"},
    {YRN_TUNNEL_ERR_PROXY_AUTH,
     "Proxy info error, please check ProxyUserName, ProxyPassword, ProxyrUrl!"},
    {YRN_TUNNEL_ERR_HANDSHAKE, "TLS do handshake error!"},
    {YRN_TUNNEL_ERR_PASSWORD, "YRN login UserName or Password error !"},
    {YRN_TUNNEL_ERR_NO_ADDRESS, "Can not get VIP !"},
    {YRN_TUNNEL_ERR_USER_LIMIT, "YRN user exceed limit !"},
    {YRN_TUNNEL_ERR_RESTRICTED, "YRN user ip  is restricted !"},
    {YRN_TUNNEL_ERR_DISABLED, " tunnel disabled !"},
    {YRN_TUNNEL_ERR_INVALID_USER, " user ID is invalid !"},
    {YRN_TUNNEL_ERR_KICKED, " tunnel is closed,user is kicked out !"},
    {YRN_TUNNEL_ERR_UDP_DETECT, " Udp detect error !"},
    {YRN_TUNNEL_ERR_GATEWAY_CERT, " YRN server CA verify error!"},
    {YRN_TUNNEL_ERR_CLIENT_CERT, " YRN client cert verify error!"},
    {YRN_TUNNEL_ERR_USER_LOCKED, " User is locked!"},
    {YRN_TUNNEL_ERR_AUTH_ID, " User Auth id is error!"},
    {YRN_TUNNEL_ERR_GATEWAY_FAULT, " Gateway is exception !"},
    {YRN_TUNNEL_ERR_SYSTEM, " system is exception !"},
    {kBadInput, " API create tunnel input param is error !"},
});

const char* offline_reason(int32_t error) {
  const auto* row = std::ranges::find(kOfflineReasons, error, &OfflineReason::error);
  return row != kOfflineReasons.end() ? row->text : " error code is default !";
}

}  // namespace

int32_t CMTM_AdaptErrCode(MmtpResult result) {
  const auto* row = std::ranges::find(kRefusals, result, &Refusal::result);
  if (row != kRefusals.end()) return row->error;
  CMTM_ERR("default :adapt the error code from gateway,error code is [%d]!",
           static_cast<int>(result));
  return YRN_TUNNEL_ERR_SYSTEM;
}

int32_t CMTM_AdaptCallbackErrCode(int32_t error) {
  const bool known = (error <= YRN_TUNNEL_OK && error >= YRN_TUNNEL_ERR_USER_LOCKED) ||
                     error == YRN_TUNNEL_ERR_GATEWAY_FAULT || error == YRN_TUNNEL_ERR_SYSTEM;
  if (known) return error;
  CMTM_WARN("Adapt callback errcode for [%d]!", error);
  return YRN_TUNNEL_ERR_SYSTEM;
}

void CMTM_WriteTunnelStatusLog(TunnelStatus status, int32_t error, CallSite where) {
  const char* state = status == TunnelStatus::kOnline       ? "online!"
                      : status == TunnelStatus::kConnecting ? "connecting!"
                                                            : "offline:";
  WriteLog(sdk_log_id(LogModule::kCmtm, LogLevel::kNotice), LogLevel::kNotice, where.function,
           where.line, "Tunnel is %s%s", state,
           status == TunnelStatus::kOffline ? offline_reason(error) : "");
}

}  // namespace yrn
