#include "tunnel/manager/login.h"

#include <string>

#include "log/log.h"
#include "net/ip/control_block.h"
#include "os/environment.h"
#include "os/error.h"
#include "os/kernel/ipc.h"
#include "traffic/statistics.h"
#include "tunnel/crypto/packet_cipher.h"
#include "tunnel/link/link.h"
#include "tunnel/manager/control.h"
#include "tunnel/manager/errors.h"
#include "tunnel/manager/keep_alive.h"
#include "tunnel/manager/key_exchange.h"
#include "tunnel/manager/register_info.h"
#include "tunnel/manager/reports.h"
#include "tunnel/manager/task.h"
#include "tunnel/manager/teardown.h"
#include "tunnel/udp/bypass_table.h"
#include "tunnel/udp/detection.h"
#include "tunnel/udp/rtp_sessions.h"

namespace yrn {
namespace {

// Gives the tunnel's error, or 0. The lock is given up while the connection is made.
int32_t CMTM_CreateTunnel(TunnelLock& lock) {
  const TunnelRegisterInfo info = register_info();
  const std::string server(field_text(info.server_url));
  int32_t error = YRN_TUNNEL_OK;

  lock.unlock();
  const uint32_t result = CSWM_API_CreateSSLConnect(server.c_str(), info.server_port, error);
  lock.lock();

  if (result != VOS_OK) {
    CMTM_ERR("Create ssl connect error:ip is [%s];Port is [%d];error code is [%d]!", server.c_str(),
             info.server_port, error);
  }
  if (!lock.wanted()) return tunnel().error;
  if (result != VOS_OK) return error;

  if (CMTM_SendIpcMsg(IpcType::kOpenTlsReceive, kIpcCswm) != VOS_OK) {
    CMTM_ERR("Send Open the TLS recv ipc msg error!");
    return YRN_TUNNEL_ERR_SYSTEM;
  }
  tunnel().stage = LoginStage::kRegistering;
  tunnel().serial = 0;
  CMTM_DEBUG("Send Register Tunnel Request MSG !");
  if (CMTM_SendRegisterTunnelRequestMsg() != VOS_OK) {
    CMTM_ERR("Send regist tunnel request msg error!");
    return YRN_TUNNEL_ERR_SYSTEM;
  }
  return YRN_TUNNEL_OK;
}

void store_registration(const RegisterResponseInfo& response, uint8_t version) {
  TunnelContext& context = tunnel();
  context.udp_port = response.udp_port;
  context.address = response.address;
  context.mask = response.mask;
  context.sip_port = response.sip_port;
  context.tcp_over_udp = response.tcp_over_udp == 1;
  context.bypass = response.bypass != 0;
  CMTM_API_CopyGatewayVipInfo(response.segments);
  set_rc_session_lifetimes(response.compression_lifetime, response.decompression_lifetime);
  CMTM_NOTICE(
      "Register response vip 0x[%x];mask 0x[%x];sip port [%d];keep alive time [%u];"
      "udp server port [%d];crypto id [%u];keylen [%u];Ivlen [%u];Bypass flag [%u];"
      "MMTP version 0x[%x]!",
      response.address, response.mask, response.sip_port, response.keep_alive, response.udp_port,
      response.cipher.algorithm_id, response.cipher.key_length, response.cipher.iv_length,
      response.bypass, version);
}

// The address, the timers and the keys.
bool put_into_effect(const RegisterResponseInfo& response) {
  if (const uint32_t result = IP_SetVirtualIfAddr(response.address, response.mask)) {
    CMTM_ERR("Setup Virtual IP address was failed! err:%u", result);
    return false;
  }
  if (CMTM_CreateKeepAliveTimer(response.keep_alive, response.udp_keep_alive) != VOS_OK) {
    CMTM_ERR("Create keep alive timer Error!");
    return false;
  }
  if (CMTM_API_InitBypassCtx() != VOS_OK) {
    CMTM_ERR("Init UDPS Bypass key register error!");
    return false;
  }
  if (install_data_key(response.cipher) != VOS_OK) {
    CMTM_ERR("UDPS key register error,cipher id is [%u]!", response.cipher.algorithm_id);
    return false;
  }
  return true;
}

bool ask_for_detection(LoginId login) {
  if (CMTM_SendIpcMsg(IpcType::kDetectUdp, kIpcCmtm, login) != VOS_OK) {
    CMTM_DEBUG("Register tunnel :send UDP detect ipc msg error!");
    return false;
  }
  CMTM_DEBUG("Register tunnel :Send UDP detect ipc msg OK!");
  tunnel().stage = LoginStage::kDetecting;
  return true;
}

void abandon_registration(TunnelLock lock) {
  CMTM_NOTICE("Process tunnel register response msg unsuccessful!");
  Diagnose_API_AddLoginFailTimes();
  CMTM_NOTICE("Send the destroy tunnel msg when register!");
  CMTM_DestroyTunnel(std::move(lock), YRN_TUNNEL_ERR_SYSTEM);
}

}  // namespace

uint32_t run_login(LoginId login) {
  CMTM_DEBUG("Process self login msg!");
  TunnelLock lock(login);
  if (!lock.wanted()) {
    CMTM_DEBUG("Disable to create tunnel!");
    return VOS_OK;
  }
  tunnel().stage = LoginStage::kConnecting;
  Diagnose_API_AddLoginTimes();

  const int32_t error = CMTM_CreateTunnel(lock);
  if (error == YRN_TUNNEL_OK) {
    CMTM_NOTICE("Waiting for tunnel register response msg!");
    return VOS_OK;
  }
  CMTM_ERR("Self MSG create tunnel error!");
  Diagnose_API_AddLoginFailTimes();
  if (!VOS_IsExiting()) CMTM_RestoreEnv(std::move(lock), error);
  return VOS_ERR;
}

void CMTM_ProcTunnelRegisterResponseMsg(TunnelLock lock, const TunnelMsgHdr& header,
                                        TlvReader tlvs) {
  if (!lock.wanted() || tunnel().stage != LoginStage::kRegistering) return;
  tunnel().stage = LoginStage::kRegistered;
  tunnel().resuming = false;
  tunnel().session = header.session;

  const auto response = MMTP_API_DecoderRegisterTunnelResponse(tlvs);
  if (!response) {
    CMTM_WARN("Decode register response msg error!");
    return abandon_registration(std::move(lock));
  }
  CMTM_SaveLockRemanentTimes(lock, *response);
  if (response->result != MmtpResult::kOk) {
    CMTM_NOTICE("Register unsuccessful,MMTP error code is [%d]!",
                static_cast<int>(response->result));
    Diagnose_API_AddLoginFailTimes();
    return CMTM_RestoreEnv(std::move(lock), CMTM_AdaptErrCode(response->result));
  }

  store_registration(*response, header.version);
  const bool wants_udp = tunnel().mode == TunnelMode::kUdp;
  if (!put_into_effect(*response) || (wants_udp && !ask_for_detection(lock.login()))) {
    return abandon_registration(std::move(lock));
  }
  if (!wants_udp) CMTM_Notify(std::move(lock), TunnelStatus::kOnline);
}

uint32_t run_login_detection(LoginId login) {
  CMTM_DEBUG("Begin UDP detect when login!");
  TunnelLock lock(login);
  const bool answered = CMTM_UdpDetect(lock) == VOS_OK;
  if (!lock.wanted() || VOS_IsExiting()) {
    CMTM_WARN("UDP detect failed because login was cancelled!");
    return VOS_ERR;
  }
  if (!answered) {
    tunnel().mode = TunnelMode::kTls;
    if (CMTM_SendSwitchTunnelMsg(TunnelMode::kTls) != VOS_OK) {
      CMTM_ERR("Failed to send tunnel switch msg when UDP detect error");
      close_after_failed_detection(std::move(lock));
      return VOS_ERR;
    }
  }
  CMTM_DEBUG("End UDP detect!");
  tunnel().stage = LoginStage::kRegistered;

  // If the TLS connection has broken meanwhile, the resume brings the tunnel online.
  if (!tunnel().resuming) CMTM_Notify(std::move(lock), TunnelStatus::kOnline);
  return VOS_OK;
}

}  // namespace yrn
