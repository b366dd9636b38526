// UDP: the protocol of datagram sockets. Everything runs inside the global section, input in the
// SOCK task and output in the task that sends.

#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "net/socket/pcb.h"
#include "net/socket/protocol.h"
#include "packet/mbuf.h"

namespace yrn {

inline constexpr uint32_t kUdpHeaderLength = 8;
inline constexpr uint32_t kUdpSendSpace = 9216;
inline constexpr uint32_t kUdpReceiveSpace = 41600;

// In host order.
struct UdpHeader {
  uint16_t source_port;
  uint16_t destination_port;
  uint16_t length;
  uint16_t checksum;
};

// The UDP header behind the IP header, if the packet holds all of it.
std::optional<UdpHeader> read_udp_header(const MBUF_S& packet, const IpHeader& ip);

struct UDPSTAT_S {
  uint32_t ulRcvTotal;
  uint32_t ulRcvShort;  // shorter than a header
  uint32_t ulRcvBadSum;
  uint32_t ulRcvBadLen;  // the length field exceeds the packet or is less than a header
  uint32_t ulRcvNoPort;
  uint32_t ulRcvNoPortBcast;
  uint32_t ulRcvFullSock;
  uint32_t ulRcvPcbCacheMiss;
  uint32_t ulSndTotal;
};

struct UdpState {
  INPCB pcbs;
  INPCB_TABLE_S table;
  UDPSTAT_S statistics{};
  UDPSTAT_S last_logged{};
};

UdpState& udp_state();
inline UDPSTAT_S& udp_statistics() { return udp_state().statistics; }

// Logs the record's counters if one of its error counters differs from those last logged; the
// terminal is not used. It takes the global section itself.
void UDP_ShowStatistics(uint32_t terminal, const UDPSTAT_S* record);
// The same for the stack's own counters.
void UDP_LogStatistics();

// Sets all counters to 0.
void udp_init();

// Checks a datagram, which still starts with its IP header, and delivers it.
void UDP_Input(PacketPtr packet, const IpHeader& ip);

// Sends the data to `destination`, or to the peer of a connected PCB when that is null.
int32_t UDP_Output(INPCB& pcb, PacketPtr packet, const SockAddrIn* destination);

int32_t UDP_UsrReq(SOCKET_S& socket, UserRequest request);

// Turns an ICMP report into a pending error of the sockets that it concerns.
void UDP_CtlInput(int32_t command, const SockAddrIn& destination, const QuotedDatagram* quoted);
void UDP_Notify(INPCB& pcb, int32_t error);

// One control item for a receiver; null when memory is short.
PacketPtr UDP_SaveOpt(ByteView data, uint16_t type);

int32_t UDP_SysCtl(std::span<const int32_t> name, const SysCtlValues& values);

}  // namespace yrn
