// What capture and statistics need to ask of the layers above them. Start-up fills the slots.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/slot.h"

namespace yrn {

struct TrafficSources {
  Slot<uint32_t()> login_state;               // CMTM_API_GetLoginstate
  Slot<bool()> is_tunnel_restoring;           // tunnel_restoring
  Slot<uint16_t()> sip_port;                  // CMTM_API_GetSipPort
  Slot<bool(ByteView)> is_udp_detect_packet;  // CMTM_JudgeUdpDetectPackage
  Slot<bool()> is_bypass_enabled;             // CMTM_API_IsBypassEnabled
  Slot<void()> show_bypass_sessions;          // CMTM_API_ShowBypassSession
  Slot<void()> log_udp_statistics;            // UDP_LogStatistics
};

inline TrafficSources g_traffic_sources;

}  // namespace yrn
