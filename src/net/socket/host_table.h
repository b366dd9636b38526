// Changes to the static host table that the socket layer's look-ups read. Each takes the global
// section, as every change of the table must.

#pragma once

#include <cstdint>
#include <string_view>

namespace yrn {

inline constexpr size_t kMaxHosts = 50;
inline constexpr size_t kMaxHostName = 20;

// Answers of IP_AddHost.
inline constexpr uint32_t kHostAdded = 0;
inline constexpr uint32_t kHostTableFull = 1;
inline constexpr uint32_t kHostKnown = 3;
inline constexpr uint32_t kHostBadName = 4;

// A name is 1 to 20 letters, digits, "_" and ".", with at least one letter. A new name takes the
// next entry; a known one has its first address replaced, unless it is that address already.
uint32_t IP_AddHost(std::string_view name, std::string_view address);

// Modes and answers of IP_DelHost.
inline constexpr uint32_t kDelByName = 0;
inline constexpr uint32_t kDelByNameAndAddress = 1;
enum class HostRemoval { kRemoved, kNotFound, kNeedsAddress };

// By name, a host of one address; by name and address, that address of the host, or the host
// whose only address it is. A host of several addresses needs its address named.
HostRemoval IP_DelHost(uint32_t mode, std::string_view name, std::string_view address);

}  // namespace yrn
