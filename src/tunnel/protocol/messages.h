// The bodies of the MMTP messages: an encoder for each that the library sends, a decoder for each
// that it receives. They keep no state. A decoder logs why it refuses a body and gives nothing.
// Numbers are in host order.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tunnel/protocol/tlv.h"

namespace yrn {

// The values of the result TLV.
enum class MmtpResult : uint8_t {
  kOk = 0,
  kInvalidUser = 1,
  kRestricted = 2,
  kUserLimit = 3,
  kDisabled = 4,
  kKeyRefused = 200,
  kUnknownCompressionId = 201,
  kWrongPassword = 202,
  kNoAddress = 204,
  kGatewayFault = 205,
  kUserLocked = 206,
  kWrongAuthId = 207,
};

enum class TunnelMode : uint8_t { kTls = 1, kUdp = 3 };

// Empty texts are left out, except that an application name is sent whenever there is one.
struct RegisterRequestInfo {
  std::string_view user_name;
  std::string_view password;
  std::string_view os_name;
  uint8_t user_type = 0;
  std::string_view device_id;
  std::optional<std::string_view> app_name;
  std::string_view alt_device_id;
};

// A data key as the gateway hands it out. Bytes beyond the lengths are zero.
struct ExchangeCipherInfo {
  uint32_t key_length = 0;
  uint32_t iv_length = 0;
  uint32_t key_check_length = 0;
  uint32_t algorithm_id = 0;
  std::array<uint8_t, 128> key{};
  std::array<uint8_t, 32> iv{};
  std::array<uint8_t, 32> key_check{};
};

// A range from which the gateway gives out virtual addresses.
struct GatewayVipSegment {
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t mask = 0;
};

// Intervals and lifetimes are in seconds.
struct RegisterResponseInfo {
  MmtpResult result = MmtpResult::kOk;
  uint8_t remaining_attempts = 0;
  uint8_t tunnel_mode = 0;
  uint32_t address = 0;
  uint32_t mask = 0;
  uint32_t keep_alive = 0;
  uint32_t udp_keep_alive = 0;
  uint32_t compression_lifetime = 0;
  uint32_t decompression_lifetime = 0;
  uint16_t udp_port = 0;
  uint16_t sip_port = 0;
  uint32_t bypass = 0;
  uint32_t tcp_over_udp = 0;
  ExchangeCipherInfo cipher;
  std::vector<GatewayVipSegment> segments;
};

struct ResumeResponseInfo {
  uint32_t address = 0;
  uint32_t mask = 0;
  MmtpResult result = MmtpResult::kOk;
};

// The fields that all packets of an RTP flow share, and the ID that stands for them.
struct SynCompressionIdInfo {
  uint32_t id = 0;
  uint32_t source = 0;
  uint32_t destination = 0;
  uint16_t source_port = 0;
  uint16_t destination_port = 0;
  uint32_t ssrc = 0;
  uint8_t payload_type = 0;
  uint8_t type_of_service = 0;
};

struct DecompressionErrorInfo {
  uint32_t id = 0;
  MmtpResult code = MmtpResult::kOk;
};

// The addresses of an answer in their order; the unused ones are 0.
using DnsResult = std::array<uint32_t, 10>;

struct DnsResponseInfo {
  std::string name;  // empty from an old gateway
  DnsResult addresses{};
};

struct PortRegisterResponseInfo {
  MmtpResult result = MmtpResult::kOk;
  uint16_t port = 0;
};

TlvWriter MMTP_API_EncoderRegisterTunnelRequest(const RegisterRequestInfo& info);
TlvWriter MMTP_API_EncoderExchangeCipherResponse(MmtpResult result);
TlvWriter MMTP_API_EncoderDecompressionError(const DecompressionErrorInfo& info);
TlvWriter MMTP_API_EncoderACKDecompressionID(uint32_t id);
TlvWriter MMTP_API_EncoderSwitchTunnel(TunnelMode mode);
TlvWriter MMTP_API_EncoderDNSRequest(std::string_view name);
TlvWriter MMTP_API_EncoderPortRegisterRequest(uint16_t port);

// Stops reading at a result that is neither success nor a wrong password.
std::optional<RegisterResponseInfo> MMTP_API_DecoderRegisterTunnelResponse(TlvReader tlvs);
std::optional<ResumeResponseInfo> MMTP_API_DecoderResumeTunnelResponse(TlvReader tlvs);
std::optional<ExchangeCipherInfo> MMTP_API_DecoderExchangeCipher(TlvReader tlvs);
std::optional<SynCompressionIdInfo> MMTP_API_DecoderSynCompressionID(TlvReader tlvs);
std::optional<SynCompressionIdInfo> MMTP_API_DecoderSynDecompressionID(TlvReader tlvs);
std::optional<DecompressionErrorInfo> MMTP_API_DecoderDecompressionError(TlvReader tlvs);
std::optional<DnsResponseInfo> MMTP_API_DecoderDNSResponse(TlvReader tlvs);
std::optional<PortRegisterResponseInfo> MMTP_API_DecoderPortRegisterResponse(TlvReader tlvs);

}  // namespace yrn
