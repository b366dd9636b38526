#include "tunnel/udp/bypass_messages.h"

#include <array>

#include "log/log.h"
#include "os/error.h"
#include "tunnel/manager/context.h"
#include "tunnel/udp/datagram.h"

namespace yrn {
namespace {

constexpr uint32_t kReply = 0;
constexpr uint32_t kRequest = 1;
constexpr size_t kPacketSize = 64;

constinit uint16_t last_packet_id = 0;  // guarded by the global section

// A pair of endpoints travels as both addresses and then both ports.
void read_endpoints(ByteReader& in, HostEndpoint& first, HostEndpoint& second) {
  first.address = in.be32();
  second.address = in.be32();
  first.port = in.be16();
  second.port = in.be16();
}

void write_endpoints(ByteWriter& out, HostEndpoint first, HostEndpoint second) {
  out.be32(first.address);
  out.be32(second.address);
  out.be16(first.port);
  out.be16(second.port);
}

bool is_between_ports(ByteView packet, uint16_t port, const char* what) {
  ByteReader in(packet);
  const DatagramHeader header = read_datagram_header(in);
  if (!in.ok())
    CMTM_ERR("Package is too short to judge %s,error len is [%zu]!", what, packet.size());
  return in.ok() && header.between_ports(port);
}

// Reads the first word, which all messages share, and has `read_rest` read the others.
template <typename Message, typename ReadRest>
std::optional<Message> decode(ByteView packet, ReadRest read_rest) {
  ByteReader in(packet);
  const DatagramHeader header = read_datagram_header(in);
  Message message{.request = in.be32() == kRequest};
  read_rest(in, message);
  if (!in.ok() || message.sender != header.source || message.receiver != tunnel().address) {
    return std::nullopt;
  }
  return message;
}

template <typename Message, typename WriteRest>
std::array<uint8_t, kPacketSize> encode(const Message& message, uint16_t port,
                                        WriteRest write_rest) {
  std::array<uint8_t, kPacketSize> packet{};
  ByteWriter out(MutableBytes(packet).subspan(kDatagramHeaderSize));
  out.be32(message.request ? kRequest : kReply);
  write_rest(out);
  write_datagram_header({message.sender, message.receiver, port, port, ++last_packet_id}, packet);
  return packet;
}

}  // namespace

bool CMTM_JudgeGetDstIpInfoPackage(ByteView packet) {
  return is_between_ports(packet, kGetDstIpPort, "get dst ip info");
}

bool CMTM_JudgeBypassUdpDetectPackage(ByteView packet) {
  return is_between_ports(packet, kBypassDetectPort, "bypass udp detect");
}

std::optional<GetDstRealIpMessage> decode_get_dst_ip(ByteView packet) {
  return decode<GetDstRealIpMessage>(packet, [](ByteReader& in, GetDstRealIpMessage& message) {
    message.sender = in.be32();
    message.receiver = in.be32();
    read_endpoints(in, message.real_a, message.real_b);
    read_endpoints(in, message.private_a, message.private_b);
  });
}

std::optional<BypassDetectMessage> decode_bypass_detect(ByteView packet) {
  return decode<BypassDetectMessage>(packet, [](ByteReader& in, BypassDetectMessage& message) {
    message.address_type = BypassAddrType{in.be32()};
    message.sender = in.be32();
    message.receiver = in.be32();
    message.requester = in.be32();
    message.replier = in.be32();
    read_endpoints(in, message.from, message.to);
  });
}

uint32_t CMTM_SendGetDstIpMsg(const GetDstRealIpMessage& message) {
  const auto packet = encode(message, kGetDstIpPort, [&message](ByteWriter& out) {
    out.be32(message.sender);
    out.be32(message.receiver);
    write_endpoints(out, message.real_a, message.real_b);
    write_endpoints(out, message.private_a, message.private_b);
  });
  const uint32_t result = CMTM_API_ProcPacketFromVsock(packet);
  if (result != VOS_OK) CMTM_ERR("get dst ip info packet send error!");
  return result;
}

uint32_t CMTM_SendBypassDetectMsg(const BypassDetectMessage& message) {
  const auto packet = encode(message, kBypassDetectPort, [&message](ByteWriter& out) {
    out.be32(static_cast<uint32_t>(message.address_type));
    out.be32(message.sender);
    out.be32(message.receiver);
    out.be32(message.requester);
    out.be32(message.replier);
    write_endpoints(out, message.from, message.to);
  });
  const uint32_t result =
      CMTM_API_ProcPacketFromVsock(packet, message.address_type, SendKind::kBypassDetect);
  if (result != VOS_OK) CMTM_ERR("udp bypass detect packet send error!");
  return result;
}

}  // namespace yrn
