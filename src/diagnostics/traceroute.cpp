/*
 * Finds the routers on the way to a host by sending UDP datagrams with a time to live of 1, 2 and
 * so on up to 20, three for each value. A router where the count runs out answers with an ICMP
 * time exceeded report, and the target itself with port unreachable, which ends the run. The
 * probes leave through the UDP socket and the reports arrive on the raw one, so Trace carries both
 * down from trace_hops() to the functions that send, wait and show.
 */
#include "diagnostics/traceroute.h"

#include <array>
#include <string>

#include "base/numbers.h"
#include "diagnostics/probe_socket.h"
#include "log/log.h"
#include "os/environment.h"

namespace yrn {
namespace {

constexpr int32_t kMaxHops = 20;
// One probe is sent for each filler. The last value must differ from the others, because it marks
// the probe that ends the line.
constexpr std::array<uint8_t, 3> kProbeFillers = {'E', 'F', 'G'};
constexpr size_t kProbeSize = 32;
// The target answers with port unreachable only if nothing listens here. quotes_a_probe() also
// knows the probes by this port.
constexpr uint16_t kProbePort = 33434;
constexpr std::chrono::seconds kReplyTimeout{2};

using ReplyBuffer = std::array<uint8_t, 128>;

// Borrows the sockets and the report from trace_hops(), so it must not outlive that call.
struct Trace {
  const ProbeSocket& udp;
  const ProbeSocket& raw;
  uint32_t target;
  const DiagnoseReport& report;
};

// kUnknown keeps the wait going, while kNone means that the wait ended without a usable report.
enum class Answer { kNone, kTimeExceeded, kPortUnreachable, kUnknown };

struct Reply {
  Answer answer;
  int milliseconds = 0;
  uint32_t source = 0;
};

// The application's own traffic earns error reports too, and the raw socket sees them all.
bool quotes_a_probe(const IcmpPacket& icmp, uint32_t target) {
  // An ICMP error quotes the start of the datagram that caused it, so the quoted destination and
  // port show whether that was a probe.
  const std::optional<QuotedDatagram> quoted = parse_quoted_datagram(icmp.body);
  return quoted && quoted->ip.protocol == kIpProtocolUdp && quoted->ip.destination == target &&
         quoted->destination_port == kProbePort;
}

Reply Diagnose_ParseRecvPktOfTracert(ByteView packet, uint32_t target,
                                     MonotonicClock::time_point sent) {
  const std::optional<IcmpPacket> icmp = parse_icmp_packet(packet);
  if (icmp && quotes_a_probe(*icmp, target)) {
    if (icmp->type == IcmpType::kTimeExceeded && icmp->code == kIcmpInTransit) {
      DIAG_NOTICE("Receive timeout exceed packet!");
      return {Answer::kTimeExceeded, milliseconds_since(sent), icmp->ip.source};
    }
    if (icmp->type == IcmpType::kUnreachable && icmp->code == kIcmpPortUnreachable) {
      DIAG_NOTICE("Receive port unreachable packet!");
      return {Answer::kPortUnreachable, milliseconds_since(sent), icmp->ip.source};
    }
  }
  // An unreachable report with another code lands here even if it quotes a probe, so the wait goes
  // on and may end as a timeout.
  DIAG_NOTICE("Receive unknown packet!");
  return {Answer::kUnknown};
}

void Diagnose_ShowTracertResult(const Reply& reply, bool ends_line, const DiagnoseReport& report) {
  if (reply.answer == Answer::kUnknown) {
    report.say("");
  } else if (reply.answer == Answer::kNone) {
    report.say(ends_line ? "*    Request time out.\n" : "*    ");
  } else {
    // Only the third probe adds the address, giving a line such as 12ms 15ms 11ms 10.0.0.1. If
    // that probe times out, the hop shows no address, even when the first two were answered.
    const std::string end = ends_line ? VOS_IpAddrToStr(reply.source) + "\n" : "";
    report.say(diagnose_text("%dms    %s", reply.milliseconds, end.c_str()));
  }
}

Answer Diagnose_RecvTracertReplyPkt(const Trace& trace, MonotonicClock::time_point sent,
                                    bool ends_line) {
  ReplyBuffer buffer;
  // Counted from the sending, so unrelated packets cannot stretch the two seconds.
  while (const auto packet = trace.raw.receive(buffer, sent + kReplyTimeout)) {
    const Reply reply = Diagnose_ParseRecvPktOfTracert(*packet, trace.target, sent);
    Diagnose_ShowTracertResult(reply, ends_line, trace.report);
    if (reply.answer != Answer::kUnknown) return reply.answer;
  }
  DIAG_NOTICE(" Traceroute request time out. ");
  Diagnose_ShowTracertResult({Answer::kNone}, ends_line, trace.report);
  return Answer::kNone;
}

// Reports cannot be told apart by probe, so one that came late would pass for the next one's.
void pause_and_discard(const ProbeSocket& raw) {
  // Fixed before the loop, so that the pause lasts one second however many packets are thrown
  // away.
  const auto end = MonotonicClock::now() + kProbePause;
  ReplyBuffer buffer;
  while (raw.receive(buffer, end)) continue;
}

enum class Hop { kOnTheWay, kTarget, kFailed };

Hop Diagnose_TracertForCertainTTL(const Trace& trace) {
  Hop hop = Hop::kOnTheWay;
  for (const uint8_t filler : kProbeFillers) {
    std::array<uint8_t, kProbeSize> probe;
    probe.fill(filler);
    const auto sent = MonotonicClock::now();
    if (!trace.udp.send(probe, trace.target, kProbePort)) {
      trace.report.say("Destination unreachable!\n");
      DIAG_ERR("Sending data error!\n");
      DIAG_ERR("Fail to tracert for certain TTL!\n");
      return Hop::kFailed;
    }
    DIAG_NOTICE("Send time of tracert packet is %u!\n", probe_time_stamp());
    const Answer answer = Diagnose_RecvTracertReplyPkt(trace, sent, filler == kProbeFillers.back());
    // One such report is enough to mark the target, but the remaining probes still go out to
    // complete the line.
    if (answer == Answer::kPortUnreachable) hop = Hop::kTarget;
    pause_and_discard(trace.raw);
    // Tested after the pause, which returns early in both cases.
    if (VOS_IsExiting() || trace.raw.tunnel_ended()) return Hop::kFailed;
  }
  return hop;
}

// True also when the hops run out before the target is reached.
bool trace_hops(uint32_t address, const DiagnoseReport& report) {
  // Opened before the first probe leaves, so that a quick report finds a socket to arrive on.
  const ProbeSocket raw = ProbeSocket::raw_icmp();
  if (!raw) return false;
  const ProbeSocket udp = ProbeSocket::udp();
  if (!udp) return false;
  // Only the raw socket is read from, so the UDP one needs no such switch.
  if (!raw.stop_blocking()) {
    report.say("Error occurs, and tracert end!\n");
    return false;
  }

  for (int32_t number = 1; number <= kMaxHops; ++number) {
    // Holds for all three probes of the hop, which share this socket.
    if (!udp.set_time_to_live(number)) {
      DIAG_ERR("Fail to set TTL!\n");
      return false;
    }
    report.say(diagnose_text("\n%d    ", number));
    const Hop hop = Diagnose_TracertForCertainTTL({udp, raw, address, report});
    if (hop == Hop::kFailed) return false;
    if (hop == Hop::kTarget) {
      DIAG_DEBUG("Tracert end! TTL is %d.\n", number);
      return true;
    }
  }
  DIAG_WARN("Tracert failed.\n");
  return true;
}

}  // namespace

void Diagnose_Traceroute(uint32_t address, const DiagnoseReport& report) {
  report.say(trace_hops(address, report) ? "Tracert complete!\n" : kTracertFailed);
}

}  // namespace yrn
