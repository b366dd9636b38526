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

constinit Slot<void(ByteView)> g_tunnel_output;

}  // namespace

Slot<void(ByteView)>& tunnel_output() { return g_tunnel_output; }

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
  if (Diagnose_IsMemoryLow(packet_memory_threshold())) {
    ++g_counters.send_drops;
    Diagnose_API_ResumeInitStateForSendRtp();
    return 0;
  }
  g_tunnel_output(packet->first.bytes());
  Diagnose_API_ResumeInitStateForSendRtp();
  Diagnose_API_Cappacket(*packet);
  return 0;
}

}  // namespace yrn
