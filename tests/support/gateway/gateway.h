// The test gateway: the peer of every end-to-end test, of the demo and of the benchmark.
//
// It listens on the loopback of the network in which it is made. Behind it, in a network of its
// own that only the tunnel reaches, the Linux kernel answers as kPrivateHost. Each connection has a
// thread that reads it and one that sends to it; one thread reads the kernel's packets, and one
// accepts connections and takes datagrams. Every call here may come from any other thread.

#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "support/gateway/datagram.h"
#include "support/gateway/message.h"
#include "support/network.h"
#include "support/unreliable_wire.h"

namespace yrn::test {

inline constexpr uint32_t kPrivateHost = ipv4(10, 77, 0, 1);
inline constexpr const char* kPrivateHostName = "intranet.corp.test";
inline constexpr int kPrivatePrefixLength = 24;
inline constexpr uint32_t kPrivateMask = ipv4(255, 255, 255, 0);
// A client gets the lowest of these that no session holds.
inline constexpr uint32_t kFirstClientAddress = ipv4(10, 77, 0, 100);
inline constexpr uint32_t kLastClientAddress = ipv4(10, 77, 0, 199);

// How the gateway behaves. The defaults are those of a healthy one.
struct GatewayScript {
  // For the connections accepted from now on.
  bool trusted_certificate = true;
  bool tls10_only = false;
  std::string client_ca_file;  // when set, a client certificate from this CA is demanded

  bool stall_handshake = false;  // accept, and then say nothing
  bool stop_reading = false;     // of established connections
  std::set<Msg> unanswered;      // requests that are recorded and otherwise ignored

  uint8_t register_result = 0;
  uint8_t remaining_attempts = 0;
  bool genuine_key = true;
  uint32_t keep_alive_seconds = 30;
  uint32_t udp_keep_alive_seconds = 30;
  uint32_t flow_lifetime_seconds = 60;
  uint16_t sip_port = 5060;
  bool tcp_over_udp = false;
  bool bypass = false;

  uint8_t resume_result = 0;
  std::optional<uint32_t> resume_address;  // in place of the session's own
  uint8_t port_result = 0;

  std::map<std::string, std::vector<uint32_t>> names{{kPrivateHostName, {kPrivateHost}}};
  bool repeat_name_in_answer = true;  // an old gateway does not

  bool block_udp = false;
  WireFaults faults;  // for IP packets, each way
  // How long each packet from the private network waits before it goes on to its client: a round
  // trip to a far gateway.
  std::chrono::milliseconds delay{0};
  uint32_t seed = 1;  // of the faults; read once, at the start
  bool keep_traffic = false;
};

// What has happened so far. Packets are counted before the faults when they come from a client,
// and after them when they go to one.
struct GatewayJournal {
  std::vector<Message> messages;  // every control message received, in order
  size_t connections_accepted = 0;
  size_t connections_open = 0;
  size_t malformed = 0;  // records and datagrams that broke the protocol

  size_t tls_packets_in = 0;
  size_t tls_packets_out = 0;
  size_t udp_packets_in = 0;
  size_t udp_packets_out = 0;
  size_t compressed_in = 0;
  size_t compressed_out = 0;
  size_t detections = 0;  // reflected
  size_t udp_keep_alives = 0;
  size_t relayed = 0;           // from one client to another
  size_t udp_datagrams_in = 0;  // IP packets of protocol UDP from clients, by either road

  // Of the latest connection that sent a control message.
  int tls_version = 0;
  std::string client_certificate_name;
  // Where the latest good datagram came from.
  sockaddr_in udp_client{};

  // Only with keep_traffic: IP packets from clients and datagrams as they arrived, and IP packets
  // to clients after the faults.
  std::vector<Bytes> packets;
  std::vector<Bytes> datagrams;
  std::vector<Bytes> packets_out;

  std::vector<Message> of_type(Msg type) const;
};

class Gateway {
 public:
  // Port 0 takes a free one.
  explicit Gateway(GatewayScript script = {}, uint16_t port = 0);
  ~Gateway();

  uint16_t port() const;
  uint16_t udp_port() const;
  // Start the servers that clients are to reach in here.
  const NetworkNamespace& network() const;

  void change_script(const std::function<void(GatewayScript&)>& change);

  GatewayJournal journal() const;
  // The processor time of each thread that it has started, in the order they started.
  std::vector<double> busy_seconds() const;
  size_t count(Msg type) const;
  // Waits until `wanted` messages of the type have arrived in all.
  [[nodiscard]] bool await(Msg type, size_t wanted = 1) const;

  // These act on every connection.
  void reset_connections();
  void close_connections_cleanly();
  void renegotiate();
  // Renegotiates for a client certificate, which must be from `client_ca_file`.
  void demand_certificate();
  void send_record(View record);

  // These act on every session.
  void send(const Message& message);  // with the session's identity filled in
  void send_datagram(View datagram);  // as it stands, from the gateway's UDP port
  void kick();
  // The gateway sends under the new key once the client has accepted it.
  void change_key(bool genuine = true);
  // Asks the client to compress a flow that it sends.
  void ask_to_compress(const RtpFlow& flow);
  // Compresses a flow toward the client, once the client has acknowledged it.
  void offer_to_compress(const RtpFlow& flow);

  // From now on the kernel answers datagrams with "port unreachable".
  void close_udp_port();

  // Sends an IP packet to the client at its destination, as though the kernel had.
  void send_packet(View packet);

 private:
  class Server;
  std::unique_ptr<Server> server_;
};

}  // namespace yrn::test
