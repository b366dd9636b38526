#include "tunnel/manager/control.h"

#include <algorithm>
#include <array>

#include "log/log.h"
#include "os/error.h"
#include "os/host_services.h"
#include "tunnel/link/link.h"
#include "tunnel/manager/register_info.h"

namespace yrn {
namespace {

// What the log says when a message cannot be sent.
struct FailureTexts {
  MessageType type;
  const char* no_memory;
  const char* not_queued;
  LogLevel not_queued_level = LogLevel::kWarn;
};

constexpr auto kFailureTexts = std::to_array<FailureTexts>({
    {MessageType::kRegisterRequest, "Send register tunnel tequest msg,memory allocation failure!",
     "Failed to add regist tunnel request msg to SSLSocket!"},
    {MessageType::kResumeRequest, "Send resume request msg,memory allocation failure!",
     "Failed to add resume tunnel request msg to SSLSocket!"},
    {MessageType::kCloseRequest, "Send tunnel close tequest msg,memory allocation failure!",
     "Failed to add tunnel close request msg to SSLSocket!"},
    {MessageType::kCloseResponse, "Send tunnel close response msg,memory allocation failure!",
     "Failed to add tunnel close response msg to SSLSocket!"},
    {MessageType::kKeepAlive, "Send keep alive msg,memory allocation failure!",
     "Failed to add keep alive msg to SSLSocket!"},
    {MessageType::kExchangeCipherResponse,
     "Send exchange cipher response msg,memory allocation failure!",
     "Failed to add exchange cipher response msg to SSLSocket!"},
    {MessageType::kAckDecompressionId,
     "Send decompression id syn ack msg,memory allocation failure!",
     "Failed to add decompression id syn ack msg to SSLSocket!"},
    {MessageType::kDecompressionError, "Send decompression error msg, memory allocation failure!",
     "Failed to add decompression error msg to SSLSocket!"},
    {MessageType::kSwitchTunnel, "Send switch tunnel msg,memory allocation failure!",
     "Failed to add switch tunnel msg to SSLSocket!"},
    {MessageType::kDnsRequest, "Send DNS request msg,memory allocation failure!",
     "Failed to encode DNS request msg to SSLSocket!self =0", LogLevel::kErr},
    {MessageType::kPortRegisterRequest,
     "Failure to send port register request msg, memory allocation failure!",
     "Failed to add port register request msg to SSLSocket!"},
    {MessageType::kPortUnregisterRequest,
     "Failure to send port unregister request msg, memory allocation failed!",
     "Failure add port unregister request msg to SSLSocket!"},
});

}  // namespace

uint32_t send_control_message(MessageType type, const TlvWriter& body) {
  const auto* texts = std::ranges::find(kFailureTexts, type, &FailureTexts::type);
  if (texts == kFailureTexts.end() || !body.ok()) return VOS_ERR;

  OutputIOBufPtr buffer =
      make_output_buffer(kMmtpHeaderSize + body.body().size(), Placement::kFront);
  if (!buffer) {
    CMTM_ERR("%s", texts->no_memory);
    return VOS_ERR;
  }
  ByteWriter out(buffer->data());
  MMTP_API_EncoderMsgHdr(out, {tunnel().session, ++tunnel().serial, body.count(), type});
  out.bytes(body.body());
  if (CSWM_API_AddOutputIOBufToSSLConn(std::move(buffer)) != VOS_OK) {
    const LogLevel level = texts->not_queued_level;
    LOG_WITH_ID(sdk_log_id(LogModule::kCmtm, level), level, "%s", texts->not_queued);
    return VOS_ERR;
  }
  return VOS_OK;
}

uint32_t CMTM_SendRegisterTunnelRequestMsg() {
  const TunnelRegisterInfo info = register_info();
  RegisterRequestInfo request{.user_name = field_text(info.user_name),
                              .password = field_text(info.password),
                              .os_name = VOS_GetOsInfo().name,
                              .user_type = CMTM_GetUserType(info),
                              .device_id = field_text(info.device_id)};
  if (info.mode_flag == YRN_LOGIN_SDK) request.app_name = field_text(info.app_name);
  if (info.mode_flag == YRN_LOGIN_DEVICE) request.alt_device_id = field_text(info.alt_device_id);

  const uint32_t result = send_control_message(MessageType::kRegisterRequest,
                                               MMTP_API_EncoderRegisterTunnelRequest(request));
  if (result == VOS_OK) CMTM_NOTICE("Send register tunnel request msg ok!");
  return result;
}

uint32_t CMTM_API_SendResumeTunnelRequestMsg() {
  const uint32_t result = send_control_message(MessageType::kResumeRequest);
  if (result == VOS_OK) CMTM_NOTICE("Send resume tunnel request msg ok!");
  return result;
}

uint32_t CMTM_SendTunnelCloseRequestMsg() {
  const uint32_t result = send_control_message(MessageType::kCloseRequest);
  if (result == VOS_OK) CMTM_DEBUG("Send tunnel close request msg ok!");
  return result;
}

uint32_t CMTM_SendTunnelCloseResponseMsg() {
  const uint32_t result = send_control_message(MessageType::kCloseResponse);
  if (result == VOS_OK) CMTM_NOTICE("Send tunnel close response msg ok!");
  return result;
}

uint32_t CMTM_SendSwitchTunnelMsg(TunnelMode mode) {
  const uint32_t result =
      send_control_message(MessageType::kSwitchTunnel, MMTP_API_EncoderSwitchTunnel(mode));
  if (result == VOS_OK) {
    CMTM_NOTICE("Send switch tunnel msg ok,mode is [%d],now mode is[%d]!", static_cast<int>(mode),
                static_cast<int>(tunnel().mode.load()));
  }
  return result;
}

uint32_t CMTM_API_SwitchMode(const TunnelLock& /*lock*/, TunnelMode mode) {
  if (mode == tunnel().mode) return VOS_OK;
  CMTM_NOTICE("Switch tunnel mode to [%d]!", static_cast<int>(mode));
  if (CMTM_SendSwitchTunnelMsg(mode) != VOS_OK) {
    CMTM_ERR("Send switch tunnel mode message Error!");
    return VOS_ERR;
  }
  tunnel().mode = mode;
  return VOS_OK;
}

}  // namespace yrn
