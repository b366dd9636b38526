// UDP output: puts the headers in front of a socket's data and passes the datagram to IP. Runs in
// the task that sends, inside the global section.

#include "net/ip/output.h"
#include "net/iface/index_table.h"
#include "net/ip/address.h"
#include "net/ip/checksum.h"
#include "net/ip/header.h"
#include "net/socket/debug.h"
#include "net/udp/debug.h"
#include "net/udp/udp.h"

namespace yrn {
namespace {

constexpr uint32_t kMemOutputHeaders = 0x03920028;
constexpr uint32_t kLargestData = kIpMaxPacket - kIpHeaderSize - kUdpHeaderLength;
constexpr size_t kChecksumOffset = 6;

// On the wire 0 means that there is no checksum.
constexpr uint16_t kChecksumOfZero = 0xFFFF;

int32_t check_destination(const INPCB& pcb, const SockAddrIn* destination) {
  if (!destination) return pcb.inp_ulFAddr != 0 ? 0 : kENotConn;
  if (pcb.inp_ulFAddr != 0) return kEIsConn;
  if (destination->sin_len != kSockAddrInLength) return kEInval;
  if (destination->sin_family != kAfInet) return kEAfNoSupport;
  return destination->sin_port != 0 ? 0 : kEAddrNotAvail;
}

// In host order. 0 leaves the choice to IP, and the datagram without a checksum.
uint32_t source_address(const INPCB& pcb) {
  const SOCKET_S& socket = *pcb.inp_pstSocket;
  if (socket.has_option(kSoSetSrcAddr)) return swap32(socket.so_ulSrcAddr);
  if (socket.has_option(kSoSendDataIf)) return swap32(socket.so_ulSendIfSrcAddr);
  if (pcb.inp_ulLAddr != 0 || !socket.has_option(kSoUdpChecksum)) return swap32(pcb.inp_ulLAddr);
  return IP_GetIfMainAddr(IF_GetIfByIndex(kStackIfIndex));
}

bool prepend_headers(MBUF_S& packet, const INPCB& pcb, const SockAddrIn& destination) {
  const IpHeader ip{.tos = pcb.inp_stIp.tos,
                    .ttl = pcb.inp_stIp.ttl,
                    .protocol = kIpProtocolUdp,
                    .source = source_address(pcb),
                    .destination = swap32(destination.sin_addr)};
  const MutableBytes header = prepend_header(packet, kUdpHeaderLength, kMemOutputHeaders);
  if (header.empty()) return false;
  const auto length = static_cast<uint16_t>(packet.total_length);
  ByteWriter writer(header);
  writer.be16(swap16(pcb.inp_usLPort));
  writer.be16(swap16(destination.sin_port));
  writer.be16(length);
  writer.be16(0);

  if (pcb.inp_pstSocket->has_option(kSoUdpChecksum) && ip.source != 0) {
    const uint16_t sum =
        transport_checksum({ip.source, ip.destination, kIpProtocolUdp, length}, packet, 0);
    store_be16(&header[kChecksumOffset], sum == 0 ? kChecksumOfZero : sum);
  }
  return prepend_ip_header(packet, ip, kMemOutputHeaders);
}

void trace_output(const SOCKET_S& socket, const MBUF_S& packet) {
  const IpHeader ip = ip_header_of(packet);
  if (const std::optional<UdpHeader> udp = read_udp_header(packet, ip)) {
    trace_socket("Output: ", socket, ip, *udp);
  }
}

}  // namespace

int32_t UDP_Output(INPCB& pcb, PacketPtr packet, const SockAddrIn* destination) {
  if (const int32_t error = check_destination(pcb, destination)) return error;
  if (packet->total_length > kLargestData) return kEMsgSize;
  if (pcb.inp_usLPort == 0) {
    if (const int32_t error = INPCB_Bind(pcb, nullptr)) return error;
  }
  const SockAddrIn to = destination ? *destination : inet_address(pcb.inp_ulFAddr, pcb.inp_usFPort);
  if (!prepend_headers(*packet, pcb, to)) return kENoBufs;

  const SOCKET_S& socket = *pcb.inp_pstSocket;
  if (socket.has_option(kSoSendDataIf)) packet->info.ulSndIfIndex = socket.so_ulSendIfIndex;
  packet->info.ulIpPktFlags |= kIpPktDatagram;
  packet->info.sender = socket.sender;
  ++udp_statistics().ulSndTotal;
  if (udp_debugging() &&
      passes(g_stack_debug.g_stUdpDebugFilter, socket.so_ulOwnerTask, socket_descriptor(socket))) {
    trace_output(socket, *packet);
  }
  return IP_Output(std::move(packet), pcb.inp_pstOptions.get(), 0, pcb.inp_pstMOptions.get());
}

}  // namespace yrn
