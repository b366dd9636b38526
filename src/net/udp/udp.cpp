// UDP's state, its user requests, and what ICMP tells it.

#include "net/udp/udp.h"

#include <array>
#include <cstdio>
#include <optional>
#include <tuple>

#include "host/immortal.h"
#include "log/log.h"
#include "net/ip/domain.h"
#include "net/ip/icmp.h"
#include "net/socket/async.h"
#include "net/socket/select.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

int32_t attach(SOCKET_S& socket) {
  if (socket.so_pPcb) return kEInval;
  if (const int32_t error = SO_Reserve(socket, kUdpSendSpace, kUdpReceiveSpace)) return error;
  if (const int32_t error = INPCB_Alloc(socket, udp_state().pcbs, &udp_state().table)) return error;
  socket.so_pPcb->inp_stIp.ttl = kIpDefaultTtl;
  socket.so_ulOptions |= kSoUdpChecksum;
  return 0;
}

int32_t connect(INPCB& pcb, const SockAddrIn& peer) {
  if (pcb.inp_ulFAddr != 0) return kEIsConn;
  const int32_t error = INPCB_Connect(pcb, peer);
  if (error == 0) SO_IsConnected(*pcb.inp_pstSocket);
  return error;
}

int32_t disconnect(INPCB& pcb) {
  if (pcb.inp_ulFAddr == 0) return kENotConn;
  pcb.inp_ulLAddr = 0;
  pcb.inp_pstSocket->so_ulState &= ~SS_ISCONNECTED;
  INPCB_Disconnect(pcb);
  return 0;
}

auto error_counters(const UDPSTAT_S& counted) {
  return std::tie(counted.ulRcvShort, counted.ulRcvBadSum, counted.ulRcvBadLen, counted.ulRcvNoPort,
                  counted.ulRcvNoPortBcast, counted.ulRcvFullSock, counted.ulRcvPcbCacheMiss);
}

std::optional<UDPSTAT_S> take_changed_statistics(const UDPSTAT_S& record) {
  const GlobalSection section;
  UdpState& udp = udp_state();
  if (error_counters(record) == error_counters(udp.last_logged)) return std::nullopt;
  return udp.last_logged = record;
}

}  // namespace

UdpState& udp_state() {
  static Immortal<UdpState> state;
  return *state;
}

void udp_init() { udp_statistics() = {}; }

int32_t UDP_UsrReq(SOCKET_S& socket, UserRequest request) {
  if (request.code == Pru::kControl) return 0;
  if (request.control) return kEInval;
  if (request.code == Pru::kAttach) return attach(socket);
  if (!socket.so_pPcb) return kEInval;

  INPCB& pcb = *socket.so_pPcb;
  switch (request.code) {
    case Pru::kSend:
      return UDP_Output(pcb, std::move(request.data), request.address);
    case Pru::kBind:
      return INPCB_Bind(pcb, request.address);
    case Pru::kConnect:
      return connect(pcb, *request.address);
    case Pru::kDisconnect:
      return disconnect(pcb);
    default:
      return connectionless_request(pcb, request);
  }
}

void UDP_CtlInput(int32_t command, const SockAddrIn& destination, const QuotedDatagram* quoted) {
  if (control_error(command) == 0) return;
  const QuotedDatagram about = quoted ? *quoted : QuotedDatagram{};
  INPCB_Notify(udp_state().pcbs, destination, swap16(about.destination_port),
               swap32(about.ip.source), swap16(about.source_port), command, UDP_Notify);
}

void UDP_Notify(INPCB& pcb, int32_t error) {
  SOCKET_S& socket = *pcb.inp_pstSocket;
  socket.set_error(error);
  if (socket.in_state(SS_ASYNC)) {
    AsynWakeUp(socket, ASYN_READ);
    check_watch(socket);
  } else {
    SoWakeUp(socket, Side::kReceive);
    SoWakeUp(socket, Side::kSend);
  }
}

int32_t UDP_SysCtl(std::span<const int32_t> name, const SysCtlValues& /*values*/) {
  return IP_SysCtlInt(name);
}

std::optional<UdpHeader> read_udp_header(const MBUF_S& packet, const IpHeader& ip) {
  std::array<uint8_t, kUdpHeaderLength> bytes{};
  if (MBUF_CopyDataToBuffer(packet, ip.header_length, bytes) != kMbufOk) return std::nullopt;
  ByteReader reader(bytes);
  return UdpHeader{reader.be16(), reader.be16(), reader.be16(), reader.be16()};
}

void UDP_LogStatistics() { UDP_ShowStatistics(0, &udp_statistics()); }

void UDP_ShowStatistics(uint32_t /*terminal*/, const UDPSTAT_S* record) {
  if (!VOS_Assert_X(record != nullptr)) return;
  const std::optional<UDPSTAT_S> counted = take_changed_statistics(*record);
  if (!counted) return;
  std::array<char, 1024> line{};
  std::snprintf(line.data(), line.size(),
                "Received packets Total: %u,     checksum error: %u,"
                "     shorter than header: %u, data length larger than packet: %u,"
                "     no socket on port: %u,     broadcast: %u,"
                "     not delivered, input socket full: %u,"
                "     input packets missing pcb cache: %u,     Sent packets Total: %u.\r\n",
                counted->ulRcvTotal, counted->ulRcvBadSum, counted->ulRcvShort,
                counted->ulRcvBadLen, counted->ulRcvNoPort, counted->ulRcvNoPortBcast,
                counted->ulRcvFullSock, counted->ulRcvPcbCacheMiss, counted->ulSndTotal);
  WriteLogEx(line.data());
}

}  // namespace yrn
