/*
 * Sends four ICMP echo requests, one at a time, and reports the answer or the timeout of each
 * before the next goes out. ping() builds the request in a pool block and sends it through a raw
 * socket; await_reply() then reads packets until one matches the Echo record or the deadline
 * passes. An unanswered request does not fail the run, but a failed allocation, socket or send
 * does, and so does the end of the tunnel or the process.
 */
#include "diagnostics/ping.h"

#include <string>

#include "base/numbers.h"
#include "diagnostics/probe_socket.h"
#include "log/log.h"
#include "net/ip/checksum.h"
#include "os/environment.h"
#include "os/memory/pool_ptr.h"
#include "os/task.h"

namespace yrn {
namespace {

constexpr uint16_t kRequests = 4;
constexpr std::chrono::seconds kReplyTimeout{4};
constexpr uint8_t kFiller = 'E';
// Room in front of the echoed data for the IP and ICMP headers, which take 20 and 8 bytes without
// IP options.
constexpr uint32_t kReplyHeadersRoom = 48;

// Ties a reply to its request: the peer returns the identifier and the sequence, while the time of
// sending gives both the deadline and the round trip shown.
struct Echo {
  uint16_t identifier;
  uint16_t sequence;
  MonotonicClock::time_point sent;
};

void write_request(const Echo& echo, MutableBytes message) {
  std::ranges::fill(message, kFiller);
  ByteWriter writer(message);
  writer.u8(static_cast<uint8_t>(IcmpType::kEcho));
  writer.u8(0);
  // The checksum is computed with this field at zero and stored over it in the last step, so
  // nothing may change the message after that.
  writer.be16(0);
  writer.be16(echo.identifier);
  writer.be16(echo.sequence);
  // Takes the first four data bytes. The round trip is measured from echo.sent, not from this
  // stamp.
  writer.be32(probe_time_stamp());
  store_be16(&message[kIcmpChecksumOffset], IN_CksumBuffer(message));
}

// Reports the packet if it is the reply to this very request, and says whether it is.
bool Diagnose_ParseRecvPktOfPing(ByteView packet, const Echo& echo, const DiagnoseReport& report) {
  const std::optional<IcmpPacket> reply = parse_icmp_packet(packet);
  if (!reply) {
    DIAG_ERR("Receive unknown packet!");
    return false;
  }
  // The raw socket can also deliver other ICMP messages and late replies: one with sequence 0 that
  // arrives while 1 is awaited is dropped here.
  if (reply->type != IcmpType::kEchoReply || reply->code != 0 ||
      reply->identifier != echo.identifier || reply->sequence != echo.sequence) {
    DIAG_WARN("Receive unknown packet!\n");
    return false;
  }
  const DiagnoseText line =
      diagnose_text("%zu bytes from %s icmp_seq = %d.time: %d ms, the TTL is %d .\n",
                    reply->body.size(), VOS_IpAddrToStr(reply->ip.source).c_str(), reply->sequence,
                    milliseconds_since(echo.sent), reply->ip.ttl);
  report.say(line);
  DIAG_NOTICE("%s\n", line.data());
  return true;
}

void await_reply(const ProbeSocket& socket, MutableBytes buffer, const Echo& echo,
                 const DiagnoseReport& report) {
  // The deadline counts from the sending, so foreign packets do not prolong the wait.
  while (const auto packet = socket.receive(buffer, echo.sent + kReplyTimeout)) {
    if (Diagnose_ParseRecvPktOfPing(*packet, echo, report)) return;
  }
  report.say("Request time out!\n");
  DIAG_DEBUG(" Ping request time out.\n ");
}

bool ping(uint32_t address, uint32_t size, const DiagnoseReport& report) {
  PoolBlock request(kMemDiagnose, size + kIcmpHeaderSize);
  PoolBlock reply(kMemDiagnose, size + kReplyHeadersRoom);
  if (!request || !reply) {
    DIAG_ERR("Memory allocation failure!\n");
    return false;
  }
  const ProbeSocket socket = ProbeSocket::raw_icmp();
  if (!socket || !socket.stop_blocking()) return false;

  const auto identifier = static_cast<uint16_t>(VOS_GetCurrentTaskID());
  for (uint16_t sequence = 0; sequence < kRequests; ++sequence) {
    const Echo echo{identifier, sequence, MonotonicClock::now()};
    write_request(echo, request.bytes());
    if (!socket.send(request.bytes(), address)) {
      DIAG_ERR(" Sending ping request packet was failed.\n ");
      return false;
    }
    await_reply(socket, reply.bytes(), echo, report);
    // To await_reply() a tunnel that ended looks like a timeout, so it is told apart here.
    if (socket.tunnel_ended() || !sleep_unless_exiting(kProbePause)) return false;
  }
  return true;
}

}  // namespace

void Diagnose_Ping(uint32_t address, uint32_t size, const DiagnoseReport& report) {
  report.say(ping(address, size, report) ? "Ping complete!\n" : kPingFailed);
}

}  // namespace yrn
