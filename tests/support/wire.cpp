#include "support/wire.h"

#include <algorithm>

namespace yrn::test {

void put(Bytes& bytes, View more) {
  const size_t size = bytes.size();
  bytes.resize(size + more.size());
  std::ranges::copy(more, bytes.data() + size);
}

uint16_t checksum(View bytes) {
  uint64_t sum = 0;
  for (size_t i = 0; i < bytes.size(); ++i) sum += i % 2 == 0 ? bytes[i] << 8 : bytes[i];
  while (sum > 0xFFFF) sum = (sum >> 16) + (sum & 0xFFFF);
  return static_cast<uint16_t>(~sum);
}

Bytes udp_packet(const UdpEnds& ends, View payload, uint16_t id, uint8_t type_of_service) {
  const auto length = static_cast<uint32_t>(8 + payload.size());
  Bytes addresses;
  put_be(addresses, 4, ends.source);
  put_be(addresses, 4, ends.destination);

  Bytes datagram;
  put_be(datagram, 2, ends.source_port);
  put_be(datagram, 2, ends.destination_port);
  put_be(datagram, 2, length);
  put_be(datagram, 2, 0);
  put(datagram, payload);

  Bytes summed = addresses;
  put_be(summed, 2, Ipv4View::kUdp);
  put_be(summed, 2, length);
  put(summed, datagram);
  set_be(datagram, 6, 2, checksum(summed));

  Bytes packet{0x45, type_of_service, 0, 0, 0, 0, 0, 0, 255, Ipv4View::kUdp, 0, 0};
  set_be(packet, 2, 2, Ipv4View::kHeaderSize + length);
  set_be(packet, 4, 2, id);
  put(packet, addresses);
  set_be(packet, 10, 2, checksum(packet));
  put(packet, datagram);
  return packet;
}

}  // namespace yrn::test
