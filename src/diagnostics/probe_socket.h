// What ping and traceroute share: sockets of the DIAG task in the stack, and the ICMP messages that
// a raw one receives. Addresses and ports are in host order.

#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "host/monotonic_clock.h"
#include "net/ip/icmp.h"

namespace yrn {

// What follows each probe, answered or not.
inline constexpr std::chrono::seconds kProbePause{1};

class ProbeSocket {
 public:
  // A failure is logged and leaves the socket false.
  static ProbeSocket raw_icmp();
  static ProbeSocket udp();

  ProbeSocket(const ProbeSocket&) = delete;
  ProbeSocket& operator=(const ProbeSocket&) = delete;
  ~ProbeSocket();

  explicit operator bool() const { return fd_ > 0; }

  // For a socket that is to receive. A failure is logged.
  [[nodiscard]] bool stop_blocking() const;
  [[nodiscard]] bool set_time_to_live(int32_t hops) const;
  [[nodiscard]] bool send(ByteView message, uint32_t address, uint16_t port = 0) const;

  // The next packet, cut to the buffer. Nothing from the deadline on, once the exit has begun, or
  // once the tunnel that the socket was made in has begun to end.
  std::optional<ByteView> receive(MutableBytes buffer, MonotonicClock::time_point deadline) const;

  // Its tunnel has begun to end, or there was none: no reply can come through it.
  bool tunnel_ended() const;

 private:
  explicit ProbeSocket(int32_t fd);

  int32_t fd_;
  uint32_t login_;  // of the tunnel at the socket's making
};

// Wakes a probe that waits for a reply, so that it finds the tunnel ending. Any thread, after the
// tunnel's login has been taken away.
void Diagnose_NotifyTunnelEnd();

struct IcmpPacket {
  IpHeader ip;
  IcmpType type;
  uint8_t code;
  uint16_t identifier;  // of an echo reply, as is the sequence number
  uint16_t sequence;
  ByteView body;  // the echoed data, or the datagram that an error report quotes
};

// Nothing when the packet ends before the ICMP header does.
std::optional<IcmpPacket> parse_icmp_packet(ByteView packet);

int milliseconds_since(MonotonicClock::time_point start);

// The milliseconds within the current minute of the host's clock.
uint32_t probe_time_stamp();

}  // namespace yrn
