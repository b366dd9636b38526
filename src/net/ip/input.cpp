#include "net/ip/input.h"

#include <strings.h>

#include <array>

#include "net/iface/index_table.h"
#include "net/ip/address.h"
#include "net/ip/checksum.h"
#include "net/ip/domain.h"
#include "net/ip/options.h"
#include "net/ip/output.h"
#include "net/ip/random.h"
#include "net/ip/reassembly.h"
#include "net/ip/source_route.h"
#include "net/ip/statistics.h"

namespace yrn {
namespace {

constexpr uint32_t kMemValidation = 0x1110000;
constexpr uint32_t kNetworkLayer = 2;
constexpr size_t kTotalLengthAt = 2;

bool gather_header(MBUF_S& packet, size_t length) {
  if (pull_up(packet, length, kMemValidation)) return true;
  ++g_stIpStat.not_contiguous;
  return false;
}

bool lies_beyond_largest_datagram(const IpHeader& ip) {
  return (ip.more_fragments() && (ip.fragment & kIpOffsetMask) == kIpOffsetMask) ||
         ip.fragment_offset() + ip.total_length > kIpMaxPacket;
}

bool is_acceptable_destination(uint32_t destination, const MBUF_S& packet) {
  if (is_loopback_net(destination)) {
    const IFNET_S* interface = IF_GetIfByIndex(packet.info.ulRcvIfIndex);
    return interface && strcasecmp(interface->if_szIfName.data(), "InLoopBack0") == 0;
  }
  if (is_class_d_or_e(destination)) return is_multicast(destination) || destination == kIpBroadcast;
  return !is_zero_net(destination);
}

// Marks the packet as unicast or broadcast, and delivers it.
void IP_Forward(PacketPtr packet, const IpHeader& ip, const IFNET_S& interface) {
  PacketInfo& info = packet->info;
  if (IP_IsBroadcastAddr(&interface, ip.destination)) {
    if ((info.ulIpPktFlags & kIpPktSourceRouted) != 0) return;
    info.ulIpPktFlags |= kIpPktBroadcast;
    info.ulLinkFlags |= kLinkBroadcast;
  } else {
    info.ulIpPktFlags |= kIpPktForThisHost;
  }
  IP_DeliverToUp(std::move(packet), ip);
}

void IP_ProcessByBoard(PacketPtr packet, const IpHeader& ip, const IFNET_S& interface) {
  IP_CTL_S& control = *interface.if_pstIpCtl;
  forget_source_route();
  const OptionVerdict verdict =
      ip.options_length() == 0 ? OptionVerdict::kGoOn : IP_DoOptions(*packet, ip, control);
  if (verdict == OptionVerdict::kBad) {
    ++g_stIpStat.bad_options;
  } else if (verdict == OptionVerdict::kDeliverAtOnce) {
    IP_DeliverToUp(std::move(packet), ip);
  } else if (is_multicast(ip.destination)) {
    ++control.multicast_received;
    if (IP_FindIfMultiAddr(ip.destination, &control)) IP_DeliverToUp(std::move(packet), ip);
  } else {
    IP_Forward(std::move(packet), ip, interface);
  }
}

}  // namespace

void IP_Init() {
  forget_source_route();
  IP_Drain();
  set_next_ip_id(IP_GetRandom());
  g_stIpStat = {};
}

void IP_Input(PacketPtr packet) {
  const IFNET_S* interface = IF_GetIfByIndex(packet->info.ulRcvIfIndex);
  if (!IP_IfHasAddr(interface)) return;
  ++g_stIpStat.received;
  const std::optional<IpHeader> ip = IP_GetValidIpPkt(*packet);
  if (!ip) return;

  packet->info.ulIpPktFlags &= ~kIpPktForThisHost;
  IP_SetPktFlow(*packet, *ip);
  ++interface->if_pstIpCtl->packets_received;
  interface->if_pstIpCtl->bytes_received += ip->total_length;
  IP_ProcessByBoard(std::move(packet), *ip, *interface);
}

std::optional<IpHeader> IP_GetValidIpPkt(MBUF_S& packet) {
  IPSTAT_S& count = g_stIpStat;
  if (!gather_header(packet, kIpHeaderSize)) return refuse(count.too_small);
  const IpHeader ip = ip_header_of(packet);
  if (ip.version != kIpVersion) return refuse(count.bad_version);
  if (ip.header_length < kIpHeaderSize) return refuse(count.bad_header);
  if (!gather_header(packet, ip.header_length)) return refuse(count.bad_header);
  if (IN_Cksum(packet, ip.header_length) != 0) return refuse(count.bad_checksum);
  if (ip.total_length < ip.header_length) return refuse(count.bad_length);
  if (lies_beyond_largest_datagram(ip)) return refuse(count.bad_header);
  if (!is_acceptable_destination(ip.destination, packet)) return refuse(count.bad_destination);
  if (packet.total_length < ip.total_length) return refuse(count.truncated);
  cut_to_datagram(packet, ip);
  return ip;
}

void IP_SetPktFlow(MBUF_S& packet, const IpHeader& ip) {
  packet.info.ulPktLayer = kNetworkLayer;
  PacketFlow& flow = packet.info.stPktFlow;
  flow.tos = ip.tos;
  flow.is_fragment = ip.more_fragments() || ip.fragment_offset() != 0;
  flow.protocol = ip.protocol;
  flow.source = swap32(ip.source);
  flow.destination = swap32(ip.destination);

  const bool has_ports = ip.protocol == kIpProtocolTcp || ip.protocol == kIpProtocolUdp;
  if (!has_ports && ip.protocol != kIpProtocolIcmp) return;
  std::array<uint8_t, 4> start{};  // stays zero when the payload is shorter
  MBUF_CopyDataToBuffer(packet, ip.header_length, start);
  flow.source_port = has_ports ? load<uint16_t>(&start[0]) : swap16(start[0]);
  flow.destination_port = has_ports ? load<uint16_t>(&start[2]) : swap16(start[1]);
}

void IP_DeliverToUp(PacketPtr packet, IpHeader ip) {
  if ((ip.fragment & ~kIpDontFragment) != 0) {
    packet = IP_Reass(std::move(packet), ip);
    if (!packet) return;
    ++g_stIpStat.reassembled;
  }
  IP_DeliverNoReass(std::move(packet), ip);
}

void IP_DeliverNoReass(PacketPtr packet, const IpHeader& ip) {
  if ((packet->info.ulIpPktFlags & kIpPktSourceRouted) == 0) forget_source_route();
  store_be16(packet->first.data + kTotalLengthAt, ip.payload_length());
  ++g_stIpStat.delivered;
  protocol_for(ip.protocol).pr_pfInput(std::move(packet), ip);
}

}  // namespace yrn
