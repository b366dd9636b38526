// The TCP header and its options as plain records, and the arithmetic of sequence numbers.

#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/md5.h"

namespace yrn {

// Sequence numbers and timestamps wrap, so only their distance has an order.
constexpr int32_t seq_distance(uint32_t from, uint32_t to) {
  return static_cast<int32_t>(to - from);
}
constexpr bool seq_before(uint32_t a, uint32_t b) { return seq_distance(b, a) < 0; }
constexpr bool seq_after(uint32_t a, uint32_t b) { return seq_distance(b, a) > 0; }
// Moves `number` up to `least` if it lies before it.
constexpr void seq_raise(uint32_t& number, uint32_t least) {
  if (seq_before(number, least)) number = least;
}

inline constexpr uint32_t kTcpHeaderSize = 20;
inline constexpr uint32_t kTcpMaxOptionsSize = 40;
inline constexpr uint32_t kTcpChecksumOffset = 16;

inline constexpr uint32_t kTcpMaxWindow = 65535;
inline constexpr uint8_t kTcpMaxWindowShift = 14;

inline constexpr uint8_t kFin = 0x01;
inline constexpr uint8_t kSyn = 0x02;
inline constexpr uint8_t kRst = 0x04;
inline constexpr uint8_t kPsh = 0x08;
inline constexpr uint8_t kAck = 0x10;
inline constexpr uint8_t kUrg = 0x20;

// The fixed part without its checksum, in host order.
struct TcpHeader {
  uint16_t source_port = 0;
  uint16_t destination_port = 0;
  uint32_t seq = 0;
  uint32_t ack = 0;
  uint8_t header_length = kTcpHeaderSize;  // in bytes, options included
  uint8_t reserved = 0;                    // a signature covers even these bits
  uint8_t flags = 0;
  uint16_t window = 0;
  uint16_t urgent = 0;

  // Whether any of the flags is set.
  bool has(uint8_t wanted) const { return (flags & wanted) != 0; }
  void clear(uint8_t unwanted) { flags &= ~unwanted; }
};

struct TcpTimestamp {
  uint32_t value;
  uint32_t echo;
};

struct TcpOptions {
  std::optional<uint16_t> mss;
  std::optional<uint8_t> window_shift;
  std::optional<TcpTimestamp> timestamp;
  bool is_signed = false;
  std::optional<Md5Digest> signature;  // missing from a signature option of the wrong length

  // The bytes they take in a header that is sent.
  uint32_t size() const;
};

// Takes the fields as they stand and judges none.
TcpHeader parse_tcp_header(std::span<const uint8_t, kTcpHeaderSize> bytes);
// Passes over unknown options and those of a wrong length, and stops at an impossible length.
TcpOptions parse_tcp_options(ByteView bytes);

// The checksum is left 0.
void write_tcp_header(const TcpHeader& header, ByteWriter& writer);
void write_tcp_options(const TcpOptions& options, ByteWriter& writer);

}  // namespace yrn
