#include "net/ip/icmp_reply.h"

#include <array>

#include "net/ip/address.h"
#include "net/ip/checksum.h"
#include "net/ip/icmp.h"
#include "net/ip/option_reader.h"
#include "net/ip/options.h"
#include "net/ip/output.h"
#include "net/ip/source_route.h"
#include "net/ip/statistics.h"
#include "packet/queues.h"

namespace yrn {
namespace {

constexpr uint32_t kMemRoute = 0x1380000;
constexpr uint32_t kMemReply = 0x1240000;

// Route tracers probe the ports above this one.
constexpr uint16_t kLastPortBelowProbes = 30000;

void count_sent(const MBUF_S& packet, int32_t change) {
  const uint16_t type = packet.info.stPktFlow.source_port;
  const uint16_t code = packet.info.stPktFlow.destination_port;
  if (type > kIcmpMaxType) return;
  g_stIcmpStat.sent[type] += change;
  if (static_cast<IcmpType>(type) == IcmpType::kTimeExceeded && code == kIcmpInTransit) {
    g_stIcmpStat.sent[kIcmpTransitSlot] += change;
  }
}

void count_failure(const MBUF_S& packet) {
  ++g_stIcmpStat.reply_failures;
  count_sent(packet, -1);
}

bool refuses_route_probe(const MBUF_S& packet, const IpHeader& ip) {
  ByteReader reader(packet.first.bytes().subspan(ip.header_length));
  if (static_cast<IcmpType>(reader.u8()) != IcmpType::kUnreachable) return false;
  if (reader.u8() != kIcmpPortUnreachable) return false;
  reader.skip(kIcmpHeaderSize - kIcmpChecksumOffset);
  const std::optional<IpHeader> quoted = parse_ip_header(reader.rest());
  if (!quoted) return false;
  reader.skip(quoted->header_length + sizeof(uint16_t));
  return reader.be16() > kLastPortBelowProbes;
}

// A unicast is answered from the address it went to, all else from the interface's own.
std::optional<uint32_t> reply_source(const MBUF_S& packet, const IpHeader& request) {
  const PacketInfo& info = packet.info;
  if ((info.ulIpPktFlags & kIpPktForThisHost) != 0 && !refuses_route_probe(packet, request)) {
    return request.destination;
  }
  const uint32_t arrival = kIpPktForThisHost | kIpPktBroadcast | kIpPktLoopedBack;
  const bool looped_back = (info.ulIpPktFlags & arrival) == kIpPktLoopedBack;
  const IP_IFADDR_S* entry =
      IP_BestIfAddr(find_ip_control_block(looped_back ? info.ulSndIfIndex : info.ulRcvIfIndex));
  if (!entry) return std::nullopt;
  return entry->address;
}

// The route back, if there is one, and then the options that collect something on their way.
PacketPtr reply_options(PacketPtr route, ByteView request_options) {
  std::array<uint8_t, kIpFirstHopSize + kIpMaxOptionsSize> room{};
  ByteWriter writer(room);
  if (route) {
    MBUF_CopyDataToBuffer(*route, 0, writer.reserve(route->total_length));
  } else {
    writer.zeros(kIpFirstHopSize);
  }
  OptionReader reader(request_options);
  while (const auto option = reader.next()) {
    const uint8_t type = option->front();
    if (type == kIpOptRecordRoute || type == kIpOptTimestamp || type == kIpOptSecurity) {
      writer.bytes(*option);
    }
  }
  writer.zeros(option_padding(writer.size()));
  if (!writer.ok()) return nullptr;
  return MBUF_CreateByCopyBuffer(0, writer.written(), MbufType::kData, kMemReply);
}

// Takes the request's options out of the header and makes the reply's. Null on failure.
PacketPtr take_options(MBUF_S& packet, IpHeader& ip) {
  PacketPtr route;
  if (const uint32_t offset = std::exchange(packet.info.ulIcmpOptOff, 0); offset != 0) {
    route = MBUF_Fragment(packet, offset, kMemRoute);
    if (!route) return nullptr;
  }
  PacketPtr options = reply_options(std::move(route), ip_options_of(packet, ip));
  IP_StripOptions(packet);
  ip.total_length -= ip.options_length();
  ip.header_length = kIpHeaderSize;
  return options;
}

}  // namespace

void note_outgoing_icmp(MBUF_S& packet, uint8_t type, uint8_t code) {
  packet.info.stPktFlow.source_port = type;
  packet.info.stPktFlow.destination_port = code;
  count_sent(packet, 1);
}

void ICMP_QueueReflect(PacketPtr packet) {
  // The saved route will be another packet's by the time the reply leaves, so it travels along.
  PacketPtr route = ip_header_of(*packet).options_length() > 0 ? IP_SrcRoute() : nullptr;
  if (route) {
    packet->info.ulIcmpOptOff = packet->total_length;
    if (MBUF_Concatenate(*packet, std::move(route), kMemRoute) != kMbufOk) {
      return count_failure(*packet);
    }
  }
  enqueue(PacketQueue::kIcmpReflect, std::move(packet));
}

void ICMP_Reflect(PacketPtr packet) {
  IpHeader ip = ip_header_of(*packet);
  const std::optional<uint32_t> source = reply_source(*packet, ip);
  if (!source) return count_failure(*packet);
  PacketPtr options;
  if (ip.options_length() > 0) {
    options = take_options(*packet, ip);
    if (!options) return count_failure(*packet);
  }
  ip.destination = std::exchange(ip.source, *source);
  ip.ttl = kIpDefaultTtl;
  write_ip_header(ip, *packet);

  PacketInfo& info = packet->info;
  info.set_receiving_interface(0);
  info.ulLinkFlags &= ~(kLinkBroadcast | kLinkMulticast);
  info.ulIpPktFlags = 0;
  ICMP_Send(std::move(packet), options.get());
}

void ICMP_Send(PacketPtr packet, const MBUF_S* options) {
  const IpHeader ip = ip_header_of(*packet);
  if (!pull_up(*packet, ip.header_length + kIcmpHeaderSize, kMemReply)) {
    return count_failure(*packet);
  }
  uint8_t* checksum = packet->first.data + ip.header_length + kIcmpChecksumOffset;
  store_be16(checksum, 0);
  store_be16(checksum, IN_Cksum(*packet, ip.payload_length(), ip.header_length));
  IP_Output(std::move(packet), options);
}

}  // namespace yrn
