// The table of up to four log hosts and their operating-system type. The sender, which needs the
// stack, is built elsewhere on this table. Any thread may read and change it under the
// channel-table mutex, which is not held while a datagram is sent.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace yrn {

inline constexpr size_t kIcLogHosts = 4;
inline constexpr uint32_t kIcLogHostUnknown = 2306;
inline constexpr uint32_t kIcLogHostsFull = 2307;

inline constexpr uint32_t kLogHostChannel = 2;
inline constexpr uint32_t kLogHostFacility = 184;  // local7; localn is 128 + 8 n

enum class LogHostType : uint32_t { kWindows = 0, kLinux = 1, kUnix = 2, kOther = 4 };

struct IcLogHost {
  bool in_use = false;
  uint32_t address = 0;  // in host order
  uint32_t channel = kLogHostChannel;
  uint32_t facility = kLogHostFacility;
  uint8_t language = 2;
};

// Empties the table and sets the type to Windows: 0.
uint32_t IC_LogHostInit();

// Adds the host, or changes it, when what is not given takes its default again: 0, or
// kIcLogHostsFull. Of the free records the last is taken.
uint32_t IC_AddLogHost(uint32_t address, bool language_given, uint8_t language, bool facility_given,
                       uint32_t facility, bool channel_given, uint32_t channel);
// 0, or kIcLogHostUnknown.
uint32_t IC_DelLogHost(uint32_t address);

std::array<IcLogHost, kIcLogHosts> log_hosts();
LogHostType log_host_type();
void set_log_host_type(LogHostType type);

}  // namespace yrn
