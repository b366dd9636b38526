#include "net/socket/kit.h"

#include <charconv>
#include <span>

#include "base/bytes.h"
#include "net/socket/errors.h"
#include "net/socket/types.h"
#include "os/global_section.h"

namespace yrn {
namespace {

constexpr uint32_t kMemHostByAddress = 0x03920006;
constexpr uint32_t kMemHostByName = 0x03920007;
constexpr size_t kLongestDottedQuad = 15;

constinit HostTable g_hosts{};

std::span<const IP_HOST_S> known_hosts() {
  return std::span(g_hosts.g_astIpHost).first(g_hosts.g_lIpHostNum);
}

PoolPtr<HostRecord> record_of(const IP_HOST_S& host, std::string_view address, uint32_t module) {
  PoolPtr<HostRecord> record = make_pooled<HostRecord>(module);
  if (!record) return nullptr;
  field_text(host.szHostName).copy(record->name.data(), record->name.size() - 1);
  record->family = kAfInet;
  record->address_length = sizeof(uint32_t);
  address.copy(record->address.data(), record->address.size() - 1);
  return record;
}

}  // namespace

HostTable& host_table() { return g_hosts; }

uint32_t SOCK_InetAddr(std::string_view text) {
  if (text.size() > kLongestDottedQuad) return kInetAddrNone;
  std::array<uint8_t, 4> bytes{};
  const char* next = text.data();
  const char* const end = next + text.size();
  for (uint8_t& byte : bytes) {
    if (&byte != &bytes.front() && (next == end || *next++ != '.')) return kInetAddrNone;
    const std::from_chars_result parsed = std::from_chars(next, end, byte);
    if (parsed.ec != std::errc{}) return kInetAddrNone;
    next = parsed.ptr;
  }
  return next == end ? load<uint32_t>(bytes.data()) : kInetAddrNone;
}

int32_t SOCK_GetHostName(char* buffer, int32_t length) {
  if (!buffer || length < 0) return kEInval;
  const GlobalSection section;
  if (length > 0) buffer[field_text(g_hosts.own_name).copy(buffer, length - 1)] = '\0';
  return 0;
}

PoolPtr<HostRecord> SOCK_GetHostByName(std::string_view name) {
  const GlobalSection section;
  for (const IP_HOST_S& host : known_hosts()) {
    if (field_text(host.szHostName) == name) {
      return record_of(host, field_text(host.aszAddr.front()), kMemHostByName);
    }
  }
  return nullptr;
}

PoolPtr<HostRecord> SOCK_GetHostByAddr(std::string_view address, int32_t family) {
  if (family != kAfInet) return nullptr;
  const GlobalSection section;
  for (const IP_HOST_S& host : known_hosts()) {
    for (const auto& known : std::span(host.aszAddr).first(host.ulAddrNum)) {
      if (field_text(known) == address) return record_of(host, address, kMemHostByAddress);
    }
  }
  return nullptr;
}

}  // namespace yrn
