// The table of bypass sessions: pairs of this client and another of the same gateway, which try to
// exchange their datagrams directly. Everything here is guarded by the global section; the calls
// that take or give a session expect it held, and the others take it themselves.

#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/monotonic_clock.h"
#include "tunnel/manager/data_path.h"
#include "tunnel/protocol/messages.h"
#include "tunnel/udp/datagram.h"

namespace yrn {

enum class BypassStatus : uint32_t {
  kFree = 0,
  kNew = 1,
  kAsking = 4,     // for the peer's private endpoint, through the gateway
  kDetecting = 5,  // probing that endpoint
  kDone = 6,       // the direct path is in use
  kFailed = 7,     // held back from another try
};

struct BypassSession {
  uint32_t local = 0;  // the two tunnel addresses
  uint32_t remote = 0;
  HostEndpoint remote_real;     // as the gateway sees the peer, if it says
  HostEndpoint remote_private;  // as the peer sees itself
  HostEndpoint remote_third;    // where the peer's reply came from
  HostEndpoint local_third;     // where the peer saw our probe come from
  BypassStatus status = BypassStatus::kFree;
  BypassAddrType type = BypassAddrType::kNone;  // which endpoint the direct path uses
  MonotonicClock::time_point next_try;
  uint32_t expire = 0;  // seconds left

  // Enters a status with its full time to live.
  void enter(BypassStatus next);
};

// The address ranges of the gateway's clients. kPrivate lies in one of them, kPublic does not.
void CMTM_API_CopyGatewayVipInfo(std::span<const GatewayVipSegment> segments);
BypassAddrType CMTM_API_GetIpType(uint32_t address);

// This host's address on the TLS connection and its port on the UDP channel; 0 while unknown.
void CMTM_API_SetLocalPrivateIP(uint32_t address);
void CMTM_API_SetLocalPrivatePort(uint16_t port);
HostEndpoint local_private_endpoint();

struct BypassRoute {
  BypassStatus status = BypassStatus::kFree;
  HostEndpoint peer;
};

// The session for an outgoing packet, and the peer's endpoint of the given type, or for kNone of
// the session's own. A pair that has no session gets one, if there is room, and kFree this time.
BypassRoute CMTM_FindBypassSessionByAddrInfo(const DatagramHeader& flow, BypassAddrType type);

// All sixteen, the free ones included.
std::span<BypassSession> bypass_sessions();
BypassSession* CMTM_FindBypassSessionForInputPacket(uint32_t local, uint32_t remote);
BypassSession* free_bypass_session();

// Starts the session afresh as kNew.
void CMTM_InitBypassSession(BypassSession& session, uint32_t local, uint32_t remote);

// Notes the private endpoint that the peer has named through the gateway. The note outlives the
// session, because a peer goes on sending for a while after this side has had to start over.
void announce_peer(BypassSession& session, HostEndpoint endpoint);
bool is_announced_peer(uint32_t remote, HostEndpoint endpoint);

// The timer that ages the sessions, in the SOCK task.
bool start_bypass_expiry();
void stop_bypass_expiry();

void CMTM_API_ClearBypassSession();

// Logs the sessions that peers have opened although this tunnel has no bypass.
void CMTM_API_ShowBypassSession();

// At the end of a tunnel: the sessions, the announcements, the segments and the local endpoint.
void forget_bypass_peers();

// For the log: "seconds:microseconds".
std::string log_text(MonotonicClock::time_point time);

}  // namespace yrn
