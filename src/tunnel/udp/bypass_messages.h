// The two messages that bypass peers exchange, each a UDP packet between their tunnel addresses.

#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "tunnel/manager/data_path.h"

namespace yrn {

inline constexpr uint16_t kGetDstIpPort = 55301;
inline constexpr uint16_t kBypassDetectPort = 55302;

// Asks, through the gateway, where the peer is on its LAN. Side A asks and side B answers. The real
// endpoints are for the gateway to fill in.
struct GetDstRealIpMessage {
  bool request = false;
  uint32_t sender = 0;
  uint32_t receiver = 0;
  HostEndpoint real_a;
  HostEndpoint real_b;
  HostEndpoint private_a;
  HostEndpoint private_b;
};

// A probe of the direct path, or its reply.
struct BypassDetectMessage {
  bool request = false;
  BypassAddrType address_type = BypassAddrType::kNone;
  uint32_t sender = 0;
  uint32_t receiver = 0;
  uint32_t requester = 0;  // these two in a reply only
  uint32_t replier = 0;
  HostEndpoint from;  // the sender's private endpoint
  HostEndpoint to;    // the receiver's; in a reply, where the request came from
};

// These look at the ports only.
bool CMTM_JudgeGetDstIpInfoPackage(ByteView packet);
bool CMTM_JudgeBypassUdpDetectPackage(ByteView packet);

// Nothing for a packet that is too short, or whose payload names another sender than its IP header
// or another receiver than this tunnel.
std::optional<GetDstRealIpMessage> decode_get_dst_ip(ByteView packet);
std::optional<BypassDetectMessage> decode_bypass_detect(ByteView packet);

// Each gives 0 or 1. The caller holds the global section.
uint32_t CMTM_SendGetDstIpMsg(const GetDstRealIpMessage& message);
uint32_t CMTM_SendBypassDetectMsg(const BypassDetectMessage& message);

}  // namespace yrn
