#include "tunnel/udp/datagram.h"

#include <array>

#include "net/ip/checksum.h"
#include "net/ip/header.h"

namespace yrn {
namespace {

constexpr uint8_t kVersionAndLength = kIpVersion << 4 | kIpHeaderSize / 4;

uint16_t CMTM_CalcUdpChecksum(ByteView segment, uint32_t source, uint32_t destination) {
  std::array<uint8_t, 14> pseudo_header_and_sum{};
  ByteWriter out(pseudo_header_and_sum);
  out.be32(source);
  out.be32(destination);
  out.be16(kIpProtocolUdp);
  out.be16(static_cast<uint16_t>(segment.size()));
  out.be16(IN_SumBuffer(segment));
  return IN_CksumBuffer(pseudo_header_and_sum);
}

}  // namespace

DatagramHeader read_datagram_header(ByteReader& in) {
  DatagramHeader header;
  in.u8();  // version and header length
  header.type_of_service = in.u8();
  in.be16();  // total length
  header.id = in.be16();
  in.skip(6);  // fragment word, time to live, protocol and checksum
  header.source = in.be32();
  header.destination = in.be32();
  header.source_port = in.be16();
  header.destination_port = in.be16();
  in.be32();  // UDP length and checksum
  return header;
}

void write_datagram_header(const DatagramHeader& header, MutableBytes packet) {
  const MutableBytes segment = packet.subspan(kIpHeaderSize);
  ByteWriter out(packet);
  const auto blank_checksum = [&out] {
    out.be16(0);
    return out.written().last(2).data();
  };

  out.u8(kVersionAndLength);
  out.u8(header.type_of_service);
  out.be16(static_cast<uint16_t>(packet.size()));
  out.be16(header.id);
  out.be16(0);  // not a fragment
  out.u8(kIpDefaultTtl);
  out.u8(kIpProtocolUdp);
  uint8_t* ip_checksum = blank_checksum();
  out.be32(header.source);
  out.be32(header.destination);
  store_be16(ip_checksum, IN_CksumBuffer(out.written()));

  out.be16(header.source_port);
  out.be16(header.destination_port);
  out.be16(static_cast<uint16_t>(segment.size()));
  uint8_t* udp_checksum = blank_checksum();
  store_be16(udp_checksum, CMTM_CalcUdpChecksum(segment, header.source, header.destination));
}

}  // namespace yrn
