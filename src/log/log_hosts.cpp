#include "log/log_hosts.h"

#include <mutex>

#include "host/immortal.h"
#include "log/channels.h"
#include "log/info_line.h"
#include "os/error.h"

namespace yrn {
namespace {

struct LogHosts {
  std::array<IcLogHost, kIcLogHosts> hosts{};
  LogHostType type = LogHostType::kWindows;
};
constinit Immortal<LogHosts> g_log_hosts;

}  // namespace

uint32_t IC_LogHostInit() {
  const std::lock_guard lock(channel_table_mutex());
  *g_log_hosts = {};
  return VOS_OK;
}

uint32_t IC_AddLogHost(uint32_t address, bool language_given, uint8_t language, bool facility_given,
                       uint32_t facility, bool channel_given, uint32_t channel) {
  const std::lock_guard lock(channel_table_mutex());
  IcLogHost* candidate = nullptr;
  for (IcLogHost& host : g_log_hosts->hosts) {
    if (!host.in_use) {
      candidate = &host;
    } else if (host.address == address) {
      candidate = &host;
      break;
    }
  }
  if (!candidate) return kIcLogHostsFull;
  *candidate = {.in_use = true,
                .address = address,
                .channel = channel_given ? channel : kLogHostChannel,
                .facility = facility_given ? facility : kLogHostFacility,
                .language = language_given ? language : kIcEnglish};
  return VOS_OK;
}

uint32_t IC_DelLogHost(uint32_t address) {
  const std::lock_guard lock(channel_table_mutex());
  for (IcLogHost& host : g_log_hosts->hosts) {
    if (host.in_use && host.address == address) {
      host = {};
      return VOS_OK;
    }
  }
  return kIcLogHostUnknown;
}

std::array<IcLogHost, kIcLogHosts> log_hosts() {
  const std::lock_guard lock(channel_table_mutex());
  return g_log_hosts->hosts;
}

LogHostType log_host_type() {
  const std::lock_guard lock(channel_table_mutex());
  return g_log_hosts->type;
}

void set_log_host_type(LogHostType type) {
  const std::lock_guard lock(channel_table_mutex());
  g_log_hosts->type = type;
}

}  // namespace yrn
