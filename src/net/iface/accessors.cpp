// Accessors of the interface record.

#include "net/iface/accessors.h"

#include "net/iface/index_table.h"

namespace yrn {
namespace {

constexpr uint32_t kLinkCtlQueryState = 24;
constexpr uint32_t kLinkStateUp = 4;

}  // namespace

uint32_t IF_GetMtu(const IFNET_S* ifnet) { return ifnet ? ifnet->if_ulMtu : kIfNullRecord; }
uint32_t IF_GetCfgMtu(const IFNET_S* ifnet) { return ifnet ? ifnet->if_ulCfgMtu : kIfNullRecord; }

uint32_t IF_SetCfgMtu(IFNET_S* ifnet, uint32_t mtu) {
  if (ifnet == nullptr) return kIfNullRecord;
  ifnet->if_ulCfgMtu = mtu;
  return 0;
}

uint32_t IF_GetMtuByIndex(uint32_t index) {
  const IFNET_S* ifnet = IF_GetIfByIndex(index);
  return ifnet ? ifnet->if_ulMtu : 0;
}

uint32_t IF_GetFlags(const IFNET_S* ifnet) { return ifnet ? ifnet->if_ulFlags : kIfNullRecord; }

uint32_t IF_SetFlags(IFNET_S* ifnet, uint32_t flags) {
  if (ifnet == nullptr) return kIfNullRecord;
  ifnet->if_ulFlags = flags;
  return 0;
}

IFNET_S* IF_GetChanParent(const IFNET_S& ifnet) { return ifnet.if_pstChanParent; }
IFNET_S* IF_GetFirstChan(const IFNET_S& ifnet) { return ifnet.if_pstFirstChan; }
IFNET_S* IF_GetNextChan(const IFNET_S& ifnet) { return ifnet.if_pstNextChan; }
IFNET_S* IF_GetMainIf(const IFNET_S& ifnet) { return ifnet.if_pstMainIf; }
IFNET_S* IF_GetFirstSubIf(const IFNET_S& ifnet) { return ifnet.if_pstFirstSubIf; }

IFNET_S* IF_GetNextInWalk(const IFNET_S& ifnet) {
  if (ifnet.if_pstNext != nullptr) return ifnet.if_pstNext;
  return ifnet.if_pstChanParent != nullptr ? ifnet.if_pstChanParent->if_pstNext : nullptr;
}

uint32_t IF_GetIfRelation(uint32_t a, uint32_t b) {
  const IFNET_S* first = IF_GetIfByIndex(a);
  if (first == nullptr) return 0;
  if (a == b) return 1;
  const IFNET_S* second = IF_GetIfByIndex(b);
  if (second == nullptr) return 0;
  if (second->if_pstMainIf == first) return 2;
  if (first->if_pstMainIf == second) return 3;
  if (first->if_pstMainIf != nullptr && first->if_pstMainIf == second->if_pstMainIf) return 4;
  if (second->if_pstChanParent == first) return 5;
  if (first->if_pstChanParent == second) return 6;
  if (first->if_pstChanParent == nullptr || second->if_pstChanParent == nullptr) return 0;
  return first->if_pstChanParent == second->if_pstChanParent ? 7 : 0;
}

uint32_t IF_LogicOutput(PacketPtr /*packet*/) { return 0; }

uint32_t IF_LogicLinkCtl(IFNET_S& /*ifnet*/, uint32_t command, uintptr_t /*argument*/) {
  return command == kLinkCtlQueryState ? kLinkStateUp : 0;
}

}  // namespace yrn
