#include "tunnel/udp/bypass_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "base/numbers.h"
#include "host/immortal.h"
#include "log/log.h"
#include "os/global_section.h"
#include "os/host_socket.h"
#include "os/kernel/timers.h"
#include "tunnel/manager/context.h"
#include "tunnel/udp/bypass_messages.h"

namespace yrn {
namespace {

constexpr size_t kMaxSessions = 16;
constexpr uint32_t kLifeSeconds = 30;
constexpr uint32_t kHoldBackSeconds = 60;
constexpr uint32_t kTickSeconds = 2;
constexpr uint32_t kExpiresAtSeconds = 5;

struct AnnouncedPeer {
  uint32_t remote = 0;
  HostEndpoint endpoint;

  bool operator==(const AnnouncedPeer&) const = default;
};

struct BypassTable {
  std::array<BypassSession, kMaxSessions> sessions;
  std::array<AnnouncedPeer, kMaxSessions> announced;  // by the slot of the session that learnt it
  std::vector<GatewayVipSegment> segments;
  HostEndpoint local_private;
  SockTimer expiry;
};
Immortal<BypassTable> table;

bool is_used(const BypassSession& session) { return session.status != BypassStatus::kFree; }

int slot_of(const BypassSession& session) {
  return static_cast<int>(&session - table->sessions.data());
}

// For the log: slot 0 is the highest bit.
uint32_t used_mask() {
  uint32_t mask = 0;
  for (const BypassSession& session : table->sessions) {
    if (is_used(session)) mask |= 0x80000000U >> slot_of(session);
  }
  return mask;
}

int used_count() { return std::popcount(used_mask()); }

std::string pair_text(const BypassSession& session) {
  return '[' + VOS_IpAddrToStr(session.local) + "]->[" + VOS_IpAddrToStr(session.remote) + ']';
}

void start_session(BypassSession& session, uint32_t local, uint32_t remote) {
  session = {.local = local, .remote = remote, .next_try = MonotonicClock::now()};
  session.enter(BypassStatus::kNew);
}

HostEndpoint CMTM_GetBypassAddrByType(const BypassSession& session, BypassAddrType type) {
  switch (type) {
    case BypassAddrType::kPrivate:
      return session.remote_private;
    case BypassAddrType::kThird:
      return session.remote_third;
    case BypassAddrType::kNone:
    case BypassAddrType::kPublic:
    case BypassAddrType::kUnknown:
      return session.remote_real;
  }
  return {};
}

void age(BypassSession& session) {
  if (session.expire > kExpiresAtSeconds) {
    session.expire -= kTickSeconds;
  } else if (session.status == BypassStatus::kDone || session.status == BypassStatus::kFailed) {
    CMTM_NOTICE("Expire NO.%d -- %s [0.0.0.0:0]->[%s], same:0, st:%d, next:%s, exp:%u",
                slot_of(session), pair_text(session).c_str(),
                endpoint_text(session.remote_real).c_str(), static_cast<int>(session.status),
                log_text(session.next_try).c_str(), session.expire);
    session = {};
  } else {
    session.enter(BypassStatus::kFailed);
  }
}

void CMTM_API_ProcBypassSessionExpireCheck(uintptr_t /*argument*/) {
  if (!CMTM_API_IsBypassEnabled()) return;
  const GlobalSection section;
  for (BypassSession& session : table->sessions) {
    if (is_used(session)) age(session);
  }
}

}  // namespace

void BypassSession::enter(BypassStatus next) {
  status = next;
  expire = next == BypassStatus::kFailed ? kHoldBackSeconds : kLifeSeconds;
}

void CMTM_API_CopyGatewayVipInfo(std::span<const GatewayVipSegment> segments) {
  for (const GatewayVipSegment& segment : segments) {
    CMTM_NOTICE("Copy info vip (%s--%s/0x%08x)!", VOS_IpAddrToStr(segment.first).c_str(),
                VOS_IpAddrToStr(segment.last).c_str(), segment.mask);
  }
  const GlobalSection section;
  table->segments.assign(segments.begin(), segments.end());
}

BypassAddrType CMTM_API_GetIpType(uint32_t address) {
  const GlobalSection section;
  const bool inside = std::ranges::any_of(table->segments, [address](const auto& segment) {
    return address >= segment.first && address <= segment.last;
  });
  return inside ? BypassAddrType::kPrivate : BypassAddrType::kPublic;
}

void CMTM_API_SetLocalPrivateIP(uint32_t address) {
  CMTM_NOTICE("Set local private IP is:[%s]", VOS_IpAddrToStr(address).c_str());
  const GlobalSection section;
  table->local_private.address = address;
}

void CMTM_API_SetLocalPrivatePort(uint16_t port) {
  CMTM_NOTICE("Set local private port is:[%d]", port);
  const GlobalSection section;
  table->local_private.port = port;
}

HostEndpoint local_private_endpoint() {
  const GlobalSection section;
  return table->local_private;
}

BypassRoute CMTM_FindBypassSessionByAddrInfo(const DatagramHeader& flow, BypassAddrType type) {
  if (flow.between_ports(kGetDstIpPort)) return {};

  const GlobalSection section;
  if (const auto* session = CMTM_FindBypassSessionForInputPacket(flow.source, flow.destination)) {
    const BypassStatus status = session->status;
    if (flow.between_ports(kBypassDetectPort) && status != BypassStatus::kDetecting &&
        status != BypassStatus::kDone) {
      CMTM_ERR(
          "Failed to find begin bypass detect status when send bypass udp detect with status [%d]!",
          static_cast<int>(status));
    }
    if (type == BypassAddrType::kNone) type = session->type;
    return {status, CMTM_GetBypassAddrByType(*session, type)};
  }
  if (BypassSession* session = free_bypass_session()) {
    start_session(*session, flow.source, flow.destination);
    CMTM_NOTICE(
        "New bypass session init:now num [%d], bit mask[0x%08x], st[%d], %s, ExpireTime[%u]!",
        used_count(), used_mask(), static_cast<int>(session->status), pair_text(*session).c_str(),
        session->expire);
  }
  return {};
}

std::span<BypassSession> bypass_sessions() { return table->sessions; }

BypassSession* CMTM_FindBypassSessionForInputPacket(uint32_t local, uint32_t remote) {
  auto* found = std::ranges::find_if(table->sessions, [=](const BypassSession& session) {
    return is_used(session) && session.local == local && session.remote == remote;
  });
  return found != table->sessions.end() ? found : nullptr;
}

BypassSession* free_bypass_session() {
  auto* found = std::ranges::find_if_not(table->sessions, is_used);
  return found != table->sessions.end() ? found : nullptr;
}

void CMTM_InitBypassSession(BypassSession& session, uint32_t local, uint32_t remote) {
  start_session(session, local, remote);
  CMTM_NOTICE("New a session[%d], [0x%08x], st: [%d], %s , exp:[%u]!", used_count(), used_mask(),
              static_cast<int>(session.status), pair_text(session).c_str(), session.expire);
}

void announce_peer(BypassSession& session, HostEndpoint endpoint) {
  session.remote_private = endpoint;
  for (AnnouncedPeer& peer : table->announced) {
    if (peer.remote == session.remote) peer = {};
  }
  table->announced[slot_of(session)] = {session.remote, endpoint};
}

bool is_announced_peer(uint32_t remote, HostEndpoint endpoint) {
  const GlobalSection section;
  return remote != 0 && std::ranges::count(table->announced, AnnouncedPeer{remote, endpoint}) != 0;
}

bool start_bypass_expiry() {
  return table->expiry.start(kTickSeconds * 1000, kTimerPeriodic,
                             CMTM_API_ProcBypassSessionExpireCheck);
}

void stop_bypass_expiry() { table->expiry.stop(); }

void CMTM_API_ClearBypassSession() {
  const GlobalSection section;
  CMTM_NOTICE("Clear bypass session table: [%d], bitsmask [0x%08x]", used_count(), used_mask());
  table->sessions = {};
}

void CMTM_API_ShowBypassSession() {
  const GlobalSection section;
  if (CMTM_API_IsBypassEnabled() || used_mask() == 0) return;
  CMTM_NOTICE("Bypass--total numble:[%d]; mask:[0x%08x]!", used_count(), used_mask());
  for (const BypassSession& session : table->sessions) {
    if (!is_used(session)) continue;
    CMTM_NOTICE(
        "NO.%d -- vip%s;real[0.0.0.0:0]->[%s];SameGateway:[0];st[%d];type[%d];private:->[%s]"
        "third: [%s]->[%s];NextTryTime:[%s];ExpireTime[%u]",
        slot_of(session), pair_text(session).c_str(), endpoint_text(session.remote_real).c_str(),
        static_cast<int>(session.status), static_cast<int>(session.type),
        endpoint_text(session.remote_private).c_str(), endpoint_text(session.local_third).c_str(),
        endpoint_text(session.remote_third).c_str(), log_text(session.next_try).c_str(),
        session.expire);
  }
}

void forget_bypass_peers() {
  const GlobalSection section;
  table->segments.clear();
  table->announced = {};
  CMTM_API_ClearBypassSession();
  CMTM_API_SetLocalPrivateIP(0);
  CMTM_API_SetLocalPrivatePort(0);
}

std::string log_text(MonotonicClock::time_point time) {
  using std::chrono::floor;
  const auto seconds = floor<std::chrono::seconds>(time.time_since_epoch());
  const auto rest = floor<std::chrono::microseconds>(time.time_since_epoch() - seconds);
  return std::to_string(seconds.count()) + ":" + std::to_string(rest.count());
}

}  // namespace yrn
