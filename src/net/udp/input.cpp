// UDP input: from a datagram to a port block, one socket, or every socket that listens to a
// broadcast. Runs in the SOCK task, inside the global section.

#include <algorithm>
#include <array>
#include <optional>

#include "net/iface/index_table.h"
#include "net/ip/address.h"
#include "net/ip/checksum.h"
#include "net/ip/header.h"
#include "net/ip/options.h"
#include "net/socket/async.h"
#include "net/socket/debug.h"
#include "net/socket/port_blocks.h"
#include "net/udp/debug.h"
#include "net/udp/udp.h"

namespace yrn {
namespace {

constexpr uint32_t kMemInputCopy = 0x03920026;
constexpr uint32_t kMemControlItem = 0x03920027;
constexpr uint32_t kMemPortBlockData = 0x0392002D;

struct Datagram {
  const IpHeader& ip;
  UdpHeader udp;

  uint32_t headers_length() const { return ip.header_length + kUdpHeaderLength; }
  uint32_t data_length() const { return udp.length - kUdpHeaderLength; }
  Endpoints endpoints() const {
    return {swap32(ip.source), swap16(udp.source_port), swap32(ip.destination),
            swap16(udp.destination_port)};
  }
};

// The packet line of input, with what the headers give.
void trace(std::string_view what, const Datagram& datagram) {
  if (udp_debugging()) UDP_DebugPacket(what, datagram.ip, &datagram.udp);
}

// Cuts off what follows the datagram. False when its length cannot be right.
bool trim_to_length(MBUF_S& packet, const Datagram& datagram) {
  const uint32_t payload = packet.total_length - datagram.ip.header_length;
  if (datagram.udp.length < kUdpHeaderLength || datagram.udp.length > payload) return false;
  if (datagram.udp.length < payload) MBUF_CutTail(packet, payload - datagram.udp.length);
  return true;
}

bool checksum_holds(const MBUF_S& packet, const Datagram& datagram) {
  const IpHeader& ip = datagram.ip;
  return datagram.udp.checksum == 0 ||
         transport_checksum({ip.source, ip.destination, kIpProtocolUdp, datagram.udp.length},
                            packet, ip.header_length) == 0;
}

void deliver_to_block(const PortBlock& block, PacketPtr packet, const Datagram& datagram) {
  const Endpoints ends = datagram.endpoints();
  SOCK_CBKINF_S info{.handle = block.ulId,
                     .mode = block.usMode,
                     .source = {.sin_port = ends.foreign_port, .sin_addr = ends.foreign_address},
                     .destination = {.sin_port = ends.local_port, .sin_addr = ends.local_address}};
  if (block.usMode == kDeliverCopy) {
    info.length = datagram.data_length();
    PoolBlock copy(kMemPortBlockData, std::max(info.length, 1U));
    if (!copy) return;
    MBUF_CopyDataToBuffer(*packet, datagram.headers_length(), copy.bytes().first(info.length));
    info.data = copy.release();
  } else if (block.usMode == kDeliverData || block.usMode == kDeliverWholePacket) {
    if (block.usMode == kDeliverData) {
      MBUF_CutHeadAndCompact(*packet, datagram.headers_length());
    } else {
      IP_StripOptions(*packet);
    }
    info.length = packet->total_length;
    info.data = packet.release();
  } else {
    info.status = kEBadMode;
  }
  block.pfRecv(info);
}

void deliver_to_socket(const INPCB& pcb, PacketPtr data, const Datagram& datagram) {
  SOCKET_S& socket = *pcb.inp_pstSocket;
  const Endpoints ends = datagram.endpoints();
  if (udp_debugging() &&
      passes(g_stack_debug.g_stUdpDebugFilter, socket.so_ulOwnerTask, socket_descriptor(socket))) {
    trace_socket("Input: ", socket, datagram.ip, datagram.udp);
  }
  if (socket.in_state(SS_RECALL)) {
    SOCK_CallbackDeliver(socket, std::move(data), &datagram.ip, ends.foreign_port);
    return;
  }
  PacketPtr control;
  if ((pcb.inp_ulFlags & INP_RECVDSTADDR) != 0) {
    control = UDP_SaveOpt(bytes_at(&ends.local_address, sizeof ends.local_address), kIpRecvDstAddr);
  }
  const SockAddrIn source = inet_address(ends.foreign_address, ends.foreign_port);
  if (!deliver_datagram(socket, source, std::move(data), std::move(control))) {
    ++udp_statistics().ulRcvFullSock;
  }
}

void deliver_unicast(PacketPtr data, const Datagram& datagram) {
  const INPCB* pcb = INPCB_Lookup(udp_state().table, datagram.endpoints(), Match::kWildcard, 0);
  if (pcb) {
    deliver_to_socket(*pcb, std::move(data), datagram);
    return;
  }
  trace("Input: unreachable port, ", datagram);
  UDPSTAT_S& statistics = udp_statistics();
  ++statistics.ulRcvPcbCacheMiss;
  ++statistics.ulRcvNoPort;
  if (is_link_broadcast_or_multicast(*data)) ++statistics.ulRcvNoPortBcast;
}

bool takes_broadcast(const INPCB& pcb, const Endpoints& ends) {
  if (pcb.inp_usLPort != ends.local_port) return false;
  if (pcb.inp_ulLAddr == 0) return true;
  return pcb.inp_ulFAddr == 0 ? pcb.inp_ulLAddr == ends.local_address : pcb.endpoints() == ends;
}

// A function that is handed the packet itself may write to it, so it gets bytes of its own.
PacketPtr copy_for(const SOCKET_S& socket, const MBUF_S& data) {
  if (socket.in_state(SS_RECALL) && !socket.so_stCallback.buffer) {
    return MBUF_RawCopy(data, 0, data.total_length, kMaxLinkHeader, kMemInputCopy);
  }
  return MBUF_ReferenceCopy(data, 0, data.total_length, kMemInputCopy);
}

// Every receiver but the last gets a copy.
void deliver_broadcast(PacketPtr data, const Datagram& datagram) {
  trace("Input: multi or broadcast, ", datagram);
  if (datagram.udp.source_port == 0) return;
  const Endpoints ends = datagram.endpoints();
  const INPCB* connected = pcb_hash_chain(udp_state().table, ends);
  const INPCB* unconnected = pcb_hash_chain(udp_state().table, {.local_port = ends.local_port});

  const INPCB* receiver = nullptr;
  for (const INPCB* pcb : {connected == unconnected ? nullptr : connected, unconnected}) {
    for (; pcb; pcb = pcb->inp_pstHashNext) {
      if (!takes_broadcast(*pcb, ends)) continue;
      if (PacketPtr copy = receiver ? copy_for(*receiver->inp_pstSocket, *data) : nullptr) {
        deliver_to_socket(*receiver, std::move(copy), datagram);
      }
      receiver = pcb;
      if (!pcb->inp_pstSocket->has_option(kSoReuseAddr | kSoReusePort)) break;
    }
  }
  if (!receiver) {
    ++udp_statistics().ulRcvNoPortBcast;
    return;
  }
  SOCKET_S& last = *receiver->inp_pstSocket;
  deliver_to_socket(*receiver, std::move(data), datagram);
  if (last.in_state(SS_RECALL)) announce_data(last);  // tells one that is asynchronous as well
}

void deliver(PacketPtr packet, const Datagram& datagram) {
  const uint16_t port = datagram.udp.destination_port;
  if (port > kLastOrdinaryPort && udp_debugging() && SOCK_HasPortBlocks()) {
    trace("Input: L2TP, ", datagram);
  }
  if (const PortBlock* block = port > kLastOrdinaryPort ? SOCK_FindPortBlock(port) : nullptr) {
    deliver_to_block(*block, std::move(packet), datagram);
    return;
  }
  MBUF_CutHeadAndCompact(*packet, datagram.headers_length());
  const uint32_t destination = datagram.ip.destination;
  if (is_multicast(destination) ||
      IP_IsIfBroadcastAddr(destination, IF_GetIfByIndex(packet->info.ulRcvIfIndex))) {
    deliver_broadcast(std::move(packet), datagram);
  } else {
    deliver_unicast(std::move(packet), datagram);
  }
}

}  // namespace

void UDP_Input(PacketPtr packet, const IpHeader& ip) {
  UDPSTAT_S& statistics = udp_statistics();
  ++statistics.ulRcvTotal;
  const std::optional<UdpHeader> header = read_udp_header(*packet, ip);
  if (!header) {
    // Only the IP header is known to be there.
    if (udp_debugging()) UDP_DebugPacket("Input: too short, ", ip, nullptr);
    ++statistics.ulRcvShort;
    return;
  }
  const Datagram datagram{ip, *header};
  if (!trim_to_length(*packet, datagram)) {
    trace("Input: too long, ", datagram);
    ++statistics.ulRcvBadLen;
  } else if (!checksum_holds(*packet, datagram)) {
    trace("Input: checksum error, ", datagram);
    ++statistics.ulRcvBadSum;
  } else {
    deliver(std::move(packet), datagram);
  }
}

PacketPtr UDP_SaveOpt(ByteView data, uint16_t type) {
  const size_t length = sizeof(SockControlHeader) + data.size();
  PacketPtr item = MBUF_Create(0, length, MbufType::kControl, kMemControlItem);
  if (!item) return nullptr;
  const SockControlHeader header{static_cast<uint16_t>(length), kLevelIp, type};
  ByteWriter writer(item->first.bytes());
  writer.bytes(bytes_at(&header, sizeof header));
  writer.bytes(data);
  return item;
}

}  // namespace yrn
