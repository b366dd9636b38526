#include "tunnel/manager/servers.h"

#include <yrn/tunnel.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "host/immortal.h"
#include "log/log.h"
#include "os/error.h"
#include "os/kernel/product.h"

namespace yrn {
namespace {

constexpr size_t kMaxServers = 32;

struct Servers {
  std::mutex mutex;
  std::vector<ServerInfo> pending;
};
Immortal<Servers> servers;

bool CMTM_IsServerAdded(const ServerInfo& server) {
  return std::ranges::count(servers->pending, server) != 0;
}

}  // namespace

uint32_t CMTM_AddServerInfo(std::string_view host, uint16_t port) {
  if (host.empty() || host.size() >= sizeof TunnelRegisterInfo::server_url || port == 0) {
    CMTM_ERR("Add server info: parameter error!");
    return VOS_ERR;
  }
  ServerInfo server{std::string(host), port};
  const std::lock_guard lock(servers->mutex);
  if (servers->pending.size() == kMaxServers) {
    CMTM_ERR("Add server info: server count limit!");
    return VOS_ERR;
  }
  if (CMTM_IsServerAdded(server)) {
    CMTM_NOTICE("Server with the same URL and port has been added!");
    return VOS_ERR;
  }
  servers->pending.push_back(std::move(server));
  return VOS_OK;
}

std::optional<ServerInfo> CMTM_SelectServerInfo() {
  const std::lock_guard lock(servers->mutex);
  const std::vector<ServerInfo> candidates = std::exchange(servers->pending, {});
  if (candidates.size() < 2) return std::nullopt;

  uint32_t seconds = 0;
  uint32_t microseconds = 0;
  VOS_GetTimeOfDay(seconds, microseconds);
  const ServerInfo& chosen = candidates[(seconds + microseconds) % candidates.size()];
  CMTM_NOTICE("Random selected server info: server URL is [%s], server port is [%d]!",
              chosen.host.c_str(), chosen.port);
  return chosen;
}

}  // namespace yrn
