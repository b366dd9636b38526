// The bodies of the messages that the library sends.

#include "log/log.h"
#include "tunnel/protocol/messages.h"

namespace yrn {

TlvWriter MMTP_API_EncoderRegisterTunnelRequest(const RegisterRequestInfo& info) {
  TlvWriter tlvs;
  const auto add = [&tlvs](Tlv type, std::string_view text, const char* what) {
    tlvs.text(type, text);
    CMTM_DEBUG("Encoder the %s ok!", what);
  };
  if (!info.user_name.empty()) add(Tlv::kUserName, info.user_name, "user name");
  if (!info.password.empty()) add(Tlv::kPassword, info.password, "user password");
  if (!info.os_name.empty()) add(Tlv::kOsName, info.os_name, "UA info");
  if (!info.alt_device_id.empty()) add(Tlv::kAltDeviceId, info.alt_device_id, "device id");
  if (info.app_name) add(Tlv::kAppName, *info.app_name, "app name");
  tlvs.u8(Tlv::kUserType, info.user_type);
  CMTM_DEBUG("Encoder the User type ok!");
  if (!info.device_id.empty()) add(Tlv::kDeviceId, info.device_id, "device id");
  return tlvs;
}

TlvWriter MMTP_API_EncoderExchangeCipherResponse(MmtpResult result) {
  TlvWriter tlvs;
  tlvs.u8(Tlv::kResult, static_cast<uint8_t>(result));
  return tlvs;
}

TlvWriter MMTP_API_EncoderDecompressionError(const DecompressionErrorInfo& info) {
  TlvWriter tlvs;
  tlvs.u8(Tlv::kResult, static_cast<uint8_t>(info.code));
  tlvs.be32(Tlv::kCompressionId, info.id);
  return tlvs;
}

TlvWriter MMTP_API_EncoderACKDecompressionID(uint32_t id) {
  TlvWriter tlvs;
  tlvs.be32(Tlv::kCompressionId, id);
  return tlvs;
}

TlvWriter MMTP_API_EncoderSwitchTunnel(TunnelMode mode) {
  TlvWriter tlvs;
  tlvs.u8(Tlv::kTunnelMode, static_cast<uint8_t>(mode));
  return tlvs;
}

TlvWriter MMTP_API_EncoderDNSRequest(std::string_view name) {
  TlvWriter tlvs;
  tlvs.text(Tlv::kQueryName, name);
  return tlvs;
}

TlvWriter MMTP_API_EncoderPortRegisterRequest(uint16_t port) {
  TlvWriter tlvs;
  tlvs.be16(Tlv::kPort, port);
  return tlvs;
}

}  // namespace yrn
