// Small accessors of the interface record for code outside the interface layer, and the output
// and link-control slots of the NULL interface. Callers hold the global section.

#pragma once

#include <cstdint>

#include "net/iface/interface.h"

namespace yrn {

// The getters and setters of a word answer 4 for a null record.
inline constexpr uint32_t kIfNullRecord = 4;

uint32_t IF_GetMtu(const IFNET_S* ifnet);
uint32_t IF_GetCfgMtu(const IFNET_S* ifnet);
uint32_t IF_SetCfgMtu(IFNET_S* ifnet, uint32_t mtu);
uint32_t IF_GetMtuByIndex(uint32_t index);
uint32_t IF_GetFlags(const IFNET_S* ifnet);
uint32_t IF_SetFlags(IFNET_S* ifnet, uint32_t flags);

IFNET_S* IF_GetChanParent(const IFNET_S& ifnet);
IFNET_S* IF_GetFirstChan(const IFNET_S& ifnet);
IFNET_S* IF_GetNextChan(const IFNET_S& ifnet);
IFNET_S* IF_GetMainIf(const IFNET_S& ifnet);
IFNET_S* IF_GetFirstSubIf(const IFNET_S& ifnet);
IFNET_S* IF_GetNextInWalk(const IFNET_S& ifnet);

// 0 none, 1 the same, 2 b is a's sub-interface, 3 a is b's, 4 both of one main interface, 5 b is
// a's channel, 6 a is b's, 7 both channels of one parent.
uint32_t IF_GetIfRelation(uint32_t a, uint32_t b);

// The NULL interface drops what it is given, and reports its link as up.
uint32_t IF_LogicOutput(PacketPtr packet);
uint32_t IF_LogicLinkCtl(IFNET_S& ifnet, uint32_t command, uintptr_t argument);

}  // namespace yrn
