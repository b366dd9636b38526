// Records and datagrams from the gateway connections to the stack. Runs in the CSWM task.
//
// Only TLS proves who is speaking, so only TLS carries control messages and packets in clear.

#include <array>
#include <optional>

#include "log/log.h"
#include "net/ip/header.h"
#include "net/tunnel_input.h"
#include "os/error.h"
#include "tunnel/crypto/packet_cipher.h"
#include "tunnel/manager/context.h"
#include "tunnel/manager/data_path.h"
#include "tunnel/manager/dispatch.h"
#include "tunnel/udp/bypass.h"
#include "tunnel/udp/bypass_messages.h"
#include "tunnel/udp/channel.h"
#include "tunnel/udp/detection.h"
#include "tunnel/udp/rtp_header.h"
#include "tunnel/udp/rtp_sessions.h"

namespace yrn {
namespace {

// The IPv4 packet without the cipher's fill; nothing when it claims more bytes than came.
std::optional<ByteView> cut_to_total_length(ByteView bytes) {
  const auto ip = parse_ip_header(bytes);
  if (!ip || ip->total_length < kIpHeaderSize || ip->total_length > bytes.size()) {
    return std::nullopt;
  }
  return bytes.first(ip->total_length);
}

uint32_t receive_compressed(ByteView record) {
  const auto id = compression_id_of(record);
  const auto flow = id ? CMTM_ProcDecompressionId(*id) : std::nullopt;
  if (!flow) return VOS_ERR;

  std::array<uint8_t, kMaxRecordSize + kRtpCompressionGain> buffer;
  const auto packet = CMTM_RTPDecompression(record, *flow, buffer);
  if (!packet) {
    CMTM_ERR("Failed to decompress the recv data!");
    return VOS_ERR;
  }
  QUE_InputFromTunnel(*packet);
  return VOS_OK;
}

// Detection and bypass messages look like traffic, but end here. A peer may send only probes.
bool consumed_by_tunnel(ByteView packet, Origin origin, HostEndpoint sender, bool enciphered) {
  if (origin == Origin::kStranger) {
    return CMTM_ProcBypassUdpDetectPackage(packet, sender) ||
           CMTM_JudgeGetDstIpInfoPackage(packet) || CMTM_JudgeUdpDetectPackage(packet);
  }
  if (enciphered && (CMTM_ProcUdpDetectResponsePackage(packet) ||
                     CMTM_ProcBypassUdpDetectPackage(packet, sender))) {
    return true;
  }
  return CMTM_ProcGetDstRealIpPackage(packet);
}

uint32_t receive_data(MutableBytes record, Origin origin, HostEndpoint sender) {
  const bool enciphered = (record[0] & kMarkEnciphered) != 0;
  if (!enciphered && origin != Origin::kTls) return VOS_ERR;
  if (enciphered && !open_enciphered_packet(record, origin, sender)) return VOS_ERR;
  if ((record[0] & kMarkCompressed) != 0) return receive_compressed(record);

  const auto packet = cut_to_total_length(record);
  if (!packet) return VOS_ERR;
  if (!consumed_by_tunnel(*packet, origin, sender, enciphered)) QUE_InputFromTunnel(*packet);
  return VOS_OK;
}

}  // namespace

uint32_t CMTM_API_ProcPacketFromCswm(MutableBytes record, Origin origin, HostEndpoint sender) {
  if (tunnel_offline() || record.empty()) return VOS_ERR;
  if (origin != Origin::kTls) return receive_data(record, origin, sender);

  switch (MMTP_API_ProcRecognition(record, tunnel().session)) {
    case RecordKind::kData:
      return receive_data(record, origin, sender);
    case RecordKind::kControl:
      return CMTM_ProcMmtpCtrlMsg(record);
    case RecordKind::kForeign:
      break;
  }
  return VOS_ERR;
}

}  // namespace yrn
