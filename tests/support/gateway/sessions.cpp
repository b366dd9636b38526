/*
 * Plays the gateway's side of client sessions for tests, as a script directs, and journals what
 * passes. A TLS record is either a control message, which registers, resumes or changes a session,
 * or an IP packet; a datagram is deciphered into a packet with its session's key. Packets from
 * clients go through `from_client` to the kernel or to another client, and those for clients
 * through `to_client`, which picks UDP or TLS. Session list, keys and flows are shared by these
 * paths without a lock taken here, so calls must not overlap.
 */
#include "support/gateway/sessions.h"

#include <algorithm>

namespace yrn::test {
namespace {

// An IPv4 header length of 5 to 15 words sets at least one of these bits, so a packet never passes
// for control: a first byte of 0x45 gives 0x04.
constexpr uint8_t kControlSignalBits = 0x0C;
constexpr uint8_t kUnknownSession = 1;
constexpr uint8_t kUnknownFlow = 201;
constexpr uint32_t kModeTlsOnly = 1;
constexpr uint32_t kDetectionPort = 55300;
// Remains only in answers written straight to a stream; `Session::send` puts the session's
// identity over it.
constexpr uint64_t kNoSession = UINT64_MAX;

// With both ends equal, such a packet can go back unchanged and still be addressed to its sender.
bool is_detection(const Ipv4View& ip) {
  return ip.source() == ip.destination() && ip.source_port() == kDetectionPort &&
         ip.destination_port() == kDetectionPort;
}

Message result_message(Msg type, uint8_t result) {
  return Message{type, kNoSession}.add_number(Tag::kResult, 1, result);
}

}  // namespace

// The serial advances even when no stream is attached, so a message that could not be written
// leaves a gap in the numbers.
void Session::send(Message message) {
  message.session = identity;
  message.serial = ++serial;
  if (stream) stream->write(message.encode());
}

void Session::change_key(bool genuine) {
  const DataKey key = DataKey::numbered(++key_changes);
  Message message{Msg::kNewKey};
  key.describe_in(message, genuine);
  // The client's first datagram under the new key may overtake its answer.
  if (genuine) keys[1 - sending_slot] = key;
  // Sending stays on the old slot until the client answers with result 0, which flips
  // `sending_slot`.
  send(message);
}

Sessions::Sessions(const GatewayScript& script, GatewayJournal& journal, const Fd& udp)
    : script_(script),
      journal_(journal),
      udp_(udp),
      inward_(script.seed),
      outward_(script.seed + 1) {}

// The first match in list order, or null. The pointer holds until that session is removed, since
// list elements do not move.
template <typename Predicate>
Session* Sessions::find(Predicate predicate) {
  const auto session = std::ranges::find_if(sessions_, predicate);
  return session == sessions_.end() ? nullptr : &*session;
}

Session* Sessions::at_address(uint32_t address) {
  return find([&](const Session& session) { return session.address == address; });
}

// The record must not be empty, as its first byte is read at once. A packet on a stream without a
// session is dropped uncounted.
void Sessions::on_record(RecordStream& stream, View record, PacketSink& to_kernel) {
  if ((record[0] & kControlSignalBits) == 0) {
    if (const auto message = Message::decode(record)) return on_message(stream, *message);
    ++journal_.malformed;
    return;
  }
  const Ipv4View ip{record};
  if (!ip.whole() || ip.total_length() != record.size()) {
    ++journal_.malformed;
  } else if (Session* session = find([&](const Session& s) { return s.stream == &stream; })) {
    ++journal_.tls_packets_in;
    from_client(*session, record, to_kernel);
  }
}

// The session outlives its stream, with its address and keys, so that it can be resumed and UDP
// can go on. The loop does not stop at a match, because one stream may have registered several
// sessions.
void Sessions::on_stream_ended(const RecordStream& stream) {
  for (Session& session : sessions_) {
    if (session.stream == &stream) session.stream = nullptr;
  }
}

void Sessions::on_message(RecordStream& stream, const Message& message) {
  journal_.messages.push_back(message);
  journal_.tls_version = stream.version();
  journal_.client_certificate_name = stream.peer_name();
  // Comes after the journal, so a test still sees the message, but before any effect: an
  // unanswered close leaves its session in place.
  if (script_.unanswered.contains(message.type)) return;

  if (message.type == Msg::kRegister) return on_register(stream);
  if (message.type == Msg::kResume) return on_resume(stream, message);
  // Found by the identity in the message, not by the stream it came on; an answer goes to the
  // session's own stream.
  if (Session* session = find([&](const Session& s) { return s.identity == message.session; })) {
    on_session_message(*session, message);
  }
}

void Sessions::on_register(RecordStream& stream) {
  if (script_.register_result != 0) {
    return stream.write(result_message(Msg::kRegisterResponse, script_.register_result)
                            .add_number(Tag::kRemainingAttempts, 1, script_.remaining_attempts)
                            .encode());
  }
  // Takes the lowest free address: with the first and third held, the loop stops at the second.
  uint32_t address = kFirstClientAddress;
  while (at_address(address)) ++address;
  Session& session = sessions_.emplace_back(
      Session{.identity = next_identity_++, .address = address, .stream = &stream});
  // Must precede `register_response`, which dereferences this key.
  session.keys[0] = DataKey::numbered(0);
  session.send(register_response(session));
}

Message Sessions::register_response(const Session& session) const {
  Message response = result_message(Msg::kRegisterResponse, 0);
  response.add_number(Tag::kAddress, 4, session.address)
      .add_number(Tag::kMask, 4, kPrivateMask)
      .add_number(Tag::kKeepAlive, 4, script_.keep_alive_seconds)
      .add_number(Tag::kUdpKeepAlive, 4, script_.udp_keep_alive_seconds)
      .add_number(Tag::kUdpPort, 2, local_port(udp_))
      .add_number(Tag::kSipPort, 2, script_.sip_port)
      .add_number(Tag::kFlowLifetime, 4, script_.flow_lifetime_seconds)
      .add_number(Tag::kFlowLifetime, 4, script_.flow_lifetime_seconds)
      .add_number(Tag::kTcpOverUdp, 4, script_.tcp_over_udp)
      .add_number(Tag::kBypass, 4, script_.bypass)
      .add_number(Tag::kSegmentAddress, 4, kFirstClientAddress)
      .add_number(Tag::kSegmentAddress, 4, kLastClientAddress)
      .add_number(Tag::kMask, 4, kPrivateMask);
  session.keys[0]->describe_in(response, script_.genuine_key);
  return response;
}

void Sessions::on_resume(RecordStream& stream, const Message& request) {
  Session* session = find([&](const Session& s) { return s.identity == request.session; });
  const uint32_t address = script_.resume_address.value_or(session ? session->address : 0);
  Message response =
      result_message(Msg::kResumeResponse, session ? script_.resume_result : kUnknownSession);
  response.add_number(Tag::kAddress, 4, address).add_number(Tag::kMask, 4, kPrivateMask);
  if (!session) return stream.write(response.encode());
  // Attached before sending, so that the answer leaves on the new stream. The serial carries on
  // from its old count.
  session->stream = &stream;
  session->send(response);
}

void Sessions::on_session_message(Session& session, const Message& message) {
  const auto answer_port = [&](Msg type) {
    session.send(result_message(type, script_.port_result)
                     .add_number(Tag::kPort, 2, message.number(Tag::kPort).value_or(0)));
  };
  const uint32_t flow = message.number(Tag::kFlowId).value_or(0);

  switch (message.type) {
    case Msg::kClose:
      // Has to leave before the fall through, which destroys the session.
      session.send({Msg::kCloseResponse});
      [[fallthrough]];
    case Msg::kCloseResponse:
      // `session` dangles from here on, so nothing after the switch may use it.
      sessions_.remove_if([&](const Session& s) { return &s == &session; });
      break;
    case Msg::kName:
      session.send(name_response(message));
      break;
    case Msg::kRegisterPort:
      answer_port(Msg::kRegisterPortResponse);
      break;
    case Msg::kUnregisterPort:
      answer_port(Msg::kUnregisterPortResponse);
      break;
    case Msg::kSwitchMode:
      // A message without a mode compares unequal and so allows UDP again.
      session.tls_only = message.number(Tag::kMode) == kModeTlsOnly;
      break;
    case Msg::kNewKeyResponse:
      if (message.number(Tag::kResult) == 0U) session.sending_slot = 1 - session.sending_slot;
      break;
    case Msg::kDecompressFlowAck:
      // An offered flow compresses nothing until this moves it. An unknown or repeated id extracts
      // an empty node, whose insertion does nothing.
      session.flows_out.insert(session.flows_offered.extract(flow));
      break;
    case Msg::kDecompressionError:
      session.flows_out.erase(flow);
      break;
    default:
      break;
  }
}

Message Sessions::name_response(const Message& request) const {
  const std::string name = request.text(Tag::kQueriedName).value_or("");
  Message response{Msg::kNameResponse};
  if (script_.repeat_name_in_answer) response.add(Tag::kAnsweredName, to_bytes(name));
  if (const auto known = script_.names.find(name); known != script_.names.end()) {
    for (const uint32_t address : known->second)
      response.add_number(Tag::kResolvedAddress, 4, address);
  }
  return response;
}

void Sessions::on_datagram(View datagram, const sockaddr_in& sender, PacketSink& to_kernel) {
  if (script_.block_udp) return;
  if (script_.keep_traffic) journal_.datagrams.emplace_back(datagram.begin(), datagram.end());
  if (datagram.size() == 1 && datagram[0] == 0) {
    ++journal_.udp_keep_alives;
    return;
  }
  Session* session = sender_of(datagram, sender);
  const Bytes packet = session ? open_datagram(*session, datagram) : Bytes{};
  // Also covers a null session, so `session` can be dereferenced below.
  if (packet.empty()) return;

  // Learned only from a datagram that opened, so others cannot redirect the session's traffic.
  // Compressed datagrams are matched against it, so a plain one has to come first.
  session->udp_endpoint = journal_.udp_client = sender;
  if (is_detection({packet})) {
    ++journal_.detections;
    // Goes back directly, past the source check, the scripted faults and `tls_only`.
    send_by_udp(*session, packet);
  } else {
    ++journal_.udp_packets_in;
    from_client(*session, packet, to_kernel);
  }
}

// A plain datagram names its sender's address in clear; a compressed one is known by its origin.
Session* Sessions::sender_of(View datagram, const sockaddr_in& sender) {
  // The length is tested first because the address is read from bytes 2 to 5.
  if (datagram.size() < Ipv4View::kHeaderSize || !(datagram[0] & kMarkEnciphered)) {
    ++journal_.malformed;
    return nullptr;
  }
  if (!(datagram[0] & kMarkCompressed)) return at_address(get_be(datagram, 2, 4));
  return find([&](const Session& s) {
    return s.udp_endpoint && s.udp_endpoint->sin_port == sender.sin_port &&
           s.udp_endpoint->sin_addr.s_addr == sender.sin_addr.s_addr;
  });
}

Bytes Sessions::open_datagram(Session& session, View datagram) {
  // The mark names the slot, so datagrams under the previous key still open after a change until
  // that slot is refilled.
  const auto& key = session.keys[datagram[0] & kMarkSlotOne ? 1 : 0];
  const Bytes packet = key ? key->open(datagram) : Bytes{};
  if (packet.empty()) ++journal_.malformed;
  // This looks at the deciphered bytes, where the mark means that the header must be restored from
  // a known flow.
  if (packet.empty() || !(packet[0] & kMarkCompressed)) return packet;

  const uint32_t id = get_be(packet, 2, 4);
  if (const auto flow = session.flows_in.find(id); flow != session.flows_in.end()) {
    ++journal_.compressed_in;
    return flow->second.restore(packet);
  }
  // The error goes over TLS, and the empty result makes `on_datagram` drop the packet.
  session.send(
      result_message(Msg::kDecompressionError, kUnknownFlow).add_number(Tag::kFlowId, 4, id));
  return {};
}

void Sessions::from_client(const Session& session, View packet, PacketSink& to_kernel) {
  if (Ipv4View{packet}.source() != session.address) {
    ++journal_.malformed;
    return;
  }
  // Kept before the faults apply, so the journal has what the client sent.
  if (script_.keep_traffic) journal_.packets.emplace_back(packet.begin(), packet.end());
  if (Ipv4View{packet}.protocol() == Ipv4View::kUdp) ++journal_.udp_datagrams_in;
  inward_.carry(packet, script_.faults, [&](View carried) {
    if (at_address(Ipv4View{carried}.destination())) {
      ++journal_.relayed;
      // A relayed packet thus meets the scripted faults twice, once in each direction.
      to_client(carried);
    } else {
      to_kernel.add(carried);
    }
  });
}

void Sessions::to_client(View packet) {
  if (!Ipv4View{packet}.whole()) return;
  outward_.carry(packet, script_.faults, [&](View carried) {
    if (script_.keep_traffic) journal_.packets_out.emplace_back(carried.begin(), carried.end());
    const Ipv4View ip{carried};
    // Looked up for what the carrier yields. A packet with neither a UDP path nor a stream is
    // dropped uncounted.
    Session* session = at_address(ip.destination());
    if (session && takes_udp(*session, ip)) {
      ++journal_.udp_packets_out;
      send_by_udp(*session, carried);
    } else if (session && session->stream) {
      ++journal_.tls_packets_out;
      session->stream->write(carried);
    }
  });
}

bool Sessions::takes_udp(const Session& session, const Ipv4View& ip) const {
  // Fragments go by TLS; those after the first carry no ports.
  if (!session.udp_endpoint || session.tls_only || ip.is_fragment()) return false;
  return ip.protocol() == Ipv4View::kUdp ||
         (ip.protocol() == Ipv4View::kTcp && script_.tcp_over_udp);
}

void Sessions::send_by_udp(Session& session, View packet) {
  const DataKey& key = *session.keys[session.sending_slot];
  const uint8_t marks = session.sending_slot == 1 ? kMarkSlotOne : 0;
  // The first matching flow wins; without one the packet goes whole.
  for (const auto& [id, flow] : session.flows_out) {
    if (!flow.matches(packet)) continue;
    ++journal_.compressed_out;
    return send_datagram(session, key.seal(flow.compress(packet), marks));
  }
  send_datagram(session, key.seal(packet, marks));
}

void Sessions::send_datagram(const Session& session, View datagram) const {
  // `takes_udp` does not look at `block_udp`, so a packet chosen for UDP is dropped here, already
  // counted, and does not move to TLS.
  if (script_.block_udp || !session.udp_endpoint) return;
  sendto(udp_.get(), datagram.data(), datagram.size(), 0,
         reinterpret_cast<const sockaddr*>(&*session.udp_endpoint), sizeof(sockaddr_in));
}

}  // namespace yrn::test
