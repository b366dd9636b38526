#include "net/ip/address.h"

#include "net/iface/index_table.h"
#include "net/ip/header.h"
#include "os/global_section.h"

namespace yrn {
namespace {

const IP_CTL_S* control_of(const IFNET_S* interface) {
  return interface ? interface->if_pstIpCtl : nullptr;
}

template <typename Test>
IP_IFADDR_S* entry_if(const IP_CTL_S* control, Test test) {
  IP_IFADDR_S* entry = IP_BestIfAddr(control);
  return entry && test(*entry) ? entry : nullptr;
}

bool ends_subnet(const IP_IFADDR_S& entry, uint32_t address) {
  return address == entry.subnet || address == entry.subnet_broadcast;
}

bool ends_class_network(const IP_IFADDR_S& entry, uint32_t address) {
  return address == entry.class_network || address == entry.class_broadcast;
}

// In a subnet of one or two the host's own address is one of the ends.
bool is_directed_broadcast(const IFNET_S* interface, uint32_t address) {
  const IP_IFADDR_S* entry = IP_BestIfAddr(control_of(interface));
  return entry && entry->subnet_mask != kIpBroadcast && address != entry->address &&
         (ends_subnet(*entry, address) || ends_class_network(*entry, address));
}

bool is_limited_broadcast(uint32_t address) { return address == 0 || address == kIpBroadcast; }

const IP_IFADDR_S* outgoing_entry(const MBUF_S& packet) {
  return IP_BestIfAddr(find_ip_control_block(packet.info.ulSndIfIndex));
}

}  // namespace

uint32_t IP_GetIfFirstAddr(uint32_t if_index, uint32_t& address) {
  const GlobalSection section;
  uint32_t mask = 0;
  return IP_GetCtlFirstAddr(find_ip_control_block(if_index), address, mask);
}

uint32_t IP_GetCtlFirstAddr(const IP_CTL_S* control, uint32_t& address, uint32_t& mask) {
  switch (control ? control->flags : 0) {
    case kIpCtlConfigured:
    case kIpCtlConfigured | kIpCtlLends:
    case kIpCtlBorrows:
      return IP_GetCtlFirstAddrMask(control, address, mask);
    case kIpCtlNegotiated:
    case kIpCtlNegotiated | kIpCtlLends:
      address = 0;
      mask = 0;
      return 0;
    default:
      return 1;
  }
}

uint32_t IP_GetCtlFirstAddrMask(const IP_CTL_S* control, uint32_t& address, uint32_t& mask) {
  const IP_IFADDR_S* entry = IP_BestIfAddr(control);
  if (!entry) return 1;
  address = entry->address;
  mask = entry->subnet_mask;
  return 0;
}

uint32_t IP_GetCtlMainAddr(const IP_CTL_S* control) {
  if (!control || (control->flags & kIpCtlConfigured) == 0) return 0;
  return control->address ? control->address->address : control->virtual_address;
}

uint32_t IP_GetIfMainAddr(const IFNET_S* interface) {
  return IP_GetCtlMainAddr(control_of(interface));
}

IP_IFADDR_S* IP_BestIfAddr(const IP_CTL_S* control) {
  return control ? control->address.get() : nullptr;
}

uint32_t IP_GetSrcAddrForDst(const IFNET_S* interface) {
  const IP_IFADDR_S* entry = IP_BestIfAddr(control_of(interface));
  return entry ? entry->address : 0;
}

IP_IFADDR_S* IP_FindIfAddr(uint32_t address, const IP_CTL_S* control) {
  return entry_if(control, [&](const IP_IFADDR_S& it) { return it.address == address; });
}

IP_IFADDR_S* IP_FindIfAddrMask(uint32_t address, uint32_t mask, const IP_CTL_S* control) {
  IP_IFADDR_S* entry = IP_FindIfAddr(address, control);
  return entry && entry->subnet_mask == mask ? entry : nullptr;
}

IP_IFADDR_S* IP_IfAddrOfSubnet(uint32_t address, const IP_CTL_S* control) {
  return entry_if(control, [&](const IP_IFADDR_S& it) { return it.contains(address); });
}

IP_IFADDR_S* IP_IfAddrOfNet(uint32_t address, const IP_CTL_S* control, uint32_t net) {
  return entry_if(control,
                  [&](const IP_IFADDR_S& it) { return (address & it.subnet_mask) == net; });
}

uint32_t IP_CountIfAddr(const IP_CTL_S* control) { return IP_BestIfAddr(control) ? 1 : 0; }

bool IP_IsIfNetAddr(uint32_t address, const IP_CTL_S* control) {
  const IP_IFADDR_S* entry = IP_BestIfAddr(control);
  return entry && (address == entry->subnet || address == entry->class_network);
}

bool IP_IfHasAddr(const IFNET_S* interface) { return IP_CountIfAddr(control_of(interface)) > 0; }

bool IP_IfHasAddrOf(const IFNET_S* interface, uint32_t address) {
  return IP_FindIfAddr(address, control_of(interface)) != nullptr;
}

bool IP_IfHasAddrMask(const IFNET_S* interface, uint32_t address, uint32_t mask) {
  return IP_FindIfAddrMask(address, mask, control_of(interface)) != nullptr;
}

bool IP_IfSubnetHasAddr(const IFNET_S* interface, uint32_t address) {
  return IP_IfAddrOfSubnet(address, control_of(interface)) != nullptr;
}

bool IP_IfNetMatch(const IFNET_S* interface, uint32_t address, uint32_t net) {
  return IP_IfAddrOfNet(address, control_of(interface), net) != nullptr;
}

uint32_t IP_GetIfAddrMask(const IFNET_S* interface, uint32_t address) {
  const IP_IFADDR_S* entry = IP_FindIfAddr(address, control_of(interface));
  return entry ? entry->subnet_mask : 0;
}

bool IP_IsBroadcastAddr(const IFNET_S* interface, uint32_t address) {
  return is_limited_broadcast(address) || is_directed_broadcast(interface, address);
}

bool IP_IsIfBroadcastAddr(uint32_t address, const IFNET_S* interface) {
  return is_directed_broadcast(interface, address) && (interface->if_ulFlags & kIfBroadcast) != 0;
}

bool IP_IsMulticastPkt(const MBUF_S& packet) {
  return is_multicast(ip_header_of(packet).destination);
}

bool IP_IsNetBroadcastPkt(const MBUF_S& packet) {
  const uint32_t destination = ip_header_of(packet).destination;
  const IP_IFADDR_S* entry = outgoing_entry(packet);
  return is_limited_broadcast(destination) || (entry && ends_class_network(*entry, destination));
}

bool IP_IsSubnetBroadcastPkt(const MBUF_S& packet) {
  const IP_IFADDR_S* entry = outgoing_entry(packet);
  return entry && ends_subnet(*entry, ip_header_of(packet).destination);
}

bool IP_IsInvalidHostAddr(uint32_t address) {
  return is_zero_net(address) || is_class_d_or_e(address);
}

}  // namespace yrn
