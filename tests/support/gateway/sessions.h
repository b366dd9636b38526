// The protocol side of the test gateway: sessions, control messages and the routing of packets.
// It has no thread of its own; the server's threads call it under the server's lock. Packets for
// the kernel go to the caller's sink, to be written once the lock is free.

#pragma once

#include <array>
#include <list>

#include "support/gateway/gateway.h"
#include "support/gateway/packet_batch.h"
#include "support/gateway/record_stream.h"

namespace yrn::test {

struct Session {
  uint64_t identity = 0;
  uint32_t address = 0;
  uint32_t serial = 0;
  RecordStream* stream = nullptr;  // null between a break and the resume

  std::optional<sockaddr_in> udp_endpoint;
  bool tls_only = false;
  std::array<std::optional<DataKey>, 2> keys;
  size_t sending_slot = 0;
  uint32_t key_changes = 0;

  std::map<uint32_t, RtpFlow> flows_in;
  std::map<uint32_t, RtpFlow> flows_offered;
  std::map<uint32_t, RtpFlow> flows_out;

  void send(Message message);
  void change_key(bool genuine);
};

class Sessions {
 public:
  Sessions(const GatewayScript& script, GatewayJournal& journal, const Fd& udp);

  void on_record(RecordStream& stream, View record, PacketSink& to_kernel);
  void on_stream_ended(const RecordStream& stream);
  void on_datagram(View datagram, const sockaddr_in& sender, PacketSink& to_kernel);
  void to_client(View packet);

  void send_datagram(const Session& session, View datagram) const;
  std::list<Session>& all() { return sessions_; }

 private:
  template <typename Predicate>
  Session* find(Predicate predicate);
  Session* at_address(uint32_t address);

  void on_message(RecordStream& stream, const Message& message);
  void on_register(RecordStream& stream);
  void on_resume(RecordStream& stream, const Message& request);
  void on_session_message(Session& session, const Message& message);
  Message register_response(const Session& session) const;
  Message name_response(const Message& request) const;

  Session* sender_of(View datagram, const sockaddr_in& sender);
  Bytes open_datagram(Session& session, View datagram);
  void from_client(const Session& session, View packet, PacketSink& to_kernel);
  bool takes_udp(const Session& session, const Ipv4View& ip) const;
  void send_by_udp(Session& session, View packet);

  const GatewayScript& script_;
  GatewayJournal& journal_;
  const Fd& udp_;
  std::list<Session> sessions_;
  uint64_t next_identity_ = 0x1122334400000001;
  UnreliableWire inward_;
  UnreliableWire outward_;
};

}  // namespace yrn::test
