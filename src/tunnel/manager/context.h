// What the tunnel is at this moment. Any thread may read these words without a lock; the login,
// the status, the stage and the mode change only under a TunnelLock or in a restore.

#pragma once

#include <yrn/tunnel.h>

#include <atomic>
#include <cstdint>

#include "tunnel/protocol/header.h"
#include "tunnel/protocol/messages.h"

namespace yrn {

enum class TunnelStatus : uint32_t {
  kOffline = YRN_TUNNEL_OFFLINE,
  kOnline = YRN_TUNNEL_ONLINE,
  kConnecting = YRN_TUNNEL_CONNECTING,
};

// Numbers the creations, so that work left over from one tunnel cannot touch the next.
using LoginId = uint32_t;
inline constexpr LoginId kNoLogin = 0;

enum class LoginStage : uint8_t {
  kNone,         // offline, or the CMTM task has yet to take the creation up
  kConnecting,   // the CMTM task is making the TLS connection
  kRegistering,  // the register request is unanswered
  kDetecting,    // registered, and the CMTM task is trying the UDP channel
  kRegistered,
};

inline constexpr uint32_t kNoAddress = UINT32_MAX;

struct TunnelContext {
  std::atomic<TunnelStatus> status{TunnelStatus::kOffline};
  std::atomic<int32_t> error{YRN_TUNNEL_ERR_DISABLED};
  std::atomic<LoginId> login{kNoLogin};  // none from the moment a restore begins
  std::atomic<LoginStage> stage{LoginStage::kNone};
  std::atomic<bool> resuming{false};       // the TLS connection broke and is not yet answered again
  std::atomic<bool> resume_hidden{false};  // and the application takes the tunnel to be online
  std::atomic<bool> destroying{false};     // from a destroy request until the restore has ended
  std::atomic<bool> restoring{false};
  std::atomic<bool> wrong_address{false};  // a packet from address 0 has asked for the end

  std::atomic<SessionId> session{kNoSession};
  std::atomic<uint32_t> serial{0};  // of the last control message sent
  std::atomic<TunnelMode> mode{TunnelMode::kUdp};

  // From the register response, in host order.
  std::atomic<uint32_t> address{kNoAddress};
  std::atomic<uint32_t> mask{0};
  std::atomic<uint16_t> udp_port{0};
  std::atomic<uint16_t> sip_port{0};
  std::atomic<bool> tcp_over_udp{false};
  std::atomic<bool> bypass{false};
};

inline TunnelContext& tunnel() {
  static constinit TunnelContext context;
  return context;
}

inline bool tunnel_offline() { return tunnel().status == TunnelStatus::kOffline; }
inline bool tunnel_online() { return tunnel().status == TunnelStatus::kOnline; }

// While the tunnel is being taken down, sockets and the packet capture refuse work.
inline bool tunnel_restoring() { return tunnel().restoring; }

inline bool CMTM_API_IsDestroying() { return tunnel().destroying; }
inline bool CMTM_API_IsBypassEnabled() { return tunnel().bypass; }

// The SIP port that the gateway named; 0 unless the tunnel is online.
inline uint16_t CMTM_API_GetSipPort() { return tunnel_online() ? tunnel().sip_port.load() : 0; }

// The status, and the reason when it is offline (else 0).
inline TunnelStatusNotifyInfo CMTM_API_GetLoginstate() {
  const TunnelStatus status = tunnel().status;
  return {static_cast<uint32_t>(status),
          status == TunnelStatus::kOffline ? tunnel().error.load() : 0};
}

}  // namespace yrn
