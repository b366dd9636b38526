#include "net/tunnel_input.h"

#include "os/memory/allocate.h"
#include "packet/low_memory.h"
#include "packet/queues.h"
#include "traffic/capture.h"
#include "traffic/counters.h"
#include "traffic/rtp_timing.h"

namespace yrn {

uint32_t QUE_InputFromTunnel(ByteView packet) {
  if (Diagnose_IsMemoryLow(packet_memory_threshold())) {
    ++g_counters.receive_drops;
    return 1;
  }
  Diagnose_API_RecordSeqOfRecvRtp(packet);
  PacketPtr copy = MBUF_CreateByCopyBuffer(0, packet, MbufType::kData, kMemVsock);
  if (!copy) return 1;
  Diagnose_API_Cappacket(*copy);
  enqueue(PacketQueue::kIpInput, std::move(copy));
  return 0;
}

}  // namespace yrn
