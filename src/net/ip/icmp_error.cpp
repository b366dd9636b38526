#include "net/ip/icmp_error.h"

#include <array>

#include "log/info_center.h"
#include "net/iface/interface.h"
#include "net/ip/address.h"
#include "net/ip/checksum.h"
#include "net/ip/icmp_reply.h"
#include "net/ip/statistics.h"

namespace yrn {
namespace {

constexpr uint32_t kMemIcmpError = 0x1220000;
constexpr uint32_t kInfoIcmpError = 0x1003001;

constexpr std::array kReasons{
    "disable interrupt fail", "mbuf concatenate fail", "mbuf fragment fail", "mbuf cuttail fail",
    "mbuf prepend fail",      "wrong type/code",       "unknown reason"};

bool is_icmp_error(const MBUF_S& packet, const IpHeader& ip) {
  if (ip.protocol != kIpProtocolIcmp) return false;
  uint8_t number = 0;
  if (MBUF_CopyDataToBuffer(packet, ip.header_length, {&number, 1}) != kMbufOk) return true;
  const auto type = static_cast<IcmpType>(number);
  const bool is_query = type == IcmpType::kEchoReply ||
                        (type >= IcmpType::kEcho && type <= IcmpType::kRouterSolicitation) ||
                        (type >= IcmpType::kTimestamp && type <= IcmpType::kMaskReply);
  return !is_query;
}

bool may_be_answered(const MBUF_S& packet, const IpHeader& ip) {
  if (ip.fragment_offset() != 0) return false;
  if (is_icmp_error(packet, ip)) {
    ++g_stIcmpStat.errors_refused;
    return false;
  }
  return !is_link_broadcast_or_multicast(packet) && !IP_IsInvalidHostAddr(ip.source) &&
         !is_loopback_net(ip.source);
}

// The word behind the checksum; nothing when the report cannot be made.
std::optional<uint32_t> second_word(IcmpType type, uint8_t code, uint32_t gateway,
                                    const IFNET_S* interface) {
  if (type > IcmpType::kMaskReply) return std::nullopt;
  if (type == IcmpType::kRedirect) return gateway;
  if (type == IcmpType::kParameterProblem) return uint32_t{code} << 24;
  if (type != IcmpType::kUnreachable || code != kIcmpNeedsFragmentation) return 0;
  if (!interface || !interface->if_pstIpCtl) return std::nullopt;
  return static_cast<uint16_t>(interface->if_ulMtu);
}

}  // namespace

PacketPtr ICMP_BuildError(PacketPtr offender, IcmpType type, uint8_t code, uint32_t gateway,
                          const IFNET_S* interface) {
  IpHeader ip = ip_header_of(*offender);
  if (code > kIpMaxHeaderSize || !may_be_answered(*offender, ip)) return nullptr;
  const std::optional<uint32_t> word = second_word(type, code, gateway, interface);
  if (!word) {
    ++g_stIcmpStat.reply_failures;
    return nullptr;
  }
  if (type == IcmpType::kParameterProblem) code = 0;

  const uint32_t quoted = std::min(offender->total_length, ip.header_length + kIcmpQuotedPayload);
  PacketPtr report =
      MBUF_Create(kMaxHeader, kIcmpHeaderSize + quoted, MbufType::kData, kMemIcmpError);
  if (!report) return nullptr;
  ByteWriter writer(report->first.bytes());
  writer.u8(static_cast<uint8_t>(type));
  writer.u8(code);
  writer.be16(0);
  writer.be32(*word);
  MBUF_CopyDataToBuffer(*offender, 0, writer.reserve(quoted));
  store_be16(report->first.data + kIcmpChecksumOffset, IN_CksumBuffer(writer.written()));

  ip.protocol = kIpProtocolIcmp;
  ip.tos = 0;
  ip.fragment = 0;
  if (!prepend_ip_header(*report, ip, kMemIcmpError)) return nullptr;
  report->info.set_receiving_interface(offender->info.ulRcvIfIndex);
  report->info.ulSndIfIndex = offender->info.ulSndIfIndex;
  note_outgoing_icmp(*report, static_cast<uint8_t>(type), code);
  return report;
}

void ICMP_LogError(uint32_t reason) {
  const InfoParam no_number(InfoType::kUshort, 0);
  const InfoParam no_address(InfoType::kIpAddr, 0);
  send_info(kInfoIcmpError, {kReasons[reason < kReasons.size() ? reason : 0], no_number, no_number,
                             no_address, no_address});
}

}  // namespace yrn
