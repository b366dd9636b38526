#include "tunnel/udp/channel.h"

#include <array>
#include <optional>

#include "log/log.h"
#include "os/error.h"
#include "tunnel/crypto/packet_cipher.h"
#include "tunnel/link/link.h"
#include "tunnel/manager/context.h"
#include "tunnel/udp/bypass_messages.h"
#include "tunnel/udp/bypass_table.h"
#include "tunnel/udp/datagram.h"
#include "tunnel/udp/detection.h"
#include "tunnel/udp/rtp_header.h"
#include "tunnel/udp/rtp_sessions.h"

namespace yrn {
namespace {

constexpr size_t kWorkBufferSize = 2048;

// Data goes straight to a peer once the path is proven; probes go there to prove it.
std::optional<HostEndpoint> bypass_peer_for(ByteView packet, const IpHeader& ip,
                                            BypassAddrType address_type) {
  if (!CMTM_API_IsBypassEnabled()) return std::nullopt;
  if (CMTM_API_GetIpType(ip.destination) != BypassAddrType::kPrivate) return std::nullopt;

  ByteReader transport(packet);
  transport.skip(ip.header_length);
  const DatagramHeader flow{ip.source, ip.destination, transport.be16(), transport.be16()};
  const BypassRoute route = CMTM_FindBypassSessionByAddrInfo(flow, address_type);
  const bool probe = ip.protocol == kIpProtocolUdp && flow.between_ports(kBypassDetectPort);
  if (route.status == BypassStatus::kDone || (route.status == BypassStatus::kDetecting && probe)) {
    return route.peer;
  }
  return std::nullopt;
}

// Gives the length of the compressed packet in `out`; nothing when it has to go as it is.
std::optional<size_t> CMTM_CompressPacket(ByteView packet, MutableBytes out) {
  const auto key = rtp_flow_of(packet);
  const auto flow = key ? CMTM_FindRcSessionByFlow(*key) : std::nullopt;
  if (!flow) return std::nullopt;
  return CMTM_RTPCompression(packet, *flow, CMTM_GetCtxBlockSize(), out);
}

uint32_t CMTM_SendByUdp(ByteView datagram, Placement placement, HostEndpoint destination,
                        SendKind kind, QueueClaim claim, const IpFlow& flow) {
  OutputIOBufPtr buffer = copy_into_output_buffer(datagram, placement);
  if (!buffer) {
    CMTM_ERR("Send udp data,memory allocation failure,allocation len is [%zu]!", datagram.size());
    return claim == QueueClaim::kControl ? VOS_ERR : kOutputNoRoom;
  }
  buffer->destination = destination;
  buffer->sendFlag = kind;
  buffer->claim = claim;
  buffer->flow = flow;
  const uint32_t result = CSWM_API_AddOutputIOBufToUDPConn(std::move(buffer));
  if (result == VOS_ERR) CMTM_ERR("Add to udp error!");
  return result;
}

// The bypass key is no secret, so it counts only for a plain packet to this client, from where the
// gateway has relayed that the packet's source can be reached.
bool is_from_bypass_peer(ByteView packet, HostEndpoint sender) {
  if ((packet[0] & kMarkCompressed) != 0) return false;
  const auto ip = parse_ip_header(packet);
  return ip && ip->destination == tunnel().address && is_announced_peer(ip->source, sender);
}

}  // namespace

uint32_t send_on_udp_channel(ByteView packet, const IpHeader& ip, BypassAddrType address_type,
                             SendKind kind, QueueClaim claim, const IpFlow& flow) {
  std::array<uint8_t, kWorkBufferSize> buffer;
  if (packet.size() > buffer.size()) {
    CMTM_ERR("Send data compress error!");
    return VOS_ERR;
  }
  const bool detection = CMTM_JudgeUdpDetectPackage(packet);
  const auto peer = detection ? std::nullopt : bypass_peer_for(packet, ip, address_type);
  HostEndpoint destination = peer.value_or(HostEndpoint{});
  if (!peer && CSWM_API_GetYrnUdpInfo(destination) != VOS_OK) {
    CMTM_ERR("Send data,get yrn udp info failure!");
    return VOS_ERR;
  }

  const auto compressed =
      peer || ip.protocol == kIpProtocolTcp ? std::nullopt : CMTM_CompressPacket(packet, buffer);
  if (!compressed) std::ranges::copy(packet, buffer.begin());
  size_t length = compressed.value_or(packet.size());
  if (encipher_packet(buffer, length, peer ? PacketKey::kBypass : PacketKey::kData) != VOS_OK) {
    CMTM_ERR("Failed to encrypt send data!");
    return VOS_ERR;
  }

  const Placement placement = detection ? Placement::kFront : Placement::kBack;
  const uint32_t result =
      CMTM_SendByUdp(ByteView(buffer).first(length), placement, destination, kind, claim, flow);
  if (result == VOS_ERR) CMTM_ERR("Send data by udp error!");
  return result;
}

bool open_enciphered_packet(MutableBytes packet, Origin origin, HostEndpoint sender) {
  const bool bypass = CMTM_API_IsBypassEnabled() && (packet[0] & kMarkBypassKey) != 0;
  if (origin == Origin::kStranger && !bypass) return false;

  if (decipher_packet(packet, bypass ? PacketKey::kBypass : PacketKey::kData) != VOS_OK) {
    CMTM_ERR("Failed to decrypt the recv data!");
    return false;
  }
  return !bypass || is_from_bypass_peer(packet, sender);
}

}  // namespace yrn
