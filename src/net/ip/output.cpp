#include "net/ip/output.h"

#include "net/iface/index_table.h"
#include "net/ip/address.h"
#include "net/ip/checksum.h"
#include "net/ip/fragmentation.h"
#include "net/ip/input.h"
#include "net/ip/multicast.h"
#include "net/ip/options.h"
#include "net/ip/statistics.h"

namespace yrn {
namespace {

constexpr uint32_t kMemGather = 0x1160000;
constexpr uint32_t kMemBroadcastCopy = 0x1130000;
constexpr uint32_t kMemMulticastCopy = 0x1460000;

constexpr uint32_t kLoopLimit = 20;
constexpr size_t kChecksumAt = 10;

constinit uint16_t g_usIpId = 0;

bool has_flag(const MBUF_S& packet, uint32_t flag) {
  return (packet.info.ulIpPktFlags & flag) != 0;
}

// The header as it is to leave, held whole by the packet's first block.
std::optional<IpHeader> complete_header(MBUF_S& packet, const MBUF_S* options, uint32_t flags) {
  if (!pull_up(packet, kIpHeaderSize, kMemGather)) return std::nullopt;
  if (options && !IP_InsertOptions(packet, *options)) return std::nullopt;
  IpHeader ip = ip_header_of(packet);
  if (!pull_up(packet, ip.header_length, kMemGather)) return std::nullopt;
  // The tunnel's stream is cut by total lengths, so stray bytes would start a packet of their own.
  cut_to_datagram(packet, ip);
  if ((flags & kIpRawOutput) == 0) {
    ip.fragment &= kIpDontFragment;
    ip.id = next_ip_id();
    ++g_stIpStat.local_out;
  }
  return ip;
}

// Delivers a copy to this host, as if it had come in where the packet goes out.
bool loop_back(const MBUF_S& packet, const IpHeader& ip, uint32_t if_index, uint32_t flags,
               uint32_t module) {
  PacketPtr copy = MBUF_RawCopy(packet, 0, ip.total_length, 0, module);
  if (!copy) return false;
  write_ip_header(ip, *copy);
  copy->info.ulIpPktFlags |= flags;
  copy->info.ulSndIfIndex = if_index;
  copy->info.set_receiving_interface(if_index);
  IP_DeliverToUp(std::move(copy), ip);
  return true;
}

// A broadcast of another origin is also for this host, and goes no further if it was forwarded.
bool may_broadcast(const MBUF_S& packet, const IpHeader& ip, const IFNET_S& interface) {
  if (!has_flag(packet, kIpPktLocal)) {
    if (has_flag(packet, kIpPktSourceRouted)) return false;
    if (!loop_back(packet, ip, interface.if_ulIfIndex, kIpPktLoopedBack, kMemBroadcastCopy)) {
      ++g_stIpStat.output_dropped;
    }
    if (has_flag(packet, kIpPktForwarded)) return false;
  }
  return ip.total_length <= interface.if_ulMtu;
}

bool may_leave(MBUF_S& packet, const IpHeader& ip, const IFNET_S& interface) {
  if (IP_IsBroadcastAddr(&interface, ip.destination)) {
    packet.info.ulLinkFlags |= kLinkBroadcast;
    return may_broadcast(packet, ip, interface);
  }
  packet.info.ulLinkFlags &= ~kLinkBroadcast;
  if (has_flag(packet, kIpPktForwarded) &&
      IF_ClassToType(interface.if_ulIfIndex) == kIfTypeLoopback) {
    return false;
  }
  return ip.total_length <= interface.if_ulMtu || !ip.dont_fragment();
}

int32_t transmit(PacketPtr packet, IpHeader ip, const IFNET_S& interface) {
  IP_CTL_S& control = *interface.if_pstIpCtl;
  ++control.packets_sent;
  control.bytes_sent += ip.total_length;
  if (is_multicast(ip.destination)) ++control.multicast_sent;

  ip.checksum = 0;
  write_ip_header(ip, *packet);
  store_be16(packet->first.data + kChecksumAt, IN_Cksum(*packet, ip.header_length));
  IP_SetPktFlow(*packet, ip);
  return static_cast<int32_t>(interface.if_pfOutput(std::move(packet)));
}

int32_t transmit_fragments(MBUF_S& datagram, const IpHeader& ip, const IFNET_S& interface) {
  write_ip_header(ip, datagram);
  PacketList fragments;
  int32_t result = IP_Frag(datagram, interface.if_ulMtu, fragments);
  ++(result == 0 ? g_stIpStat.fragmented : g_stIpStat.fragmentation_failures);
  bool lacked_room = false;
  while (PacketPtr fragment = fragments.pop_front()) {
    ++g_stIpStat.fragments_sent;
    const IpHeader header = ip_header_of(*fragment);
    result = transmit(std::move(fragment), header, interface);
    lacked_room |= result == static_cast<int32_t>(kIfNoBuffers);
  }
  // One fragment lost loses the datagram.
  return lacked_room ? static_cast<int32_t>(kIfNoBuffers) : result;
}

int32_t send_to_interface(PacketPtr packet, IpHeader ip) {
  const IFNET_S* interface = IF_GetIfByIndex(packet->info.ulSndIfIndex);
  if (!interface || !interface->if_pstIpCtl) return kIpOutputDropped;
  if (++packet->info.ulIpLoops >= kLoopLimit) return kIpOutputDropped;
  if (ip.source == 0 && has_flag(*packet, kIpPktLocal)) ip.source = IP_GetSrcAddrForDst(interface);
  if (!may_leave(*packet, ip, *interface)) return kIpOutputDropped;
  if (ip.total_length > interface->if_ulMtu) return transmit_fragments(*packet, ip, *interface);
  return transmit(std::move(packet), ip, *interface);
}

// A multicast leaves only through an interface that its socket has chosen.
int32_t send_multicast(PacketPtr packet, IpHeader ip, const IP_MOPTIONS_S* options) {
  if (!options || options->if_index == kNoInterface) return 0;
  const IP_CTL_S* control = find_ip_control_block(options->if_index);
  if (!control) return kIpOutputDropped;
  ip.ttl = options->ttl;
  if (ip.source == 0) ip.source = IP_GetCtlMainAddr(control);
  packet->info.ulLinkFlags |= kLinkMulticast;
  packet->info.ulSndIfIndex = options->if_index;
  if (options->loop && IP_FindIfMultiAddr(ip.destination, control)) {
    loop_back(*packet, ip, options->if_index, 0, kMemMulticastCopy);
  }
  return send_to_interface(std::move(packet), ip);
}

}  // namespace

int32_t IP_Output(PacketPtr packet, const MBUF_S* options, uint32_t flags,
                  const IP_MOPTIONS_S* multicast) {
  const std::optional<IpHeader> ip = complete_header(*packet, options, flags);
  if (!ip) {
    ++g_stIpStat.output_dropped;
    return kIpOutputDropped;
  }
  PacketInfo& info = packet->info;
  info.ulIpPktFlags |= kIpPktLocal;
  info.ulLinkFlags &= ~kLinkMulticast;
  info.ulNextHop = 0;
  info.ulIpDst = swap32(ip->destination);
  if (is_multicast(ip->destination)) return send_multicast(std::move(packet), *ip, multicast);
  const int32_t result = send_to_interface(std::move(packet), *ip);
  return result == static_cast<int32_t>(kIfNoBuffers) ? kIpOutputNoBuffers : 0;
}

int32_t IP_IF_Output(PacketPtr packet) {
  const std::optional<IpHeader> ip = complete_header(*packet, nullptr, kIpRawOutput);
  return ip ? send_to_interface(std::move(packet), *ip) : kIpOutputDropped;
}

uint16_t next_ip_id() { return g_usIpId++; }

void set_next_ip_id(uint16_t id) { g_usIpId = id; }

}  // namespace yrn
