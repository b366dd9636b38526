#include "tunnel/udp/rtp_header.h"

#include "log/log.h"
#include "net/ip/header.h"
#include "tunnel/crypto/packet_cipher.h"
#include "tunnel/udp/datagram.h"

namespace yrn {
namespace {

constexpr size_t kPlainHeadersSize = 40;
constexpr size_t kCompressedHeaderSize = kPlainHeadersSize - kRtpCompressionGain;

// The first two bytes of an RTP header.
constexpr uint8_t kRtpVersion2 = 0x80;
constexpr uint8_t kRtpVersionMask = 0xC0;
constexpr uint8_t kRtpPadding = 0x20;
constexpr uint8_t kRtpExtension = 0x10;
constexpr uint8_t kCsrcCountMask = 0x0F;
constexpr uint8_t kRtpMarker = 0x80;
constexpr uint8_t kPayloadTypeMask = 0x7F;

// The first two bytes of a compressed header, and the word after its ID.
constexpr uint8_t kCompressedIpv4 = kMarkCompressed | kIpVersion << 4 | 0x08;
constexpr uint8_t kFlagPadding = 0x04;
constexpr uint8_t kFlagMarker = 0x02;
constexpr uint8_t kFlagFilled = 0x01;
constexpr uint8_t kCsrcCountPrefix = 0xF0;
constexpr uint16_t kReservedWord = 0xFFFF;

struct RtpHeader {
  uint8_t flags;            // version, padding, extension and CSRC count
  uint8_t marker_and_type;  // of the payload
  uint16_t sequence;
  uint32_t timestamp;
  uint32_t ssrc;
};

RtpHeader read_rtp_header(ByteReader& in) {
  return {in.u8(), in.u8(), in.be16(), in.be32(), in.be32()};
}

// `to` if `from` is set in `byte`.
uint8_t carry_bit(uint8_t byte, uint8_t from, uint8_t to) { return (byte & from) != 0 ? to : 0; }

}  // namespace

std::optional<RtpFlowKey> rtp_flow_of(ByteView packet) {
  ByteReader in(packet);
  const DatagramHeader udp = read_datagram_header(in);
  const RtpHeader rtp = read_rtp_header(in);
  if (!in.ok()) return std::nullopt;
  return RtpFlowKey{udp.source, udp.destination, udp.source_port, udp.destination_port, rtp.ssrc};
}

std::optional<uint32_t> compression_id_of(ByteView compressed) {
  ByteReader in(compressed);
  in.be16();  // the flags
  const uint32_t id = in.be32();
  return in.ok() ? std::optional(id) : std::nullopt;
}

std::optional<size_t> CMTM_RTPCompression(ByteView packet, const RtpFlow& flow, size_t block_size,
                                          MutableBytes out) {
  const IpHeader ip = parse_ip_header(packet).value_or(IpHeader{});
  if (ip.total_length < kPlainHeadersSize || ip.total_length > packet.size()) {
    CMTM_ERR("Failed to compress. Packet length is [%d]!", ip.total_length);
    CMTM_WARN("Compress packet failed to compress,id is [%u]!", flow.id);
    return std::nullopt;
  }
  ByteReader in(packet.first(ip.total_length));
  in.skip(kDatagramHeaderSize);
  const RtpHeader rtp = read_rtp_header(in);
  if (ip.header_length > kIpHeaderSize || (rtp.flags & kRtpExtension) != 0) {
    CMTM_DEBUG("Compress failed: IP option or extended RTP header found!");
    return std::nullopt;
  }
  // Key presses and comfort noise share a voice stream's SSRC.
  if ((rtp.flags & kRtpVersionMask) != kRtpVersion2 ||
      (rtp.marker_and_type & kPayloadTypeMask) != (flow.payload_type & kPayloadTypeMask)) {
    return std::nullopt;
  }

  const size_t fill =
      fill_to_blocks(kCompressedHeaderSize - kClearBytes + in.remaining(), block_size);
  ByteWriter compressed(out);
  compressed.u8(kCompressedIpv4 | carry_bit(rtp.flags, kRtpPadding, kFlagPadding) |
                carry_bit(rtp.marker_and_type, kRtpMarker, kFlagMarker) |
                (fill != 0 ? kFlagFilled : 0));
  compressed.u8(kCsrcCountPrefix | (rtp.flags & kCsrcCountMask));
  compressed.be32(flow.id);
  compressed.be16(kReservedWord);
  compressed.be16(ip.id);
  compressed.be16(rtp.sequence);
  compressed.be32(rtp.timestamp);
  compressed.bytes(in.rest());
  if (fill != 0) {
    compressed.zeros(fill - 1);
    compressed.u8(static_cast<uint8_t>(fill));
  }
  return compressed.ok() ? std::optional(compressed.size()) : std::nullopt;
}

std::optional<ByteView> CMTM_RTPDecompression(ByteView compressed, const RtpFlow& flow,
                                              MutableBytes out) {
  ByteReader in(compressed);
  const uint8_t flags = in.u8();
  const uint8_t csrc_count = in.u8() & kCsrcCountMask;
  in.be32();  // the ID
  in.be16();  // reserved
  const uint16_t ip_id = in.be16();
  const uint16_t sequence = in.be16();
  const uint32_t timestamp = in.be32();
  const size_t fill = (flags & kFlagFilled) != 0 ? compressed.back() : 0;
  if (!in.ok() || fill > in.remaining()) {
    CMTM_ERR("Failed to decompress. Packet length is [%zu], padLen=[%zu]", compressed.size(), fill);
    return std::nullopt;
  }

  ByteWriter packet(out);
  packet.reserve(kDatagramHeaderSize);
  packet.u8(kRtpVersion2 | carry_bit(flags, kFlagPadding, kRtpPadding) | csrc_count);
  packet.u8(carry_bit(flags, kFlagMarker, kRtpMarker) | (flow.payload_type & kPayloadTypeMask));
  packet.be16(sequence);
  packet.be32(timestamp);
  packet.be32(flow.ssrc);
  packet.bytes(in.bytes(in.remaining() - fill));
  if (!packet.ok()) return std::nullopt;

  write_datagram_header({flow.source, flow.destination, flow.source_port, flow.destination_port,
                         ip_id, flow.type_of_service},
                        packet.written());
  return packet.written();
}

}  // namespace yrn
