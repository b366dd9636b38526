#include "tunnel/manager/teardown.h"

#include <chrono>

#include "log/info_center.h"
#include "log/log.h"
#include "os/environment.h"
#include "os/error.h"
#include "traffic/capture.h"
#include "tunnel/crypto/packet_cipher.h"
#include "tunnel/link/link.h"
#include "tunnel/manager/control.h"
#include "tunnel/manager/keep_alive.h"
#include "tunnel/manager/names.h"
#include "tunnel/manager/ports.h"
#include "tunnel/manager/register_info.h"
#include "tunnel/manager/reports.h"
#include "tunnel/udp/bypass_table.h"
#include "tunnel/udp/detection.h"
#include "tunnel/udp/rtp_sessions.h"

namespace yrn {
namespace {

// Time for the last output to reach the gateway, and for the connections to close.
constexpr std::chrono::seconds kClosingPause{2};

// Cut short when another thread has taken the tunnel offline meanwhile. True if it is still live.
bool pause(TunnelLock& lock) {
  lock.wait_for(kClosingPause,
                [&lock] { return (!lock.live() && !tunnel_restoring()) || VOS_IsExiting(); });
  return lock.live();
}

void restore(TunnelLock lock) { CMTM_RestoreEnv(std::move(lock), tunnel().error); }

void destroy_when_online(TunnelLock lock) {
  CMTM_NOTICE("Destroy tunnel when online!");
  if (CMTM_SendTunnelCloseRequestMsg() == VOS_OK) {
    CSWM_API_WaitForDestroyTunnel();
    if (!pause(lock)) return;
    CMTM_DEBUG("Begin to restore when online!");
  } else {
    CMTM_WARN("Failed to send tunnel close request msg!");
  }
  restore(std::move(lock));
}

void destroy_during_login(TunnelLock lock) {
  CMTM_NOTICE("Destroy tunnel when login!");
  CSWM_API_DestroyTunnel();
  if (tunnel().stage == LoginStage::kRegistering) restore(std::move(lock));
}

void destroy_when_connecting(TunnelLock lock) {
  if (tunnel().error == YRN_TUNNEL_ERR_DISABLED) {
    CMTM_NOTICE("Destroy tunnel when reconnect!");
  } else {
    CMTM_NOTICE("Destroy tunnel when login error !");
  }
  if (tunnel().stage == LoginStage::kDetecting) {
    CMTM_SendTunnelCloseRequestMsg();
    CSWM_API_WaitForDestroyTunnel();
    if (!pause(lock)) return;
  }
  CSWM_API_DestroyTunnel();
  if (pause(lock)) restore(std::move(lock));
}

// The stack's interface keeps its address.
void forget_registration() {
  TunnelContext& context = tunnel();
  context.stage = LoginStage::kNone;
  context.resuming = false;
  context.resume_hidden = false;
  context.session = kNoSession;
  context.mode = TunnelMode::kUdp;
  context.address = kNoAddress;
  context.mask = 0;
  context.udp_port = 0;
  context.sip_port = 0;
  context.tcp_over_udp = false;
  context.bypass = false;
  clear_register_info();
}

}  // namespace

void CMTM_DestroyTunnel(TunnelLock lock, int32_t error) {
  CMTM_NOTICE("Destroy tunnel when login12222!");
  if (!lock.live()) {
    CMTM_NOTICE("Destroy tunnel, tunnel is offline!");
    pause(lock);
    return;
  }
  CMTM_ResetUdpDetect(lock);
  if (tunnel().error == YRN_TUNNEL_OK) tunnel().error = error;
  tunnel().destroying = true;
  lock.wake_waiters();

  const LoginStage stage = tunnel().stage;
  if (tunnel_online()) {
    destroy_when_online(std::move(lock));
  } else if (stage == LoginStage::kConnecting ||
             (stage == LoginStage::kRegistering && !tunnel().resuming)) {
    destroy_during_login(std::move(lock));
  } else {
    destroy_when_connecting(std::move(lock));
  }
}

void close_after_failed_detection(TunnelLock lock) {
  tunnel().stage = LoginStage::kRegistered;
  tunnel().error = YRN_TUNNEL_ERR_UDP_DETECT;
  tunnel().destroying = true;
  if (CMTM_SendTunnelCloseRequestMsg() != VOS_OK) {
    CMTM_WARN("Failed to send tunnel close request msg when detect error!");
    restore(std::move(lock));
    return;
  }
  CSWM_API_WaitForDestroyTunnel();
  if (pause(lock)) CMTM_DestroyTunnel(std::move(lock));
}

void CMTM_RestoreEnv(TunnelLock lock, int32_t error) {
  if (!lock.live()) return;
  tunnel().login = kNoLogin;
  tunnel().error = error;
  tunnel().restoring = true;
  tunnel().destroying = true;
  forget_udp_detection(lock);
  lock.wake_waiters();

  // No creation is accepted before the status is offline, and nothing else acts on a tunnel without
  // a login: the rest needs no lock, and the name callbacks must not run under one.
  lock.unlock();
  g_tunnel_ending();
  CSWM_API_DestroyTunnel();
  CMTM_ERR("CMTM_RestoreEnv!");
  release_tunnel_resources();
  forget_registration();
  Diagnose_API_WriteCapFile();

  // The report comes last, for its callback may create the next tunnel.
  lock.lock();
  tunnel().destroying = false;
  tunnel().restoring = false;
  if (g_restore_reporting) {
    lock.unlock();
    g_restore_reporting();
    lock.lock();
  }
  CMTM_Notify(std::move(lock), TunnelStatus::kOffline);
  IC_RequestLogFlush();
}

void release_tunnel_resources() {
  stop_keep_alive_timers();
  CMTM_ClearRcSessions();
  CMTM_ClearPortRegisterActions();
  CMTM_ClearDNSRequest();
  clear_data_keys();
  forget_bypass_peers();
}

}  // namespace yrn
