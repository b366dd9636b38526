#include "net/ip/icmp.h"

#include <array>

#include "net/iface/index_table.h"
#include "net/ip/address.h"
#include "net/ip/checksum.h"
#include "net/ip/domain.h"
#include "net/ip/icmp_reply.h"
#include "net/ip/statistics.h"
#include "net/raw/raw_ip.h"

namespace yrn {
namespace {

constexpr uint32_t kMemIcmpInput = 0x1230000;

// No message is read further than an error report that quotes the longest header.
constexpr uint32_t kLongestRead = kIcmpHeaderSize + kIpMaxHeaderSize + kIcmpQuotedPayload;
constexpr uint32_t kMaskMessageSize = kIcmpHeaderSize + sizeof(uint32_t);
constexpr size_t kQuotedLengthAt = kIcmpHeaderSize + 2;

// By the code of an "unreachable".
constexpr std::array kUnreachableCommands{
    PRC_UNREACH_NET,     PRC_UNREACH_HOST, PRC_UNREACH_PROTOCOL, PRC_UNREACH_PORT, PRC_MSGSIZE,
    PRC_UNREACH_SRCFAIL, PRC_UNREACH_NET,  PRC_UNREACH_HOST,     PRC_UNREACH_HOST, PRC_UNREACH_NET,
    PRC_UNREACH_HOST,    PRC_UNREACH_NET,  PRC_UNREACH_HOST};
constexpr std::array kQuenchCommands{PRC_QUENCH};
constexpr std::array kTimeExceededCommands{PRC_TIMXCEED_INTRANS, PRC_TIMXCEED_REASS};
constexpr std::array kParameterCommands{PRC_PARAMPROB, PRC_PARAMPROB};

// The control command for each code; none for a type that reports no error.
std::span<const int32_t> commands_of(IcmpType type) {
  switch (type) {
    case IcmpType::kUnreachable:
      return kUnreachableCommands;
    case IcmpType::kSourceQuench:
      return kQuenchCommands;
    case IcmpType::kTimeExceeded:
      return kTimeExceededCommands;
    case IcmpType::kParameterProblem:
      return kParameterCommands;
    default:
      return {};
  }
}

struct Message {
  PacketPtr packet;
  IpHeader ip;
  IcmpType type;
  uint8_t code;
  MutableBytes start;  // of the message, inside the packet
};

std::optional<Message> parse_message(PacketPtr packet, const IpHeader& ip) {
  const uint32_t gathered = std::min(ip.payload_length(), kLongestRead);
  if (gathered < kIcmpHeaderSize || !pull_up(*packet, ip.header_length + gathered, kMemIcmpInput)) {
    ++g_stIcmpStat.too_short;
    return std::nullopt;
  }
  if (IN_Cksum(*packet, ip.payload_length(), ip.header_length) != 0) {
    ++g_stIcmpStat.bad_checksum;
    return std::nullopt;
  }
  const MutableBytes start = packet->first.bytes().subspan(ip.header_length, gathered);
  if (start[0] > kIcmpMaxType) return std::nullopt;
  return Message{std::move(packet), ip, static_cast<IcmpType>(start[0]), start[1], start};
}

// Tells the protocol that sent the quoted datagram. False when not even raw sockets are to see
// the report.
bool pass_error_up(const Message& message, std::span<const int32_t> commands) {
  uint32_t& received = g_stIcmpStat.received[static_cast<uint8_t>(message.type)];
  if (message.code >= commands.size()) {
    ++g_stIcmpStat.bad_code;
    --received;
    return true;
  }
  const std::optional<QuotedDatagram> quoted =
      parse_quoted_datagram(message.start.subspan(kIcmpHeaderSize));
  if (!quoted) {
    ++g_stIcmpStat.bad_length;
    --received;
    return false;
  }
  const int32_t command = commands[message.code];
  if (command == PRC_TIMXCEED_INTRANS) ++g_stIcmpStat.received[kIcmpTransitSlot];
  // Raw sockets find the quoted length in host order.
  store(&message.start[kQuotedLengthAt], quoted->ip.total_length);
  if (const auto control_input = protocol_for(quoted->ip.protocol).pr_pfCtlInput) {
    control_input(command, inet_address(swap32(quoted->ip.destination), 0), &*quoted);
  }
  return true;
}

void reply(Message message, IcmpType type) {
  const auto number = static_cast<uint8_t>(type);
  message.start[0] = number;
  write_ip_header(message.ip, *message.packet);
  ++g_stIcmpStat.replies;
  note_outgoing_icmp(*message.packet, number, 0);
  ICMP_QueueReflect(std::move(message.packet));
}

// Only a broadcast request is answered. False when this one is not.
bool fill_in_mask(Message& request, const IFNET_S& interface) {
  const IP_CTL_S& control = *interface.if_pstIpCtl;
  IpHeader& ip = request.ip;
  if (request.start.size() < kMaskMessageSize || !control.address) return false;
  if (ip.destination != 0 && ip.destination != kIpBroadcast) return false;
  store_be32(&request.start[kIcmpHeaderSize], control.address->subnet_mask);
  if (ip.source != 0) return true;
  // The asker has no address yet, so the answer goes to all who could be it.
  if ((interface.if_ulFlags & kIfBroadcast) != 0) {
    ip.source = control.address->subnet_broadcast;
  } else if ((control.link_flags & kIpLinkPointToPoint) != 0) {
    ip.source = control.address->peer;
  }
  return true;
}

}  // namespace

std::optional<QuotedDatagram> parse_quoted_datagram(ByteView quote) {
  ByteReader reader(quote);
  const std::optional<IpHeader> ip = parse_ip_header(reader.rest());
  if (!ip || ip->header_length < kIpHeaderSize) return std::nullopt;
  reader.skip(ip->header_length);
  if (reader.remaining() < kIcmpQuotedPayload) return std::nullopt;
  return QuotedDatagram{*ip, reader.be16(), reader.be16()};
}

void ICMP_Input(PacketPtr packet, const IpHeader& ip) {
  std::optional<Message> message = parse_message(std::move(packet), ip);
  if (!message) return;
  const auto number = static_cast<uint8_t>(message->type);
  ++g_stIcmpStat.received[number];
  const IFNET_S* interface = IF_GetIfByIndex(message->packet->info.ulRcvIfIndex);
  if (!interface || !interface->if_pstIpCtl) return;
  ++interface->if_pstIpCtl->icmp_received;
  ++interface->if_pstIpCtl->icmp_received_by_type[number];

  if (message->type == IcmpType::kEcho) return reply(std::move(*message), IcmpType::kEchoReply);
  if (message->type == IcmpType::kMaskRequest && fill_in_mask(*message, *interface)) {
    return reply(std::move(*message), IcmpType::kMaskReply);
  }
  const std::span<const int32_t> commands = commands_of(message->type);
  if (commands.empty() || pass_error_up(*message, commands)) {
    RIP_Input(std::move(message->packet), ip);
  }
}

}  // namespace yrn
