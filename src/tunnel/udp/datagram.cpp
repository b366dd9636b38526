#include "tunnel/udp/datagram.h"

#include "net/ip/checksum.h"
#include "net/ip/header.h"

namespace yrn {
namespace {

constexpr uint8_t kVersionAndLength = kIpVersion << 4 | kIpHeaderSize / 4;

uint16_t CMTM_CalcUdpChecksum(ByteView segment, uint32_t source, uint32_t destination) {
  const auto length = static_cast<uint16_t>(segment.size());
  return transport_checksum({source, destination, kIpProtocolUdp, length}, segment);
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
