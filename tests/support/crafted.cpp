/*
 * Builds packets by appending fields in network order with the checksum left at zero, then sealing
 * them in place. tcp_packet wraps its segment with ip_packet and seals the TCP checksum last,
 * since that also covers the IP addresses. A test can spoil a finished packet and seal it again,
 * or take a segment apart with tcp_fields_of, change a field and rebuild it.
 */
#include "support/crafted.h"

namespace yrn::test {
namespace {

constexpr size_t kIpHeader = Ipv4View::kHeaderSize;
constexpr size_t kTcpHeader = 20;

}  // namespace

Bytes ip_packet(const IpFields& fields, View payload) {
  const size_t header_size = kIpHeader + fields.options.size();
  // The header length counts 32-bit words, so options must come in multiples of four bytes: none
  // gives 0x45, eight bytes give 0x47.
  Bytes packet{static_cast<uint8_t>(0x40 | header_size / 4), 0};
  put_be(packet, 2, header_size + payload.size());
  put_be(packet, 2, fields.id);
  put_be(packet, 2, fields.fragment);
  put(packet, Bytes{64, fields.protocol, 0, 0});
  put_be(packet, 4, fields.source);
  put_be(packet, 4, fields.destination);
  put(packet, fields.options);
  put(packet, payload);
  seal_ip_header(packet);
  return packet;
}

void seal_ip_header(Bytes& packet) {
  // A test may have forged the length nibble, so the sum is kept within the packet.
  const size_t header_size = std::min<size_t>((packet[0] & 0xF) * 4, packet.size());
  // The field is part of what is summed and must be zero meanwhile.
  set_be(packet, 10, 2, 0);
  set_be(packet, 10, 2, checksum(View(packet).first(header_size)));
}

Bytes icmp_message(uint8_t type, uint8_t code, View rest) {
  Bytes message{type, code, 0, 0};
  put(message, rest);
  set_be(message, 2, 2, checksum(message));
  return message;
}

Bytes tcp_packet(uint32_t source, uint32_t destination, const TcpFields& fields) {
  Bytes segment;
  put_be(segment, 2, fields.source_port);
  put_be(segment, 2, fields.destination_port);
  put_be(segment, 4, fields.seq);
  put_be(segment, 4, fields.ack);
  // The upper four bits hold the header length in words: with 4 bytes of options, 24 / 4 = 6 gives
  // 0x60.
  put_be(segment, 1, (kTcpHeader + fields.options.size()) / 4 << 4);
  put_be(segment, 1, fields.flags);
  put_be(segment, 2, fields.window);
  put_be(segment, 2, 0);
  put_be(segment, 2, fields.urgent);
  put(segment, fields.options);
  put(segment, fields.data);
  Bytes packet = ip_packet({source, destination, Ipv4View::kTcp}, segment);
  seal_tcp_segment(packet);
  return packet;
}

void seal_tcp_segment(Bytes& packet) {
  set_be(packet, kIpHeader + 16, 2, 0);
  Bytes summed;
  // Stands in for the pseudo-header. Its parts are in another order than the standard's, which
  // does not change a sum of 16-bit words.
  put_be(summed, 2, Ipv4View::kTcp);
  put_be(summed, 2, packet.size() - kIpHeader);
  put(summed, View(packet).subspan(12));  // both addresses, then the segment
  set_be(packet, kIpHeader + 16, 2, checksum(summed));
}

TcpFields tcp_fields_of(View packet) {
  const View segment = packet.subspan(kIpHeader);
  // Data begins after the options: 0x60 in this byte gives 6 * 4 = 24, so the options are bytes 20
  // to 23.
  const auto data = segment.begin() + (segment[12] >> 4) * 4;
  const auto half = [&](size_t at) { return static_cast<uint16_t>(get_be(segment, at, 2)); };
  return {.flags = segment[13],
          .seq = get_be(segment, 4, 4),
          .ack = get_be(segment, 8, 4),
          .window = half(14),
          .data = Bytes(data, segment.end()),
          .options = Bytes(segment.begin() + kTcpHeader, data),
          .urgent = half(18),
          .source_port = half(0),
          .destination_port = half(2)};
}

}  // namespace yrn::test
