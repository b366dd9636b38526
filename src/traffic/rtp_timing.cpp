// No lock is taken: each step tests for the stage that it expects, and the worst that a race can do
// is spoil one sample.

#include "traffic/rtp_timing.h"

#include <optional>

#include "log/log.h"
#include "os/error.h"
#include "os/kernel/product.h"
#include "traffic/counters.h"
#include "traffic/sources.h"
#include "traffic/statistics.h"

namespace yrn {
namespace {

constexpr uint32_t kMaxAttempts = 200;
constexpr uint8_t kProtocolUdp = 17;
constexpr size_t kRtpHeaderSize = 12;

enum class Stage { kIdle, kClockStarted, kPacketIdentified };

uint32_t microsecond_of_second() {
  uint32_t seconds = 0;
  uint32_t microseconds = 0;
  VOS_GetTimeOfDay(seconds, microseconds);
  return microseconds;
}

class Measurement {
 public:
  bool at(Stage stage) const { return stage_.load(std::memory_order_relaxed) == stage; }
  uint32_t go_to(Stage stage) {
    stage_.store(stage, std::memory_order_relaxed);
    return VOS_OK;
  }
  uint32_t abandon() {
    go_to(Stage::kIdle);
    return VOS_ERR;
  }

  // Counts a packet that might be the one, and abandons the measurement at every 200th.
  bool may_try() {
    ++attempts_;
    if (attempts_.get() < kMaxAttempts) return true;
    attempts_.set(0);
    abandon();
    return false;
  }

  // Only the microseconds are kept, so the delay is modulo one second.
  uint32_t delay_ms(uint32_t now) const {
    const uint32_t from = start.get();
    return now >= from ? (now - from) / 1000 : now / 1000 + 1000 - from / 1000;
  }

  Counter start;
  Counter sequence;

 private:
  std::atomic<Stage> stage_{Stage::kIdle};
  Counter attempts_;
};

constinit Measurement g_inbound;
constinit Measurement g_outbound;

// An IP packet read as if it were UDP behind a header without options.
struct Datagram {
  uint8_t protocol;
  uint16_t source_port;
  uint16_t destination_port;
  ByteView payload;
};

std::optional<Datagram> parse_datagram(ByteView ip_packet) {
  ByteReader reader(ip_packet);
  Datagram datagram{};
  reader.skip(9);  // version to time to live
  datagram.protocol = reader.u8();
  reader.skip(10);  // checksum and addresses
  datagram.source_port = reader.be16();
  datagram.destination_port = reader.be16();
  reader.skip(4);  // length and checksum
  datagram.payload = reader.rest();
  return datagram.payload.empty() ? std::nullopt : std::optional(datagram);
}

std::optional<uint16_t> rtp_sequence(ByteView payload) {
  if (payload.size() < kRtpHeaderSize) return std::nullopt;
  return load_be16(&payload[2]);
}

// Whether a payload is the packet that the measurement is looking for.
bool is_awaited(Measurement& measurement, ByteView payload, uint16_t port) {
  return !Diagnose_IsSipPort(port) && measurement.may_try() &&
         rtp_sequence(payload) == measurement.sequence.get();
}

}  // namespace

uint32_t Diagnose_API_RecordInitRecvTimeOfPacket() {
  if (!g_inbound.at(Stage::kIdle) || !statistics_on()) return VOS_ERR;
  g_inbound.start.set(microsecond_of_second());
  DIAG_DEBUG("Init time of recv RTP packet in DLL is %u.", g_inbound.start.get());
  return g_inbound.go_to(Stage::kClockStarted);
}

uint32_t Diagnose_API_RecordSeqOfRecvRtp(ByteView ip_packet) {
  if (!g_inbound.at(Stage::kClockStarted)) return VOS_ERR;
  const std::optional<Datagram> datagram = parse_datagram(ip_packet);
  if (!statistics_on() || !datagram || datagram->protocol != kProtocolUdp ||
      g_traffic_sources.is_udp_detect_packet(ip_packet) ||
      Diagnose_IsSipPort(datagram->source_port)) {
    return g_inbound.abandon();
  }
  const std::optional<uint16_t> sequence = rtp_sequence(datagram->payload);
  if (!sequence) return g_inbound.abandon();
  g_inbound.sequence.set(*sequence);
  return g_inbound.go_to(Stage::kPacketIdentified);
}

uint32_t Diagnose_API_ResumeInitStateForRecvRtp() {
  if (!g_inbound.at(Stage::kClockStarted)) return VOS_ERR;
  DIAG_DEBUG(
      "Failed to convert state from two to three, then the state should be resumed to state one!");
  return g_inbound.go_to(Stage::kIdle);
}

uint32_t Diagnose_API_RecordEndTimeOfRecvRTP(ByteView payload, uint16_t source_port) {
  if (!g_inbound.at(Stage::kPacketIdentified)) return VOS_ERR;
  if (!statistics_on()) return g_inbound.abandon();
  if (!is_awaited(g_inbound, payload, source_port)) return VOS_ERR;

  const uint32_t now = microsecond_of_second();
  const uint32_t delay = g_inbound.delay_ms(now);
  record_rtp_delay(Flow::kReceived, delay);
  DIAG_DEBUG(
      "End time of recv RTP packet in DLL is %u us, init time of recv RTP packet in DLL is %u us.",
      now, g_inbound.start.get());
  DIAG_DEBUG("Time delay of received RTP packet is %u ms.", delay);
  return g_inbound.go_to(Stage::kIdle);
}

uint32_t Diagnose_API_RecordInitSendTimeOfRTP(ByteView payload, uint16_t destination_port) {
  if (!g_outbound.at(Stage::kIdle) || !statistics_on() || payload.size() <= kRtpHeaderSize ||
      Diagnose_IsSipPort(destination_port)) {
    return VOS_ERR;
  }
  g_outbound.start.set(microsecond_of_second());
  DIAG_DEBUG("Init time of send RTP packet in DLL is %u.", g_outbound.start.get());
  g_outbound.sequence.set(rtp_sequence(payload).value_or(0));
  return g_outbound.go_to(Stage::kClockStarted);
}

uint32_t Diagnose_API_CheckSeqOfSendRtp(ByteView ip_packet) {
  if (!g_outbound.at(Stage::kClockStarted)) return VOS_ERR;
  if (!statistics_on()) return g_outbound.abandon();
  const std::optional<Datagram> datagram = parse_datagram(ip_packet);
  if (!datagram || !is_awaited(g_outbound, datagram->payload, datagram->destination_port)) {
    return VOS_ERR;
  }
  return g_outbound.go_to(Stage::kPacketIdentified);
}

uint32_t Diagnose_API_RecordEndSendTimeofRTP() {
  if (!g_outbound.at(Stage::kPacketIdentified)) return VOS_ERR;
  if (!statistics_on()) return g_outbound.abandon();
  const uint32_t now = microsecond_of_second();
  record_rtp_delay(Flow::kSent, g_outbound.delay_ms(now));
  DIAG_DEBUG("End time of send RTP packet in DLL is %u, init time of send RTP packet in DLL is %u.",
             now, g_outbound.start.get());
  return g_outbound.go_to(Stage::kIdle);
}

uint32_t Diagnose_API_ResumeInitStateForSendRtp() {
  if (!g_outbound.at(Stage::kPacketIdentified)) return VOS_ERR;
  DIAG_DEBUG(
      "Failed to convert state from three to one, then the state should be resumed to state one!");
  return g_outbound.go_to(Stage::kIdle);
}

void reset_rtp_timing() {
  g_inbound.abandon();
  g_outbound.abandon();
}

bool Diagnose_IsSipPort(uint16_t port) { return port == g_traffic_sources.sip_port(); }

}  // namespace yrn
