#include "net/iface/stack_interface.h"

#include "net/iface/index_table.h"
#include "net/ip/control_block.h"
#include "os/debug_log.h"
#include "os/global_section.h"
#include "packet/low_memory.h"
#include "traffic/capture.h"
#include "traffic/counters.h"
#include "traffic/rtp_timing.h"

namespace yrn {
namespace {

constinit Slot<TunnelAnswer(ByteView, TunnelTraffic, uint32_t)> g_tunnel_output;
constinit Slot<bool(TunnelTraffic, IpFlow)> g_tunnel_is_full;

TunnelTraffic traffic_of(const MBUF_S& packet) {
  const uint32_t flags = packet.info.ulIpPktFlags;
  if ((flags & kIpPktDatagram) != 0) return TunnelTraffic::kDatagram;
  if ((flags & kIpPktStreamData) != 0) return TunnelTraffic::kStream;
  return TunnelTraffic::kStack;
}

uint32_t drop_for_lack_of_room() {
  ++g_counters.send_drops;
  Diagnose_API_ResumeInitStateForSendRtp();
  return kIfNoBuffers;
}

}  // namespace

Slot<TunnelAnswer(ByteView, TunnelTraffic, uint32_t)>& tunnel_output() { return g_tunnel_output; }
Slot<bool(TunnelTraffic, IpFlow)>& tunnel_is_full() { return g_tunnel_is_full; }

void IF_CreateStackIf() {
  IFNET_S* ifnet = IF_CreateGigabitEthernet("a", 0, 0);
  const GlobalSection section;
  if (ifnet) set_stack_interface(*ifnet);
  IP_AttachIf(ifnet);
  IP_SetVirtualIfnet(ifnet);
}

uint32_t IF_OutputToTunnel(PacketPtr packet) {
  if (!packet->first.data) {
    VOS_DebugLog_X("\r the IP header is empty!! \n");
    return kIfFailed;
  }
  if (packet->block_count > 1 && MBUF_MergeDataBlocks(*packet, 1, kMemVsock) != kMbufOk) {
    return kIfFailed;
  }
  // A packet that is dropped here is reported, so that a datagram's send fails and TCP keeps the
  // segment's data to send again.
  if (Diagnose_IsMemoryLow(packet_memory_threshold())) return drop_for_lack_of_room();
  if (g_tunnel_output(packet->first.bytes(), traffic_of(*packet), packet->info.sender) ==
      TunnelAnswer::kNoRoom) {
    return drop_for_lack_of_room();
  }
  Diagnose_API_ResumeInitStateForSendRtp();
  Diagnose_API_Cappacket(*packet);
  return 0;
}

}  // namespace yrn
