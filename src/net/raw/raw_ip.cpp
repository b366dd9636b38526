#include "net/raw/raw_ip.h"

#include <algorithm>

#include "host/immortal.h"
#include "net/ip/header.h"
#include "net/ip/output.h"
#include "net/ip/statistics.h"
#include "net/socket/async.h"
#include "net/socket/ip_level_options.h"
#include "net/socket/pcb.h"

namespace yrn {
namespace {

constexpr uint32_t kMemInputCopy = 0x0392002A;
constexpr uint32_t kMemOutputHeader = 0x0392002B;
constexpr uint32_t kRawBufferSize = 8192;

bool wants(const INPCB& pcb, const IpHeader& ip) {
  if (pcb.inp_stIp.protocol != 0 && pcb.inp_stIp.protocol != ip.protocol) return false;
  if ((pcb.inp_ulFlags & INP_RECVANYADDR) != 0) return true;
  return (pcb.inp_ulLAddr == 0 || pcb.inp_ulLAddr == swap32(ip.destination)) &&
         (pcb.inp_ulFAddr == 0 || pcb.inp_ulFAddr == swap32(ip.source));
}

void deliver(SOCKET_S& socket, PacketPtr packet, const IpHeader& ip) {
  if (!packet) {
    ++socket.so_ulRcvDrops;
  } else if (socket.in_state(SS_RECALL)) {
    SOCK_CallbackDeliver(socket, std::move(packet));
  } else {
    deliver_datagram(socket, inet_address(swap32(ip.source), 0), std::move(packet));
  }
}

int32_t build_header(MBUF_S& packet, const INPCB& pcb, uint32_t destination) {
  if (packet.total_length > kIpMaxPacket - kIpHeaderSize) return kEMsgSize;
  const IpHeader ip{.tos = pcb.inp_stIp.tos,
                    .ttl = pcb.inp_stIp.ttl,
                    .protocol = pcb.inp_stIp.protocol,
                    .source = swap32(pcb.inp_ulLAddr),
                    .destination = swap32(destination)};
  return prepend_ip_header(packet, ip, kMemOutputHeader) ? 0 : kENoBufs;
}

// IP trusts the lengths in a header, so those of the caller's own are checked here.
int32_t accept_supplied_header(MBUF_S& packet) {
  if (packet.total_length > kIpMaxPacket) return kEMsgSize;
  if (packet.total_length < kIpHeaderSize) return kEInval;
  if (!pull_up(packet, std::min(packet.total_length, kIpMaxHeaderSize), kMemOutputHeader)) {
    return kENoBufs;
  }
  IpHeader ip = ip_header_of(packet);
  if (ip.header_length < kIpHeaderSize || ip.total_length < ip.header_length ||
      ip.total_length > packet.total_length) {
    return kEInval;
  }
  cut_to_datagram(packet, ip);
  if (ip.id == 0) ip.id = next_ip_id();
  write_ip_header(ip, packet);
  ++g_stIpStat.raw_out;
  return 0;
}

void count_icmp_type(const MBUF_S& packet) {
  const IpHeader ip = ip_header_of(packet);
  uint8_t type = 0;
  if (ip.protocol == kIpProtocolIcmp &&
      MBUF_CopyDataToBuffer(packet, ip.header_length, {&type, 1}) == kMbufOk &&
      type <= kIcmpMaxType) {
    ++g_stIcmpStat.sent[type];
  }
}

void choose_interface(MBUF_S& packet, const SOCKET_S& socket) {
  if (socket.has_option(kSoSendDataIf)) {
    IpHeader ip = ip_header_of(packet);
    ip.source = swap32(socket.so_ulSendIfSrcAddr);
    write_ip_header(ip, packet);
    packet.info.ulSndIfIndex = socket.so_ulSendIfIndex;
  } else if (socket.has_option(kSoSendByIfNextHop)) {
    packet.info.ulSndIfIndex = socket.so_ulNextHopIf;
    packet.info.ulNextHop = socket.so_ulNextHopAddr;
  }
}

bool has_raw_family(const SockAddrIn& name) {
  return name.sin_family == kAfInet || name.sin_family == kAfImpLink;
}

int32_t attach(SOCKET_S& socket, uintptr_t protocol) {
  if (socket.so_pPcb) return kEInval;
  if (!socket.in_state(SS_PRIV)) return kEAccess;
  if (const int32_t error = SO_Reserve(socket, kRawBufferSize, kRawBufferSize)) return error;
  if (const int32_t error = INPCB_Alloc(socket, raw_pcbs(), nullptr)) return error;
  socket.so_pPcb->inp_stIp = {.ttl = kIpDefaultTtl, .protocol = static_cast<uint8_t>(protocol)};
  return 0;
}

int32_t connect(INPCB& pcb, const SockAddrIn& peer) {
  if (!has_raw_family(peer)) return kEAfNoSupport;
  pcb.inp_ulFAddr = peer.sin_addr;
  SO_IsConnected(*pcb.inp_pstSocket);
  return 0;
}

int32_t send(SOCKET_S& socket, PacketPtr packet, const SockAddrIn* destination) {
  if (socket.in_state(SS_ISCONNECTED)) {
    if (destination) return kEIsConn;
    return RIP_Output(std::move(packet), socket, socket.so_pPcb->inp_ulFAddr);
  }
  if (!destination) return kENotConn;
  if (destination->sin_len != kSockAddrInLength) return kEInval;
  return RIP_Output(std::move(packet), socket, destination->sin_addr);
}

}  // namespace

INPCB& raw_pcbs() {
  static Immortal<INPCB> head;
  return *head;
}

// Every receiver but the last gets a copy.
void RIP_Input(PacketPtr packet, const IpHeader& ip) {
  SOCKET_S* receiver = nullptr;
  for_each_pcb(raw_pcbs(), [&](const INPCB& pcb) {
    if (!wants(pcb, ip)) return;
    if (receiver) {
      deliver(*receiver, MBUF_RawCopy(*packet, 0, packet->total_length, 0, kMemInputCopy), ip);
    }
    receiver = pcb.inp_pstSocket;
  });
  if (receiver) {
    deliver(*receiver, std::move(packet), ip);
  } else {
    ++g_stIpStat.no_protocol;
    --g_stIpStat.delivered;
  }
}

int32_t RIP_Output(PacketPtr packet, SOCKET_S& socket, uint32_t destination) {
  const INPCB& pcb = *socket.so_pPcb;
  const bool supplied = (pcb.inp_ulFlags & INP_HDRINCL) != 0;
  const int32_t error =
      supplied ? accept_supplied_header(*packet) : build_header(*packet, pcb, destination);
  if (error != 0) return error;
  count_icmp_type(*packet);
  choose_interface(*packet, socket);
  packet->info.ulIpPktFlags |= kIpPktDatagram;
  packet->info.sender = socket.sender;
  return IP_Output(std::move(packet), supplied ? nullptr : pcb.inp_pstOptions.get(),
                   supplied ? kIpRawOutput : 0, pcb.inp_pstMOptions.get());
}

int32_t RIP_CtlOutput(SOCKET_S& socket, SocketOption& option) {
  if (option.level() != kLevelIp) return kEPerm;
  if (option.name() != kIpHdrIncl) return IP_CtlOutput(socket, option);
  if (!socket.so_pPcb) return kEInval;

  uint32_t& flags = socket.so_pPcb->inp_ulFlags;
  if (!option.is_set()) return option.reply(flags & INP_HDRINCL);
  const auto on = option.at_least<uint32_t>();
  if (!on) return kEPerm;
  assign_bits(flags, INP_HDRINCL, *on != 0);
  return 0;
}

int32_t RIP_UsrReq(SOCKET_S& socket, UserRequest request) {
  if (request.code == Pru::kControl || request.code >= Pru::kFastTimer) return 0;
  if (request.code == Pru::kAttach) return attach(socket, request.value);
  if (!socket.so_pPcb) return kEInval;

  INPCB& pcb = *socket.so_pPcb;
  switch (request.code) {
    case Pru::kSend:
      return send(socket, std::move(request.data), request.address);
    case Pru::kBind:
      // IP finds no interface by its address, so only "any" can be bound, and that it is already.
      return has_raw_family(*request.address) && request.address->sin_addr == 0 ? 0
                                                                                : kEAddrNotAvail;
    case Pru::kConnect:
      return connect(pcb, *request.address);
    case Pru::kDisconnect:
      if (!socket.in_state(SS_ISCONNECTED)) return kENotConn;
      return connectionless_request(pcb, {.code = Pru::kAbort});
    default:
      return connectionless_request(pcb, request);
  }
}

}  // namespace yrn
