// Sixteen bytes in place of the 40 of an RTP packet's IPv4, UDP and RTP headers. What does not
// change within a flow is left out, and an ID that both sides know stands for it. No state.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "tunnel/protocol/messages.h"

namespace yrn {

inline constexpr size_t kRtpCompressionGain = 24;

using RtpFlow = SynCompressionIdInfo;

// What tells one flow from another.
struct RtpFlowKey {
  uint32_t source = 0;
  uint32_t destination = 0;
  uint16_t source_port = 0;
  uint16_t destination_port = 0;
  uint32_t ssrc = 0;

  bool operator==(const RtpFlowKey&) const = default;
};

inline RtpFlowKey key_of(const RtpFlow& flow) {
  return {flow.source, flow.destination, flow.source_port, flow.destination_port, flow.ssrc};
}

// The flow that a packet belongs to if it is RTP; nothing when it is too short to be.
std::optional<RtpFlowKey> rtp_flow_of(ByteView packet);

std::optional<uint32_t> compression_id_of(ByteView compressed);

// Writes the compressed packet, filled for a cipher of that block size, and gives its length. Gives
// nothing for a packet that the other side could not rebuild, which then goes uncompressed.
std::optional<size_t> CMTM_RTPCompression(ByteView packet, const RtpFlow& flow, size_t block_size,
                                          MutableBytes out);

// Rebuilds the packet in `out`, with a time to live of 255 and fresh checksums.
std::optional<ByteView> CMTM_RTPDecompression(ByteView compressed, const RtpFlow& flow,
                                              MutableBytes out);

}  // namespace yrn
