// The gateways among which the next creation chooses. Any thread may call.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yrn {

struct ServerInfo {
  std::string host;
  uint16_t port = 0;

  bool operator==(const ServerInfo&) const = default;
};

// Gives 0, or 1 for a bad host or port, a repeat, or a full list.
uint32_t CMTM_AddServerInfo(std::string_view host, uint16_t port);

// Empties the list and picks one of its entries; nothing when there was no choice to make.
std::optional<ServerInfo> CMTM_SelectServerInfo();

}  // namespace yrn
