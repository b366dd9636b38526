#include "net/ip/header.h"

namespace yrn {

std::optional<IpHeader> parse_ip_header(ByteView bytes) {
  if (bytes.size() < kIpHeaderSize) return std::nullopt;
  ByteReader reader(bytes.first<kIpHeaderSize>());
  IpHeader header;
  const uint8_t version_and_words = reader.u8();
  header.version = version_and_words >> 4;
  header.header_length = (version_and_words & 0xF) * 4;
  header.tos = reader.u8();
  header.total_length = reader.be16();
  header.id = reader.be16();
  header.fragment = reader.be16();
  header.ttl = reader.u8();
  header.protocol = reader.u8();
  header.checksum = reader.be16();
  header.source = reader.be32();
  header.destination = reader.be32();
  return header;
}

IpFlow flow_of(const IpHeader& ip, ByteView packet, uint32_t sender) {
  if (sender != 0) return {.protocol = ip.protocol, .sender = sender};
  IpFlow flow{.destination = ip.destination, .protocol = ip.protocol};
  const bool has_ports = ip.protocol == kIpProtocolTcp || ip.protocol == kIpProtocolUdp;
  if (!has_ports || ip.fragment_offset() != 0 || packet.size() < ip.header_length) return flow;
  // Both transports open with the two ports; a packet too short for them shows none.
  ByteReader ports(packet.subspan(ip.header_length));
  const uint16_t source = ports.be16();
  const uint16_t destination = ports.be16();
  if (ports.ok()) {
    flow.source_port = source;
    flow.destination_port = destination;
  }
  return flow;
}

IpHeader ip_header_of(const MBUF_S& packet) {
  return parse_ip_header(packet.first.bytes()).value_or(IpHeader{});
}

void write_ip_header(const IpHeader& header, MBUF_S& packet) {
  ByteWriter writer(packet.first.bytes().first<kIpHeaderSize>());
  writer.u8(header.version << 4 | header.header_length / 4);
  writer.u8(header.tos);
  writer.be16(header.total_length);
  writer.be16(header.id);
  writer.be16(header.fragment);
  writer.u8(header.ttl);
  writer.u8(header.protocol);
  writer.be16(header.checksum);
  writer.be32(header.source);
  writer.be32(header.destination);
}

bool prepend_ip_header(MBUF_S& packet, IpHeader header, uint32_t module, ByteView options) {
  header.header_length = kIpHeaderSize + options.size();
  const MutableBytes room = prepend_header(packet, header.header_length, module);
  if (room.empty()) return false;
  header.total_length = packet.total_length;
  write_ip_header(header, packet);
  std::ranges::copy(options, room.begin() + kIpHeaderSize);
  return true;
}

MutableBytes prepend_header(MBUF_S& packet, size_t length, uint32_t module) {
  MBUF_BLOCK_S& block = packet.first;
  if (block.head_room() >= length && !block.is_shared()) {
    block.data -= length;
    block.length += length;
    packet.total_length += length;
  } else if (MBUF_PrependMemorySpace(packet, length, module) != kMbufOk) {
    return {};
  }
  return block.bytes().first(length);
}

}  // namespace yrn
