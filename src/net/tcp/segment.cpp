#include "net/tcp/segment.h"

#include <algorithm>

#include "base/format.h"
#include "net/ip/checksum.h"
#include "net/ip/output.h"
#include "net/ip/statistics.h"
#include "net/tcp/connection.h"
#include "net/tcp/debug.h"
#include "net/tcp/signature.h"

namespace yrn {
namespace {

constexpr uint32_t kMemSegment = 0x03920022;
constexpr uint32_t kInfoTcpEvent = 0x03923003;

constexpr uint32_t kHeadRoom = kIpMaxHeaderSize + kTcpHeaderSize + kTcpMaxOptionsSize;
static_assert(kHeadRoom + kTcpMss <= kMbufBlockSize);

// Puts both headers in front of the data. `ip` comes with the TTL and the type of service.
bool add_headers(MBUF_S& packet, const Endpoints& ends, IpHeader ip, TcpHeader header,
                 TcpOptions options, const Md5Key* key) {
  ip.protocol = kIpProtocolTcp;
  ip.source = swap32(ends.local_address);
  ip.destination = swap32(ends.foreign_address);
  header.source_port = swap16(ends.local_port);
  header.destination_port = swap16(ends.foreign_port);
  options.is_signed = key != nullptr;
  header.header_length = kTcpHeaderSize + options.size();
  const PseudoHeader pseudo{ip.source, ip.destination, kIpProtocolTcp,
                            static_cast<uint16_t>(header.header_length + packet.total_length)};
  if (key) options.signature = TCP_Md5Digest(*key, pseudo, header, packet);
  if (tcp_debugging(kTcpDebugPackets)) {
    trace_output({ip.source, ip.destination, header, packet.total_length});
  }

  const MutableBytes room = prepend_header(packet, header.header_length, kMemSegment);
  if (room.empty()) return false;
  ByteWriter writer(room);
  write_tcp_header(header, writer);
  write_tcp_options(options, writer);
  store_be16(&room[kTcpChecksumOffset], transport_checksum(pseudo, packet, 0));
  if (header.has(kRst)) ++g_stTcpStat.ulSndRst;
  return prepend_ip_header(packet, ip, kMemSegment);
}

void trace_reset(const Endpoints& ends) {
  SOCK_DebugReport(kInfoTcpEvent, format_text("\r\n%u: Sending RST to %s:%u\r\n", trace_seconds(),
                                              SOCK_AddrToText(swap32(ends.foreign_address)).c_str(),
                                              swap16(ends.foreign_port)));
}

}  // namespace

std::optional<Segment> parse_segment(PacketPtr packet, const IpHeader& ip) {
  const uint32_t start = ip.header_length;
  const auto size = static_cast<uint16_t>(ip.payload_length());
  if (!pull_up(*packet, start + kTcpHeaderSize, kMemSegment)) return refuse(g_stTcpStat.ulRcvShort);
  if (transport_checksum({ip.source, ip.destination, kIpProtocolTcp, size}, *packet, start) != 0) {
    return refuse(g_stTcpStat.ulRcvBadSum);
  }
  Segment segment{parse_tcp_header(packet->first.bytes().subspan(start).first<kTcpHeaderSize>())};
  const uint32_t header_length = segment.header_length;
  if (header_length < kTcpHeaderSize || header_length > size) {
    return refuse(g_stTcpStat.ulRcvBadOff);
  }
  if (header_length > kTcpHeaderSize) {
    if (!pull_up(*packet, start + header_length, kMemSegment)) {
      return refuse(g_stTcpStat.ulRcvShort);
    }
    const ByteView header = packet->first.bytes().subspan(start, header_length);
    segment.options = parse_tcp_options(header.subspan(kTcpHeaderSize));
  }
  MBUF_CutHeadAndCompact(*packet, start + header_length);

  segment.ends = {swap32(ip.source), swap16(segment.source_port), swap32(ip.destination),
                  swap16(segment.destination_port)};
  segment.length = size - header_length;
  segment.to_many = is_link_broadcast_or_multicast(*packet) || is_multicast(ip.destination);
  segment.data = std::move(packet);
  return segment;
}

PacketPtr make_segment_packet(uint32_t length) {
  return MBUF_Create(kHeadRoom, length, MbufType::kData, kMemSegment);
}

bool send_segment(const TCPCB& tcb, PacketPtr data, const TcpHeader& header,
                  const TcpOptions& options) {
  const INPCB& pcb = *tcb.pstInpcb;
  const IpHeader ip{.tos = pcb.inp_stIp.tos, .ttl = pcb.inp_stIp.ttl};
  return add_headers(*data, *tcb.pstTemplate, ip, header, options, tcb.pszMd5Key.get()) &&
         IP_Output(std::move(data), pcb.inp_pstOptions.get()) == 0;
}

void TCPRespond(const TCPCB* tcb, const Endpoints& ends, uint32_t ack, uint32_t seq,
                uint8_t flags) {
  TcpHeader header{.seq = seq, .ack = ack, .flags = flags};
  if (tcb) {
    // Only what was offered already: a probe or an answer outside the window promises nothing new.
    const int32_t window = std::max(tcb->advertised(), 0) >> tcb->ucRcvScale;
    header.window = std::min<int32_t>(window, kTcpMaxWindow);
  }
  const Md5Key* key = tcb ? tcb->pszMd5Key.get() : nullptr;
  PacketPtr packet = make_segment_packet(0);
  if ((flags & kRst) != 0 && tcp_debugging(kTcpDebugEvents)) trace_reset(ends);
  if (packet && add_headers(*packet, ends, {.ttl = kIpDefaultTtl}, header, {}, key)) {
    IP_Output(std::move(packet));
  }
}

void answer_with_reset(const TCPCB* tcb, const Segment& segment) {
  if (segment.has(kRst) || segment.to_many) return;
  if (segment.has(kAck)) return TCPRespond(tcb, segment.ends, 0, segment.ack, kRst);
  const uint32_t end = segment.seq + segment.length + (segment.has(kSyn) ? 1 : 0);
  TCPRespond(tcb, segment.ends, end, 0, kRst | kAck);
}

}  // namespace yrn
