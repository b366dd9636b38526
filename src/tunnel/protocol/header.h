// The header of MMTP, the control protocol that shares the TLS connection with the IP packets.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"

namespace yrn {

enum class MessageType : uint8_t {
  kRegisterRequest = 1,
  kRegisterResponse = 2,
  kResumeRequest = 3,
  kResumeResponse = 4,
  kCloseRequest = 5,
  kCloseResponse = 6,
  kKeepAlive = 7,
  kExchangeCipher = 200,
  kExchangeCipherResponse = 201,
  kSynCompressionId = 202,
  kSynDecompressionId = 203,
  kAckDecompressionId = 204,
  kDecompressionError = 205,
  kSwitchTunnel = 206,
  kDnsRequest = 213,
  kDnsResponse = 214,
  kMdmPush = 217,
  kKestramorPush = 218,
  kPortRegisterRequest = 219,
  kPortUnregisterRequest = 220,
  kPortRegisterResponse = 221,
  kPortUnregisterResponse = 222,
};

// The two words by which the gateway knows a tunnel; all ones until it has named them. They are
// aligned as one, so that every compiler makes an atomic of them without a lock.
struct alignas(uint64_t) SessionId {
  uint32_t high = UINT32_MAX;
  uint32_t low = UINT32_MAX;

  bool operator==(const SessionId&) const = default;
};
inline constexpr SessionId kNoSession{};

inline constexpr size_t kMmtpHeaderSize = 16;
inline constexpr uint8_t kMmtpVersion = 9;

struct TunnelMsgHdr {
  SessionId session;
  uint32_t serial = 0;
  uint16_t tlv_count = 0;
  MessageType type{};
  uint8_t version = kMmtpVersion;
};

// Appends the header; false for a type that the protocol does not have.
bool MMTP_API_EncoderMsgHdr(ByteWriter& out, const TunnelMsgHdr& header);

// Nothing for a record that is too short, is not MMTP, or has a type that the protocol lacks.
std::optional<TunnelMsgHdr> MMTP_API_DecoderMsgHdr(ByteView record);

// Whether a tunnel whose session is `own` accepts a message of the session `theirs`.
bool MMTP_CheckTunnelSessionID(SessionId own, SessionId theirs);

enum class RecordKind {
  kData,     // an IP packet, perhaps enciphered or compressed
  kControl,  // an MMTP message for this tunnel
  kForeign,  // neither: an MMTP message of another session, or a fragment of one
};
RecordKind MMTP_API_ProcRecognition(ByteView record, SessionId own);

}  // namespace yrn
