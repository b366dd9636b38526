// Packets from the stack to the gateway. This runs in whichever thread makes the stack send, inside
// the global section: it must neither wait nor take the tunnel lock.

#include "log/log.h"
#include "net/ip/header.h"
#include "os/error.h"
#include "os/kernel/ipc.h"
#include "traffic/rtp_timing.h"
#include "tunnel/link/link.h"
#include "tunnel/manager/context.h"
#include "tunnel/manager/data_path.h"
#include "tunnel/manager/task.h"
#include "tunnel/udp/channel.h"
#include "tunnel/udp/detection.h"

namespace yrn {
namespace {

enum class Road { kTls, kUdp, kWrongAddress };

// TCP takes the UDP channel only where that has room for a full segment.
constexpr uint32_t kMinUdpRoomForTcp = 1390;

bool tcp_takes_udp_channel() {
  return tunnel().tcp_over_udp && CSWM_API_GetMaxUdpPacketSize() >= kMinUdpRoomForTcp;
}

bool suits_udp_channel(const IpHeader& ip, size_t length) {
  if (ip.fragment != 0) return false;
  if (ip.protocol == kIpProtocolUdp) return length <= CSWM_API_GetMaxUdpPacketSize();
  return ip.protocol == kIpProtocolTcp && tcp_takes_udp_channel();
}

Road CMTM_JudgePackageType(const IpHeader& ip, ByteView packet) {
  if (ip.source == 0) {
    CMTM_ERR("meet wrong VIP! should be 0x%08x, but is 0x%08x", tunnel().address.load(), ip.source);
    return Road::kWrongAddress;
  }
  if (udp_redetection_marked() && CMTM_JudgeUdpDetectPackage(packet)) return Road::kUdp;
  const bool by_udp = tunnel().mode == TunnelMode::kUdp && suits_udp_channel(ip, packet.size());
  return by_udp ? Road::kUdp : Road::kTls;
}

// A destroy waits and calls the application back, so it is left to the CMTM task.
void ask_for_destroy() {
  if (tunnel().wrong_address.exchange(true)) return;
  if (CMTM_SendIpcMsg(IpcType::kWrongAddress, kIpcCmtm, tunnel().login) != VOS_OK) {
    tunnel().wrong_address = false;
  }
}

// During a resume packets are dropped: what is queued then is discarded in any case. A packet of
// the stack that finds no memory is refused like one that finds no room, since its sender may try
// again.
uint32_t CMTM_SendBySSL(ByteView packet, QueueClaim claim, const IpFlow& flow) {
  if (tunnel().status == TunnelStatus::kConnecting) return VOS_OK;
  OutputIOBufPtr buffer = copy_into_output_buffer(packet, Placement::kBack);
  if (!buffer) {
    CMTM_ERR("Send ssl data,memory allocation failure,allocation len is [%zu]!", packet.size());
    return claim == QueueClaim::kControl ? VOS_ERR : kOutputNoRoom;
  }
  buffer->claim = claim;
  buffer->flow = flow;
  const uint32_t result = CSWM_API_AddOutputIOBufToSSLConn(std::move(buffer));
  if (result == VOS_ERR) CMTM_ERR("Add to ssl error!");
  return result;
}

}  // namespace

uint32_t CMTM_API_ProcPacketFromVsock(ByteView packet, BypassAddrType address_type, SendKind kind,
                                      QueueClaim claim, uint32_t sender) {
  if (tunnel_offline()) return VOS_ERR;
  const auto ip = parse_ip_header(packet);
  if (!ip) {
    CMTM_ERR("Send data parameter error!");
    return VOS_ERR;
  }
  Diagnose_API_CheckSeqOfSendRtp(packet);

  const Road road = CMTM_JudgePackageType(*ip, packet);
  if (road == Road::kWrongAddress) {
    ask_for_destroy();
    return VOS_ERR;
  }
  if (ip->source != tunnel().address) return VOS_OK;
  const IpFlow flow = flow_of(*ip, packet, sender);
  if (road == Road::kUdp) return send_on_udp_channel(packet, *ip, address_type, kind, claim, flow);

  const uint32_t result = CMTM_SendBySSL(packet, claim, flow);
  if (result == VOS_ERR) CMTM_ERR("Send data by ssl error!");
  return result;
}

// Datagrams take the UDP channel in its mode; their size, which may yet send one over TLS, is not
// known here.
bool CMTM_API_HasRoom(QueueClaim claim, const IpFlow& flow) {
  const bool by_udp = tunnel().mode == TunnelMode::kUdp &&
                      (flow.protocol == kIpProtocolUdp ||
                       (flow.protocol == kIpProtocolTcp && tcp_takes_udp_channel()));
  return by_udp ? CSWM_API_HasRoomOnUDPConn(claim, flow) : CSWM_API_HasRoomOnSSLConn(claim, flow);
}

}  // namespace yrn
