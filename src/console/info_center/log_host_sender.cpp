// The sender to the log hosts: one datagram per item and host to UDP port 514 over the library's
// own stack, in the syslog manner, with two restart lines before the first item of the first
// three minutes. Runs in the task that hands over the item; each datagram has a socket of its own
// in that task, for the stack's descriptors are per task. The host table is copied under its lock
// and sent from without it.

#include <atomic>
#include <cstring>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "base/format.h"
#include "console/info_center/info_center.h"
#include "console/interface/info_center_interfaces.h"
#include "log/channels.h"
#include "log/info_line.h"
#include "log/info_task.h"
#include "log/log_hosts.h"
#include "net/route/table.h"
#include "net/socket/calls.h"
#include "net/socket/types.h"
#include "os/host_services.h"
#include "os/task.h"

namespace yrn {
namespace {

constexpr uint32_t kRestartFacilitySeverity = 6;  // informational
constexpr uint8_t kRestartLevel = 7;
constexpr size_t kDatagramText = 1600;
constexpr uint8_t kLowestLevel = 1;
constexpr uint8_t kHighestLevel = 8;

std::atomic<uint32_t> g_restarts_sent{0};

bool restart_pending() {
  const uint64_t since = VOS_Tm_MsecSinceStart() - restart_info().milliseconds;
  return since < kIcRestartPeriodMs && g_restarts_sent == 0;
}

// The route class of the host: an unbuilt table routes nothing, yet the stack sends without it,
// so that counts as a route.
uint32_t IC_LogHostRouteCheck(const IcLogHost& host) {
  if (!RT_IsBuilt()) return kRtClassNormal;
  RT_QUERY_S query;
  query.destination = inet_address(swap32(host.address), 0);
  return RT_LookupClass(query);
}

// A datagram socket of the calling task, from the source interface's first address when there is
// one: the descriptor, or a negative result.
int32_t IC_LogHostOpenSocket() {
  const int32_t socket = SOCK_Socket(kAfInet, kSockDgram, 0);
  if (socket < 0) return socket;
  // The address goes to the stack's source-address option, which this stack refuses for any
  // address but 0; the datagram leaves all the same.
  if (const std::optional<uint32_t> source = IC_LogHostSourceAddress()) {
    const uint32_t address = *source;
    SOCK_SetSockOpt(socket, kSolSocket, kSoSetSrcAddr, &address, sizeof address);
  }
  return socket;
}

// One datagram: 0 sent whole, else 1.
uint32_t IC_LogHostSend(const IcLogHost& host, std::string text) {
  if (!host.in_use) return 1;
  const int32_t socket = IC_LogHostOpenSocket();
  if (socket < 0) return 1;
  if (log_host_type() != LogHostType::kWindows) IC_LogHostFixLineEnds(text);
  const SockAddrIn destination = inet_address(swap32(host.address), swap16(kSyslogPort));
  const auto length = static_cast<int32_t>(text.size());
  const int32_t sent = SOCK_SendTo(socket, text.data(), length, 0, &destination, kSockAddrInLength);
  SOCK_Close(socket);
  return sent == length ? 0 : 1;
}

std::string date_stamp(const VOS_TM_DATE_S& date, const VOS_TM_TIME_S& time, uint8_t language) {
  if (language == kIcChinese) {
    return format_text("%d/%d/%d %02d:%02d:%02d", date.year, date.month, date.day, time.hour,
                       time.minute, time.second);
  }
  return format_text("%s %2d %02d:%02d:%02d %d", month_abbreviation(date.month), date.day,
                     time.hour, time.minute, time.second, date.year);
}

std::string header(uint32_t priority, const std::string& stamp, const char* module_name,
                   uint8_t level, const char* mnemonic) {
  std::string text = format_text("<%u>", priority);
  text += stamp;
  text += format_text(" %s %s/%d/%s:", info_system_name().c_str(), module_name, level, mnemonic);
  return text;
}

uint32_t IC_LogHostSendRestart(const IcLogHost& host) {
  const RestartInfo& restart = restart_info();
  std::string line = header(host.facility | kRestartFacilitySeverity,
                            date_stamp(restart.date, restart.time, kIcEnglish), "IC", kRestartLevel,
                            "SYS_RESTART");
  line += restart.text;
  return IC_LogHostSend(host, std::move(line));
}

// Gives false when the host is to get nothing this time.
bool announce_restart(const IcLogHost& host) {
  if (IC_LogHostRouteCheck(host) != kRtClassNormal) {
    IC_LogHostSendRestart(host);
    if (IC_LogHostRouteCheck(host) != kRtClassNormal) return false;
  }
  IC_LogHostSendRestart(host);
  VOS_T_Delay(kIcRestartLinePauseMs);
  if (IC_LogHostSendRestart(host) == 0) ++g_restarts_sent;
  return true;
}

}  // namespace

void IC_LogHostFixLineEnds(std::string& text) {
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) {
    text[at] = ' ';
  }
}

uint32_t log_host_restarts_sent() { return g_restarts_sent; }

void IC_SendToLogHosts(uint32_t info_id, const char* module_name, uint32_t slot, uint8_t level,
                       const char* mnemonic, const char* chinese_text, const char* english_text) {
  if (module_name == nullptr || mnemonic == nullptr) return;
  // Only levels 1 to 8 make a syslog priority; any other would wrap below the facility.
  if (level < kLowestLevel || level > kHighestLevel) return;
  const bool restart = restart_pending();
  for (const IcLogHost& host : log_hosts()) {
    if (!host.in_use) continue;
    if (restart && !announce_restart(host)) continue;
    if (IC_IsChannelPermitted(info_id, level, host.channel) == 0) continue;
    const InfoStamp now = InfoStamp::now();
    // Levels 1 to 8 are the severities 0 to 7.
    std::string line =
        header((level - 1U) | host.facility, date_stamp(now.date, now.time, host.language),
               module_name, level, mnemonic);
    if (slot != VOS_GetSelfSlot()) line += format_text("Slot=%u;", slot);
    const char* text = host.language == kIcChinese ? chinese_text : english_text;
    if (text != nullptr) line.append(text, strnlen(text, kDatagramText));
    IC_LogHostSend(host, std::move(line));
  }
}

}  // namespace yrn
