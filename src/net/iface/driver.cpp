// Packets between an interface and its driver.

#include "net/iface/index_table.h"
#include "net/iface/information.h"
#include "net/iface/interface.h"
#include "os/kernel/assert.h"
#include "packet/queues.h"

namespace yrn {
namespace {

constexpr uint32_t kMemTransmit = 0x500000;
constexpr uint32_t kLargestDriverBlock = 1600;
constexpr uint32_t kSendQueueLength = 75;
constexpr uint32_t kDriverGetMaxBlocks = 17;

// A sub-interface sends through its main interface.
IFNET_S& carrier_of(IFNET_S& ifnet) { return ifnet.if_pstMainIf ? *ifnet.if_pstMainIf : ifnet; }

bool limits_blocks(const IFNET_S& ifnet) {
  return ifnet.if_ulIfType == kIfTypePos || ifnet.if_ulIfType == kIfTypeAtm ||
         ifnet.if_ulIfType == kIfTypeGigabitEthernet;
}

uint32_t shape_for_driver(MBUF_S& packet, uint32_t max_blocks) {
  VOS_Assert_X(max_blocks != 0);
  if (packet.block_count > 1 && MBUF_MergeDataBlocks(packet, 1, kMemTransmit) != kMbufOk) {
    IF_IcLog(kIfInfoOversized, {}, 0, 0, IfInfoForm::kNothing);
    return kIfOversized;
  }
  return MBUF_SplitLongBlocks(packet, max_blocks, kMemTransmit, kLargestDriverBlock);
}

}  // namespace

IfPacketFunction IF_GetInputFunc() { return IF_InputToQueue; }

uint32_t IF_InputToQueue(PacketPtr packet) {
  enqueue(PacketQueue::kInterfaceInput, std::move(packet));
  return 0;
}

uint32_t IF_Transmit(IFNET_S& ifnet, uintptr_t driver, PacketPtr packet) {
  if (!packet) return kIfFailed;
  IFNET_S& carrier = carrier_of(ifnet);
  IfSendQueue& queue = carrier.if_stSendQue;
  if (limits_blocks(carrier)) {
    if (const uint32_t failure = shape_for_driver(*packet, queue.max_blocks)) return failure;
  }
  if (queue.packets.empty()) {
    if (carrier.if_pfDrvTransmit(driver, packet) == 0) return 0;
  } else if (queue.packets.size() >= queue.max_count) {
    return kIfQueueFull;
  }
  queue.packets.push_back(std::move(packet));
  return 0;
}

uint32_t IF_SendNext(IFNET_S& ifnet, PacketPtr sent) {
  sent.reset();
  IFNET_S& carrier = carrier_of(ifnet);
  PacketList& waiting = carrier.if_stSendQue.packets;
  PacketPtr next = waiting.pop_front();
  if (next && carrier.if_pfDrvTransmit(carrier.if_ulDrvHandle, next) != 0) {
    waiting.push_front(std::move(next));
  }
  return 0;
}

uint32_t IF_DrvTransmitDrop(uintptr_t /*driver*/, PacketPtr& packet) {
  packet.reset();
  return 0;
}

void IF_InitSendQueue(IFNET_S& ifnet) {
  ifnet.if_stSendQue = {
      .max_blocks = ifnet.if_pfDrvIoctl(ifnet.if_ulDrvHandle, kDriverGetMaxBlocks, 0),
      .max_count = kSendQueueLength};
}

uint32_t IF_OutputByPktIf(PacketPtr packet) {
  const IFNET_S* ifnet = IF_GetIfByIndex(packet->info.ulRcvIfIndex);
  if (!ifnet) return kIfNotFound;
  return ifnet->if_pfLinkOutput ? ifnet->if_pfLinkOutput(std::move(packet)) : kIfMissing;
}

}  // namespace yrn
