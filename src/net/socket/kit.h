// Small helpers for users of sockets: address texts, the stack's host name and its static host
// table. The look-ups take the global section; whoever changes the table holds it.

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "os/memory/pool_ptr.h"

namespace yrn {

struct IP_HOST_S {
  std::array<char, 21> szHostName;
  std::array<std::array<char, 19>, 8> aszAddr;  // dotted quads
  uint32_t ulAddrNum;
  uint32_t ulAge;  // always 0
  uint8_t ucFlag1;
  uint8_t ucFlag2;
};

struct HostTable {
  std::array<char, 106> own_name;
  std::array<IP_HOST_S, 50> g_astIpHost;
  int32_t g_lIpHostNum;
};

HostTable& host_table();

struct HostRecord {
  std::array<char, 106> name;
  uint16_t family;
  uint16_t address_length;
  std::array<char, 80> address;
};

inline constexpr uint32_t kInetAddrNone = 0xFFFFFFFF;

// The address that a dotted quad spells, in network byte order, or kInetAddrNone.
uint32_t SOCK_InetAddr(std::string_view text);

// Writes the stack's host name, cut to the buffer and terminated: 0 or kEInval.
int32_t SOCK_GetHostName(char* buffer, int32_t length);

// The first host of that name, with its first address; the first host with that address. Null when
// there is none or memory is short.
PoolPtr<HostRecord> SOCK_GetHostByName(std::string_view name);
PoolPtr<HostRecord> SOCK_GetHostByAddr(std::string_view address, int32_t family);

}  // namespace yrn
