/*
 * Negotiates with a SOCKS5 proxy over a TCP control connection, then wraps and unwraps the
 * datagrams that the proxy relays. Both ways in run the same sequence of connect, greeting, login
 * if the proxy wants one, and request, on a Negotiation that holds the socket and the address
 * granted. For a connect, that socket becomes the channel to the gateway; for UDP it is kept in
 * the association, beside a separate UDP socket. One ten-byte frame serves requests, replies and
 * datagram headers.
 */
#include "tunnel/link/proxy/socks5.h"

#include <array>

#include "log/log.h"
#include "tunnel/link/output_buffer.h"

namespace yrn {
namespace {

constexpr uint8_t kVersion = 5;
constexpr uint8_t kLoginVersion = 1;
constexpr uint8_t kNoAuthentication = 0;
constexpr uint8_t kUserAndPassword = 2;
constexpr uint8_t kSucceeded = 0;
constexpr uint8_t kIpv4 = 1;
enum class Command : uint8_t { kConnect = 1, kUdpAssociate = 3 };

constexpr std::chrono::seconds kAnswerTimeout{30};

// The request, its reply and the header of a datagram all are three bytes and an address.
constexpr size_t kFrameSize = 10;
using Lead = std::array<uint8_t, 3>;
using Frame = std::array<uint8_t, kFrameSize>;
// The whole lead is compared, so a reply with another result code, say 5 for a refused connection,
// yields no address.
constexpr Lead kGrantedLead{kVersion, kSucceeded, 0};
// The third byte is the fragment number: 0 marks a datagram sent whole, so a fragment is turned
// away.
constexpr Lead kWholeDatagramLead{0, 0, 0};

// Numbers go out high byte first: port 443 ends the frame as the bytes 1 and 187.
Frame make_frame(const Lead& lead, HostEndpoint endpoint) {
  Frame frame{};
  ByteWriter writer(frame);
  writer.bytes(lead);
  writer.u8(kIpv4);
  writer.be32(endpoint.address);
  writer.be16(endpoint.port);
  return frame;
}

// The address in a frame that begins with `lead`.
std::optional<HostEndpoint> parse_frame(const Lead& lead, ByteView frame) {
  ByteReader reader(frame);
  if (!std::ranges::equal(reader.bytes(lead.size()), lead) || reader.u8() != kIpv4) return {};
  // Braces fix the order of the two reads, left to right; as plain call arguments the port could
  // be read first.
  const HostEndpoint endpoint{reader.be32(), reader.be16()};
  return reader.ok() ? std::optional{endpoint} : std::nullopt;
}

// A control connection during its negotiation.
struct Negotiation {
  const ProxyRoute& route;
  HostSocket socket;
  HostEndpoint bound;  // from the reply to the request

  // The 30 seconds start once the send has succeeded, as the deadline is computed in the second
  // operand. The answer has to fill its span, so a shorter one ends in failure.
  bool exchange(ByteView message, MutableBytes answer) const {
    return CSWM_TcpBlockSend(socket.get(), message, kNoDeadline, route.give_up) &&
           CSWM_TcpBlockRecv(socket.get(), answer, MonotonicClock::now() + kAnswerTimeout,
                             route.give_up);
  }
};

// The method that the proxy chooses.
std::optional<uint8_t> Socks5_SendHello(const Negotiation& negotiation) {
  constexpr std::array<uint8_t, 4> kGreeting{kVersion, 2, kNoAuthentication, kUserAndPassword};
  std::array<uint8_t, 2> answer{};
  if (!negotiation.exchange(kGreeting, answer) || answer[0] != kVersion) return std::nullopt;
  return answer[1];
}

// User "ab" with password "xyz" goes out as 1, 2, a, b, 3, x, y, z. Each length takes one byte,
// hence the limit of 255. Without a user nothing is sent.
ProxyResult Socks5_SendUserPass(const Negotiation& negotiation) {
  const ProxySettings& settings = negotiation.route.settings;
  if (settings.user.empty()) return ProxyResult::kNotAuthenticated;
  std::string message(1, kLoginVersion);
  for (const std::string& text : {settings.user, settings.password}) {
    if (text.size() > UINT8_MAX) return ProxyResult::kNotAuthenticated;
    message += static_cast<char>(text.size());
    message += text;
  }
  std::array<uint8_t, 2> answer{};
  if (!negotiation.exchange(bytes_of(message), answer) || answer[0] != kLoginVersion) {
    return ProxyResult::kFailed;
  }
  return answer[1] == kSucceeded ? ProxyResult::kConnected : ProxyResult::kNotAuthenticated;
}

ProxyResult Socks5_SendRequest(Negotiation& negotiation, Command command, HostEndpoint endpoint) {
  const Frame request = make_frame({kVersion, static_cast<uint8_t>(command), 0}, endpoint);
  Frame reply{};
  if (!negotiation.exchange(request, reply)) return ProxyResult::kFailed;
  const auto bound = parse_frame(kGrantedLead, reply);
  if (!bound) return ProxyResult::kFailed;
  negotiation.bound = *bound;
  return ProxyResult::kConnected;
}

ProxyResult Socks5_Negotiate(Negotiation& negotiation, Command command, HostEndpoint endpoint) {
  negotiation.socket =
      CSWM_TcpBlockConnect(negotiation.route.proxy, kNoDeadline, negotiation.route.give_up);
  if (!negotiation.socket) return ProxyResult::kFailed;

  const auto method = Socks5_SendHello(negotiation);
  // An empty `method` equals neither constant, so a failed greeting ends in kFailed, as does the
  // 255 of a proxy that accepts neither method.
  if (method == kUserAndPassword) {
    const ProxyResult result = Socks5_SendUserPass(negotiation);
    if (result != ProxyResult::kConnected) return result;
  } else if (method != kNoAuthentication) {
    return ProxyResult::kFailed;
  }
  return Socks5_SendRequest(negotiation, command, endpoint);
}

}  // namespace

ProxyResult CSWM_ConnectServerBySocks5Proxy(const ProxyRoute& route, HostSocket& socket) {
  Negotiation negotiation{route};
  const ProxyResult result = Socks5_Negotiate(negotiation, Command::kConnect, route.gateway);
  if (result == ProxyResult::kConnected) {
    socket = std::move(negotiation.socket);
  } else {
    CSWM_ERR(" the Connect of socks5 was failed!");
  }
  return result;
}

std::optional<Socks5Association> Socks5_UDP_Open(const ProxyRoute& route, HostSocket& udp_socket) {
  HostEndpoint local;
  // Bound before the negotiation, because the request tells the proxy the local port that the
  // datagrams will come from.
  HostSocket socket = CSWM_CreateBoundUdpSocket(local.port);
  if (!socket) return std::nullopt;
  CSWM_NOTICE("Socks5 UDP Open:sock[%d] port[%d]!", socket.get(), local.port);

  Negotiation negotiation{route};
  if (Socks5_Negotiate(negotiation, Command::kUdpAssociate, local) != ProxyResult::kConnected) {
    return std::nullopt;
  }
  // A proxy that listens everywhere names no address.
  HostEndpoint relay = negotiation.bound;
  if (relay.address == 0) relay.address = route.proxy.address;
  udp_socket = std::move(socket);
  return Socks5Association{std::move(negotiation.socket), relay, route.gateway};
}

int32_t Socks5_udp_Send(const Socks5Association& association, int udp_socket, ByteView data) {
  std::array<uint8_t, kFrameSize + kMaxRecordSize> datagram;
  ByteWriter writer(datagram);
  writer.bytes(make_frame(kWholeDatagramLead, association.gateway));
  writer.bytes(data);
  // Data too long for the buffer gives -1 with nothing sent; 100 bytes of data count as 110 when
  // sent.
  return writer.ok() ? VOS_SendTo(udp_socket, writer.written(), association.relay) : -1;
}

std::optional<MutableBytes> Socks5_udp_Recv(const Socks5Association& association,
                                            MutableBytes datagram, HostEndpoint sender) {
  // Sender and header both have to match. The view given back points into `datagram`, and a bare
  // header gives an empty view, not a missing value.
  const bool genuine = sender == association.relay &&
                       parse_frame(kWholeDatagramLead, datagram) == association.gateway;
  return genuine ? std::optional{datagram.subspan(kFrameSize)} : std::nullopt;
}

}  // namespace yrn
