// Moves datagrams over a usable UDP connection. Anyone can send to its socket, and datagrams to
// other clients may well fail, so only what concerns the gateway counts against the connection: an
// error about it, or an empty datagram from it.

#include "host/datagram_errors.h"
#include "log/log.h"
#include "packet/queues.h"
#include "traffic/counters.h"
#include "traffic/rtp_timing.h"
#include "traffic/statistics.h"
#include "tunnel/link/udp_channel.h"

namespace yrn {
namespace {

// Each way in one pass, so that neither starves the other or the TLS connection.
constexpr int kDatagramsPerPass = 64;
constexpr uint32_t kFailuresBeforeSwitch = 3;

// Where datagrams for the gateway go, and where its own come from.
HostEndpoint next_hop(const CswmConn& conn) {
  return conn.association ? conn.association->relay : conn.remote();
}

void tell_local_port(const CswmConn& conn) {
  HostEndpoint local;
  if (cswm().local_port_told || conn.has_any(kConnDelete)) return;
  if (VOS_GetSockName(conn.socket(), local) != 0) return;
  cswm().local_port_told = true;
  link_owner().set_local_port(local.port);
}

// The third failure in a row gives the channel up, and the tunnel goes back to TLS.
bool gives_up(CswmConn& conn) {
  if (++conn.failures < kFailuresBeforeSwitch) return false;
  CSWM_ERR(" Ready to switch mode!");
  mark_for_deletion(conn);
  link_owner().udp_given_up();
  return true;
}

// Takes the ICMP errors that have come back, and breaks the connection for one about the gateway.
void check_reachability(CswmConn& conn) {
  const auto error = host::take_datagram_errors(conn.socket(), next_hop(conn));
  if (!error) return;
  ++g_counters.udp_receive_failures;
  conn.mark_broken();
  if (conn.is_ending() || gives_up(conn)) return;
  CSWM_ERR("Receive UDP data error , ready to resume! err:%d, from %s",
           host::bsd_error_number(*error), endpoint_text(next_hop(conn)).c_str());
}

struct Datagram {
  MutableBytes payload;  // empty when there is nothing in it for the tunnel
  HostEndpoint sender;
  bool from_gateway = false;
};

std::optional<Datagram> CSWM_RecvUDPData(const CswmConn& conn, MutableBytes buffer) {
  HostEndpoint sender;
  const int32_t count = VOS_RecvFrom(conn.socket(), buffer, sender);
  if (count < 0) return std::nullopt;
  const MutableBytes bytes = buffer.first(count);
  if (!conn.association) return Datagram{bytes, sender, sender == conn.remote()};
  const auto relayed = Socks5_udp_Recv(*conn.association, bytes, sender);
  if (!relayed) return Datagram{{}, sender, false};
  return Datagram{*relayed, {}, true};
}

void deliver(CswmConn& conn, const Datagram& datagram) {
  g_counters.udp_bytes_received += datagram.payload.size();
  tell_local_port(conn);
  if (datagram.from_gateway) conn.failures = 0;

  const bool counted = statistics_on();
  if (counted) {
    Diagnose_API_RecordInitRecvTimeOfPacket();
    Diagnose_API_CountUdpPacket(static_cast<int32_t>(datagram.payload.size()), Flow::kReceived);
  }
  link_owner().datagram_received(datagram.payload, datagram.sender, datagram.from_gateway);
  if (counted) Diagnose_API_ResumeInitStateForRecvRtp();
}

void receive_batch(CswmConn& conn) {
  std::optional<PacketBurst> burst;
  for (int i = 0; i < kDatagramsPerPass && conn.has_any(kConnUsable); ++i) {
    // Most datagrams come alone, and must not wait for the call that finds no other.
    if (i == 1) burst.emplace();
    const auto datagram = CSWM_RecvUDPData(conn, cswm().recvBuf);
    if (!datagram) {
      const int32_t error = VOS_GetSocketError();
      if (error == kHostWouldBlock && i > 0) return;  // drained
      if (error == kHostWouldBlock) CSWM_NOTICE("The error number of vos_recvfrom is %d.", error);
      check_reachability(conn);
      return;
    }
    if (datagram->payload.empty()) {
      ++g_counters.udp_receive_failures;
      if (datagram->from_gateway && !conn.is_ending() && gives_up(conn)) return;
    } else if (!conn.has_any(kConnDelete)) {
      deliver(conn, *datagram);
    }
  }
}

// Gives 0 or the socket error.
int32_t CSWM_SendUDPData(const CswmConn& conn, OutputIOBuf& buffer) {
  const int32_t count = conn.association
                            ? Socks5_udp_Send(*conn.association, conn.socket(), buffer.data())
                            : VOS_SendTo(conn.socket(), buffer.data(), buffer.destination);
  if (count < 0) return VOS_GetSocketError();
  g_counters.udp_bytes_sent += count;
  tell_local_port(conn);
  Diagnose_API_CountUdpPacket(count, Flow::kSent);
  return 0;
}

// A full queue at the interface loses the datagram, as a router's would.
bool breaks_connection(const CswmConn& conn, const OutputIOBuf& buffer, int32_t error) {
  const bool is_probe =
      buffer.sendFlag == SendKind::kBypassDetect && buffer.destination != conn.remote();
  return error != 0 && error != kHostNoBufferSpace && !is_probe;
}

void send_batch(CswmConn& conn) {
  for (int i = 0; i < kDatagramsPerPass && conn.has_any(kConnUsable); ++i) {
    OutputIOBuf* const buffer = next_output(conn);
    if (buffer == nullptr) return;

    int32_t error = CSWM_SendUDPData(conn, *buffer);
    if (error != 0 && error != kHostWouldBlock) {
      // The error may be an earlier datagram's.
      check_reachability(conn);
      if (!conn.has_any(kConnUsable)) return;
      error = CSWM_SendUDPData(conn, *buffer);
    }
    if (error == kHostWouldBlock) {
      CSWM_DEBUG("The error number of vos_sendto is %d.", error);
      conn.send_blocked = true;
      return;
    }
    if (breaks_connection(conn, *buffer, error)) {
      CSWM_ERR("Send UDP data error , ready to resume! err:%d, to %s", error,
               endpoint_text(buffer->destination).c_str());
      ++g_counters.udp_send_errors;
      conn.mark_broken();
    }
    conn.writing.reset();
  }
}

}  // namespace

void watch_udp(const CswmConn& conn, PollWait& wait) {
  wait.for_input(conn.socket());
  if (conn.send_blocked) {
    wait.for_room(conn.socket());
  } else if (has_queued_output(conn)) {
    wait.not_at_all();
  }
}

void CSWM_UDPServe(CswmConn& conn, SocketEvents events) {
  if (events.readable) receive_batch(conn);
  if (events.writable) conn.send_blocked = false;
  if (!conn.send_blocked) send_batch(conn);
}

}  // namespace yrn
