#include "tunnel/manager/resume.h"

#include "log/log.h"
#include "os/error.h"
#include "traffic/statistics.h"
#include "tunnel/link/link.h"
#include "tunnel/manager/control.h"
#include "tunnel/manager/errors.h"
#include "tunnel/manager/ports.h"
#include "tunnel/manager/register_info.h"
#include "tunnel/manager/reports.h"
#include "tunnel/manager/teardown.h"
#include "tunnel/udp/detection.h"

namespace yrn {
namespace {

// A resume after a failed renegotiation is not the application's business.
void CMTM_API_ChangeStatus(TunnelLock lock, TunnelStatus status) {
  CMTM_NOTICE("Change the status to [%u]!", static_cast<uint32_t>(status));
  if (!CSWM_API_IsHandshakeFailed()) return CMTM_Notify(std::move(lock), status);

  if (tunnel_online()) tunnel().resume_hidden = true;
  set_status(lock, status);
  CMTM_NOTICE("Forbide to call back [%u] when handshake start!", static_cast<uint32_t>(status));
}

// An application that is waiting for the online report gets it, whatever broke last.
void come_back_online(TunnelLock lock) {
  if (!tunnel().resume_hidden.exchange(false)) {
    return CMTM_Notify(std::move(lock), TunnelStatus::kOnline);
  }
  set_status(lock, TunnelStatus::kOnline);
  CMTM_NOTICE("Forbide to call back online when resume ok after renegotiate!");
}

MmtpResult judge(const ResumeResponseInfo& response) {
  if (response.result != MmtpResult::kOk) {
    CMTM_NOTICE("Failed to resume,response error code is [%d]!", static_cast<int>(response.result));
    return response.result;
  }
  const uint32_t address = tunnel().address;
  const uint32_t mask = tunnel().mask;
  if (response.address == address && response.mask == mask) return MmtpResult::kOk;
  CMTM_NOTICE(
      "Response IP/MASK error:response vip is 0x[%x],mask is 0x[%x];"
      "Local vip is 0x[%x]!,Local mask is 0x[%x]!",
      response.address, response.mask, address, mask);
  return MmtpResult::kInvalidUser;
}

// The path may have changed, so a tunnel that had fallen back to TLS gives UDP another try.
void retry_udp(const TunnelLock& lock) {
  if (register_info().tunnel_mode != YRN_TUNNEL_MODE_UDP) return;
  if ((CSWM_API_GetConnTypeMask() & kConnTypeUdp) == 0) {
    // The news that the channel is gone may have been lost with the old connection's queue.
    tunnel().mode = TunnelMode::kTls;
    CMTM_SendSwitchTunnelMsg(TunnelMode::kTls);
    return;
  }
  CMTM_API_SwitchMode(lock, TunnelMode::kUdp);
  CSWM_NOTICE("Udp resume need detect when created new tls connect!");
  redetect_udp(lock);
}

}  // namespace

void begin_resume() {
  TunnelLock lock;
  if (!lock.wanted()) return;
  tunnel().resuming = true;
  CMTM_API_ChangeStatus(std::move(lock), TunnelStatus::kConnecting);
}

void CMTM_ProcTunnelResumeResponseMsg(TunnelLock lock, const TunnelMsgHdr& header, TlvReader tlvs) {
  CSWM_API_ResumeAnswered();
  if (!lock.wanted() || !tunnel().resuming) return;
  tunnel().session = header.session;

  const auto response = MMTP_API_DecoderResumeTunnelResponse(tlvs);
  if (!response) {
    CMTM_WARN("Decode resume tunnel response msg error!");
    CMTM_NOTICE("Send the destroy tunnel msg when resume!");
    return CMTM_DestroyTunnel(std::move(lock), YRN_TUNNEL_ERR_SYSTEM);
  }
  if (const MmtpResult result = judge(*response); result != MmtpResult::kOk) {
    return CMTM_RestoreEnv(std::move(lock), CMTM_AdaptErrCode(result));
  }

  tunnel().resuming = false;
  CSWM_API_ClearHandshakeFailed();
  Diagnose_API_AddReconnectSuccTimes();
  // A login that is still trying the UDP channel comes online when that is settled.
  const bool detecting = tunnel().stage == LoginStage::kDetecting;
  // The gateway must know the channel before it hears of the ports.
  if (!detecting) retry_udp(lock);
  if (CMTM_ReSendRegisterRequest() != VOS_OK) {
    CMTM_WARN("Failure to resend port register request after tunnel resumed!");
  }
  CMTM_NOTICE("Resume tunnel response OK: vip is 0x[%x];mask is 0x[%x]!", response->address,
              response->mask);
  if (!detecting) come_back_online(std::move(lock));
}

}  // namespace yrn
