#include "roads.h"

#include <cstring>
#include <future>
#include <mutex>
#include <optional>

#include "far_side.h"
#include "payload.h"

namespace yrn::test {
namespace {

// The first report after a creation tells how the login went; those after it are of no concern.
struct LoginOutcome {
  std::mutex mutex;
  std::optional<std::promise<int32_t>> awaited;
} g_login;

void report_status(uint32_t /*status*/, int32_t error) {
  const std::lock_guard lock(g_login.mutex);
  if (g_login.awaited) g_login.awaited->set_value(error);
  g_login.awaited.reset();
}

}  // namespace

TunnelRegisterInfo login_info(Road road) {
  TunnelRegisterInfo info{};
  std::strcpy(info.server_url, "127.0.0.1");
  info.server_port = kGatewayPort;
  info.tunnel_mode = YRN_TUNNEL_MODE_TLS;
  std::strcpy(info.user_name, "alice");
  std::strcpy(info.password, "open sesame");
  std::strcpy(info.device_id, "device-1");
  std::strcpy(info.app_name, "bench");
  if (road == Road::kDirect) return info;
  info.proxy.type = road == Road::kHttpProxy ? YRN_PROXY_HTTP : YRN_PROXY_SOCKS5;
  info.proxy.port = kProxyPort;
  std::strcpy(info.proxy.url, "127.0.0.1");
  return info;
}

std::optional<ProxyProgram> proxy_of(Road road) {
  if (road == Road::kHttpProxy) return ProxyProgram::kTinyproxy;
  if (road == Road::kSocks5Proxy) return ProxyProgram::kDante;
  return std::nullopt;
}

void log_in(const TunnelRegisterInfo& info) {
  std::future<int32_t> outcome;
  {
    const std::lock_guard lock(g_login.mutex);
    outcome = g_login.awaited.emplace().get_future();
  }
  TunnelRegisterInfo reporting = info;
  reporting.status_callback.plain = report_status;
  check(YRN_API_CreateTunnel(&reporting) == 0 && outcome.get() == 0, "the login failed");
}

RoadTunnel::RoadTunnel(Road road) {
  if (const auto program = proxy_of(road)) proxy_ = std::make_unique<RealProxy>(*program, false);
  log_in(login_info(road));
}

// The proxy goes after the tunnel, which would otherwise try to resume through it. A tunnel that
// would not end fails the next login.
RoadTunnel::~RoadTunnel() { static_cast<void>(YRN_API_DestroyTunnel()); }

}  // namespace yrn::test
