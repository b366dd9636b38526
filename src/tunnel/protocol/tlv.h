// The body of an MMTP message: a counted sequence of type, length and value.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"

namespace yrn {

enum class Tlv : uint16_t {
  kUserName = 1,
  kPassword = 2,
  kResult = 3,
  kAddress = 4,
  kMask = 5,
  kKeepAlive = 6,
  kUdpKeepAlive = 7,
  kOsName = 200,
  kTunnelMode = 201,
  kUdpPort = 202,
  kSipPort = 203,
  kCipherId = 204,
  kKey = 205,
  kIv = 206,
  kKeyCheck = 207,
  kSessionLifetime = 208,
  kCompressionId = 209,
  kFlowPort = 210,
  kTypeOfService = 211,
  kSsrc = 212,
  kPayloadType = 213,
  kBypass = 215,
  kSegmentAddress = 216,
  kQueryName = 219,
  kAnswerAddress = 220,
  kAnswerName = 221,         // in a DNS response
  kRemainingAttempts = 221,  // in a register response
  kTcpOverUdp = 222,
  kUserType = 224,
  kDeviceId = 225,
  kAppName = 230,
  kAltDeviceId = 231,
  kPort = 232,
};

inline constexpr size_t kTlvHeaderSize = 4;
inline constexpr size_t kMaxTlvLength = 512;

// A TLV whose value still lies in the message.
struct TlvView {
  Tlv type;
  ByteView value;
};

// A TLV with its own copy of the value, as the push callbacks receive it.
struct EncoderTLVInfo {
  uint16_t type;
  uint16_t length;
  std::array<uint8_t, kMaxTlvLength> value;
};

void MMTP_EncoderTLV(ByteWriter& out, const TlvView& tlv);

// Nothing for a TLV that is too long or runs past the end.
std::optional<TlvView> MMTP_DecoderTLV(ByteReader& in);

// Walks as many TLVs as the header counted. Bytes behind them are ignored.
class TlvReader {
 public:
  TlvReader(ByteView body, uint16_t count) : in_(body), unread_(count) {}

  // Nothing after the last TLV, and at one that cannot be decoded.
  std::optional<TlvView> next();

  uint16_t unread() const { return unread_; }

  // Whether next() has met a TLV that cannot be decoded.
  bool truncated() const { return truncated_; }

 private:
  ByteReader in_;
  uint16_t unread_;
  bool truncated_ = false;
};

// Collects the body of a message to be sent.
class TlvWriter {
 public:
  void bytes(Tlv type, ByteView value);
  void text(Tlv type, std::string_view value) { bytes(type, bytes_of(value)); }
  void u8(Tlv type, uint8_t value) { number(type, value); }
  void be16(Tlv type, uint16_t value) { number(type, swap16(value)); }
  void be32(Tlv type, uint32_t value) { number(type, swap32(value)); }

  ByteView body() const { return ByteView(buffer_).first(size_); }
  uint16_t count() const { return count_; }

  // False once a value was too long or did not fit.
  bool ok() const { return ok_; }

 private:
  // Room for the longest body, that of a register request with every field full.
  static constexpr size_t kCapacity = 1024;

  template <typename T>
  void number(Tlv type, T value) {
    bytes(type, bytes_at(&value, sizeof value));
  }

  std::array<uint8_t, kCapacity> buffer_{};
  size_t size_ = 0;
  uint16_t count_ = 0;
  bool ok_ = true;
};

}  // namespace yrn
