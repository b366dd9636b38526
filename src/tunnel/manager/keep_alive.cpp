#include "tunnel/manager/keep_alive.h"

#include <array>

#include "host/immortal.h"
#include "log/log.h"
#include "os/error.h"
#include "os/kernel/sdk_state.h"
#include "os/kernel/timers.h"
#include "traffic/counters.h"
#include "tunnel/link/link.h"
#include "tunnel/manager/control.h"

namespace yrn {
namespace {

enum class Channel { kUdp = 0, kTls = 1 };

struct KeepAliveTimers {
  SockTimer tls;
  SockTimer udp;
};
Immortal<KeepAliveTimers> timers;

uint32_t send_keep_alive_datagram() {
  constexpr std::array<uint8_t, 1> kDatagram{};
  OutputIOBufPtr buffer = copy_into_output_buffer(kDatagram, Placement::kFront);
  if (!buffer) {
    CMTM_ERR("Send keep alive msg,memory allocation failure!");
    return VOS_ERR;
  }
  if (CSWM_API_GetYrnUdpInfo(buffer->destination) != VOS_OK) {
    CMTM_ERR("Send data,get yrn udp info failure!");
    return VOS_ERR;
  }
  const uint32_t result = CSWM_API_AddOutputIOBufToUDPConn(std::move(buffer));
  if (result != VOS_OK) CMTM_WARN("Failed to add keep alive msg to SSLSocket!");
  return result;
}

void CMTM_SendKeepAliveMsg(Channel channel) {
  if (network_suspended()) {
    CMTM_NOTICE("Abort send keep alive msg because of tunnel suspend state!");
    return;
  }
  const uint32_t result = channel == Channel::kTls ? send_control_message(MessageType::kKeepAlive)
                                                   : send_keep_alive_datagram();
  if (result != VOS_OK) return;
  ++g_counters.keep_alives_sent;
  CMTM_NOTICE("Send NO.[%u][%d] keep alive msg ok!", g_counters.keep_alives_sent.get(),
              static_cast<int>(channel));
}

bool start(SockTimer& timer, const char* name, uint32_t seconds, TimerCallback callback) {
  constexpr uint32_t kMsPerSecond = 1000;
  if (seconds > kTimerMaxPeriodMs / kMsPerSecond ||
      !timer.start(seconds * kMsPerSecond, kTimerPeriodic, callback)) {
    CMTM_ERR("Failed to create keep alive timer!");
    return false;
  }
  CMTM_DEBUG("Create %s timer successfully,time is [%u]!", name, seconds);
  return true;
}

}  // namespace

uint32_t CMTM_CreateKeepAliveTimer(uint32_t tls_seconds, uint32_t udp_seconds) {
  const bool on_tls = tls_seconds != 0;
  const bool on_udp = udp_seconds != 0 && tunnel().mode == TunnelMode::kUdp;
  if (!on_tls && !on_udp) CMTM_DEBUG("Keep alive interval is zero!");

  const auto tls_due = [](uintptr_t) { CMTM_KeepAliveTimeout(); };
  const auto udp_due = [](uintptr_t) { CMTM_UdpKeepAliveTimeout(); };
  if (on_tls && !start(timers->tls, "keep alive", tls_seconds, tls_due)) return VOS_ERR;
  if (on_udp && !start(timers->udp, "UDP keep alive", udp_seconds, udp_due)) return VOS_ERR;
  return VOS_OK;
}

void stop_keep_alive_timers() {
  timers->tls.stop();
  timers->udp.stop();
}

void CMTM_KeepAliveTimeout() {
  if (tunnel_online()) CMTM_SendKeepAliveMsg(Channel::kTls);
}

void CMTM_UdpKeepAliveTimeout() {
  if (tunnel_online()) CMTM_SendKeepAliveMsg(Channel::kUdp);
}

}  // namespace yrn
