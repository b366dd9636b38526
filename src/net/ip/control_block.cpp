#include "net/ip/control_block.h"

#include <optional>

#include "log/log.h"
#include "net/iface/index_table.h"
#include "net/ip/address.h"
#include "net/ip/address_checks.h"
#include "net/ip/address_tree.h"
#include "net/socket/errors.h"
#include "os/global_section.h"

namespace yrn {
namespace {

constexpr uint32_t kMemControlBlock = 0x1180221;
constexpr uint32_t kMemAddress = 0x1190220;
constexpr uint32_t kMemMembership = 0x1350000;

constinit IFNET_S* g_pstVirtualIfnet = nullptr;

// The class is judged on the word as if it were in network order, and the mask is given likewise.
uint32_t class_mask_of(uint32_t address) {
  switch (swap32(address) >> 30) {
    case 0b00:
    case 0b01:
      return swap32(0xFF000000);
    case 0b10:
      return swap32(0xFFFF0000);
    default:
      return swap32(0xFFFFFF00);
  }
}

PoolPtr<IP_IFADDR_S> IP_NewIfAddr(IP_CTL_S& control, uint32_t address, uint32_t mask) {
  auto entry = make_pooled<IP_IFADDR_S>(kMemAddress, &control, address);
  if (!entry) return nullptr;
  entry->subnet_mask = mask != 0 ? mask : class_mask_of(address);
  entry->subnet = address & entry->subnet_mask;
  entry->subnet_broadcast = entry->subnet | ~entry->subnet_mask;
  entry->network_mask = class_mask_of(address) & entry->subnet_mask;
  entry->class_network = address & entry->network_mask;
  entry->class_broadcast = entry->class_network | ~entry->network_mask;
  return entry;
}

void IP_FreeIfAddr(IP_CTL_S& control) {
  if (control.address && control.address_tree) {
    IP_AddrTreeRemove(*control.address_tree, *control.address);
  }
  control.address.reset();
}

void IP_FreeIpCtl(PoolPtr<IP_CTL_S> control) {
  IP_DelAllIfAddr(*control);
  IP_FreeIfMultiAddr(*control);
}

// The result of IP_AddIfAddr when the conflict check settles it. The peer of an address that the
// interface has already is brought up to date even then.
std::optional<uint32_t> settle_conflict(uint32_t address, uint32_t mask, uint32_t peer,
                                        IP_CTL_S& control, bool from_link) {
  const bool configured_by_hand = from_link && (control.flags & kIpCtlNegotiated) == 0;
  const uint32_t kind = from_link ? kConflictShorterMask : kConflictOverlap;
  if (!configured_by_hand && !IP_CheckAddrConflict(control, address, mask, kind)) {
    return std::nullopt;
  }
  if (IP_IFADDR_S* entry = IP_FindIfAddr(address, &control)) entry->peer = peer;
  return configured_by_hand ? kAddrOk : kAddrConflict;
}

}  // namespace

uint32_t IP_AttachIf(IFNET_S* interface) {
  if (!interface) return 0;
  IP_CTL_S* control = make_pooled<IP_CTL_S>(kMemControlBlock, interface->if_ulIfIndex).release();
  if (!control) return 1;
  interface->if_pstIpCtl = control;
  if (interface->if_ulPortType != kPortTypeLoopback) return 0;

  // No other interface can hold 127.0.0.1/8, and before this the check has no tree to read.
  const uint32_t result =
      IP_AddIfAddr(swap32(0x7F000001), swap32(0xFF000000), 0, *interface, kAddrValidate);
  if (result == kAddrOk) control->flags |= kIpCtlConfigured;
  return result;
}

uint32_t IP_DetachIf(IFNET_S* interface) {
  if (!interface || !interface->if_pstIpCtl) return 1;
  IP_FreeIpCtl(PoolPtr<IP_CTL_S>(std::exchange(interface->if_pstIpCtl, nullptr)));
  return 0;
}

IP_CTL_S* find_ip_control_block(uint32_t if_index) {
  const IFNET_S* interface = IF_GetIfByIndex(if_index);
  return interface ? interface->if_pstIpCtl : nullptr;
}

void IP_SetVirtualIfnet(IFNET_S* interface) {
  const GlobalSection section;
  g_pstVirtualIfnet = interface;
}

uint32_t IP_SetVirtualIfAddr(uint32_t address, uint32_t mask) {
  {
    const GlobalSection section;
    if (g_pstVirtualIfnet) {
      IP_CTL_S* control = g_pstVirtualIfnet->if_pstIpCtl;
      if (!control) return kAddrRefused;
      control->virtual_address = address;
      control->flags |= kIpCtlConfigured;
      return IP_AddIfAddr(address, mask, 0, *g_pstVirtualIfnet, 0);
    }
  }
  WriteErrLog("Virtual tcp/ip stack IfNet is NULL");
  return kAddrRefused;
}

uint32_t IP_AddIfAddr(uint32_t address, uint32_t mask, uint32_t peer, IFNET_S& interface,
                      uint32_t flags) {
  if ((flags & kAddrValidate) != 0 && !IP_CheckIfAddr(interface, address, mask)) {
    return kAddrRefused;
  }
  IP_CTL_S* control = interface.if_pstIpCtl;
  if (!control) return kAddrRefused;
  if ((flags & kAddrCheckConflict) != 0) {
    const bool from_link = (flags & kAddrFromLink) != 0;
    if (const auto result = settle_conflict(address, mask, peer, *control, from_link)) {
      return *result;
    }
  }
  PoolPtr<IP_IFADDR_S> entry = IP_NewIfAddr(*control, address, mask);
  if (!entry) return kAddrNoMemory;
  entry->peer = peer;
  IP_FreeIfAddr(*control);
  control->address = std::move(entry);
  return kAddrOk;
}

uint32_t IP_DelIfAddr(uint32_t address, uint32_t mask, IFNET_S& interface) {
  if (!interface.if_pstIpCtl) return 1;
  if (IP_IfHasAddrMask(&interface, address, mask)) IP_FreeIfAddr(*interface.if_pstIpCtl);
  return 0;
}

void IP_DelAllIfAddr(IP_CTL_S& control) {
  control.peer_slot = kIpNoPeerSlot;
  IP_FreeIfAddr(control);
}

IP_IFMULTIADDR_S* IP_AddMultiAddr(uint32_t group, IP_CTL_S& control) {
  IP_IFMULTIADDR_S* membership = IP_FindIfMultiAddr(group, &control);
  if (!membership) {
    auto fresh = make_pooled<IP_IFMULTIADDR_S>(kMemMembership, control.if_index, group);
    if (!fresh) return nullptr;
    fresh->next = std::move(control.groups);
    control.groups = std::move(fresh);
    membership = control.groups.get();
  }
  ++membership->references;
  return membership;
}

int32_t IP_DelMultiAddr(uint32_t group, IP_CTL_S* control) {
  if (!control) return kEInval;
  for (auto* link = &control->groups; *link; link = &(*link)->next) {
    if ((*link)->group != group) continue;
    if (--(*link)->references == 0) *link = std::move((*link)->next);
    return 0;
  }
  return kEInval;
}

IP_IFMULTIADDR_S* IP_FindIfMultiAddr(uint32_t group, const IP_CTL_S* control) {
  IP_IFMULTIADDR_S* membership = control ? control->groups.get() : nullptr;
  while (membership && membership->group != group) membership = membership->next.get();
  return membership;
}

uint32_t IP_CountIfMultiAddr(const IP_CTL_S* control) {
  uint32_t count = 0;
  for (auto* it = control ? control->groups.get() : nullptr; it; it = it->next.get()) ++count;
  return count;
}

// One by one: a long chain that freed itself would recurse as deep.
void IP_FreeIfMultiAddr(IP_CTL_S& control) {
  while (control.groups) control.groups = std::move(control.groups->next);
}

}  // namespace yrn
