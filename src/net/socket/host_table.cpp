// The static host table's changes. Any task may call; each takes the global section.

#include "net/socket/host_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/bytes.h"
#include "net/socket/kit.h"
#include "os/global_section.h"

namespace yrn {
namespace {

bool valid_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxHostName) return false;
  bool letter = false;
  for (const char c : name) {
    // A plain char may be negative, which the character tests below do not allow.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalpha(byte) != 0) {
      letter = true;
    } else if (std::isdigit(byte) == 0 && c != '_' && c != '.') {
      return false;
    }
  }
  return letter;
}

template <size_t N>
void copy_text(std::array<char, N>& field, std::string_view text) {
  // Clearing the whole field first guarantees a closing zero, because at most N - 1 characters are
  // copied; longer text is cut.
  field = {};
  std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

IP_HOST_S* find_host(HostTable& table, std::string_view name) {
  for (int32_t i = 0; i < table.g_lIpHostNum; ++i) {
    if (field_text(table.g_astIpHost[i].szHostName) == name) return &table.g_astIpHost[i];
  }
  return nullptr;
}

// Closes the gap so that the used entries stay together at the front, in their order. Removing the
// first of three moves entries 1 and 2 down to 0 and 1, clears entry 2 and leaves a count of 2. A
// pointer to this host or a later one then names something else.
void remove_host(HostTable& table, IP_HOST_S& host) {
  const auto first = table.g_astIpHost.begin() + (&host - table.g_astIpHost.data());
  const auto end = table.g_astIpHost.begin() + table.g_lIpHostNum;
  std::move(first + 1, end, first);
  *(end - 1) = {};
  --table.g_lIpHostNum;
}

// The index must be below the address count. The only caller comes here with two or more
// addresses, so the host keeps at least one, and its first is still at index 0.
void remove_address(IP_HOST_S& host, uint32_t index) {
  const auto first = host.aszAddr.begin() + index;
  const auto end = host.aszAddr.begin() + host.ulAddrNum;
  std::move(first + 1, end, first);
  *(end - 1) = {};
  --host.ulAddrNum;
}

}  // namespace

uint32_t IP_AddHost(std::string_view name, std::string_view address) {
  if (!valid_name(name)) return kHostBadName;
  const GlobalSection section;
  HostTable& table = host_table();
  if (IP_HOST_S* host = find_host(table, name)) {
    if (field_text(host->aszAddr[0]) == address) return kHostKnown;
    // Replaces only the first address; any others of the host and the address count stay as they
    // were.
    copy_text(host->aszAddr[0], address);
    return kHostAdded;
  }
  if (table.g_lIpHostNum >= static_cast<int32_t>(kMaxHosts)) return kHostTableFull;
  IP_HOST_S& host = table.g_astIpHost[table.g_lIpHostNum];
  host = {};
  copy_text(host.szHostName, name);
  copy_text(host.aszAddr[0], address);
  host.ulAddrNum = 1;
  ++table.g_lIpHostNum;
  return kHostAdded;
}

HostRemoval IP_DelHost(uint32_t mode, std::string_view name, std::string_view address) {
  const GlobalSection section;
  HostTable& table = host_table();
  for (int32_t i = 0; i < table.g_lIpHostNum; ++i) {
    IP_HOST_S& host = table.g_astIpHost[i];
    if (field_text(host.szHostName) != name) continue;
    if (host.ulAddrNum >= 2) {
      // A name alone does not say which address is meant, so nothing is changed.
      if (mode == kDelByName) return HostRemoval::kNeedsAddress;
      for (uint32_t a = 0; a < host.ulAddrNum; ++a) {
        if (field_text(host.aszAddr[a]) != address) continue;
        remove_address(host, a);
        return HostRemoval::kRemoved;
      }
      return HostRemoval::kNotFound;
    }
    // Here the host has no second address, so taking its address away means removing the whole
    // entry.
    if (mode == kDelByName || field_text(host.aszAddr[0]) == address) {
      remove_host(table, host);
      return HostRemoval::kRemoved;
    }
  }
  return HostRemoval::kNotFound;
}

}  // namespace yrn
