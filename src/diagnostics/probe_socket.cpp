/*
 * Wraps the stack's sockets for a probe run and decodes the ICMP messages that a raw one delivers.
 * Each socket remembers the tunnel login that was current at its making, and receive() gives up
 * when that login changes, the process exits or the deadline passes. While nothing is readable,
 * receive() sleeps on task events, and Diagnose_NotifyTunnelEnd() writes one of these to wake it
 * early.
 */
#include "diagnostics/probe_socket.h"

#include "log/log.h"
#include "net/socket/calls.h"
#include "os/environment.h"
#include "os/kernel/events.h"
#include "os/kernel/product.h"
#include "os/kernel/service_tasks.h"
#include "tunnel/manager/context.h"
#include "vsock/socket_table.h"

namespace yrn {

using std::chrono::milliseconds;

ProbeSocket ProbeSocket::raw_icmp() {
  const int32_t fd = SOCK_Socket(kAfInet, kSockRaw, kIpProtocolIcmp);
  if (fd < 0) DIAG_ERR("Failed to create raw socket!\n");
  return ProbeSocket(fd);
}

ProbeSocket ProbeSocket::udp() {
  const int32_t fd = SOCK_Socket(kAfInet, kSockDgram, 0);
  if (fd < 0) DIAG_ERR("Failed to create UDP socket!\n");
  return ProbeSocket(fd);
}

ProbeSocket::ProbeSocket(int32_t fd) : fd_(fd), login_(tunnel().login) {}

// Any change of login counts, so a new tunnel that has come up since does not revive an old
// socket.
bool ProbeSocket::tunnel_ended() const { return login_ == kNoLogin || tunnel().login != login_; }

ProbeSocket::~ProbeSocket() {
  if (*this) SOCK_Close(fd_);
}

bool ProbeSocket::stop_blocking() const {
  if (make_non_blocking(fd_) >= 0) return true;
  DIAG_ERR(" Setting raw socket as nonblocking mode was failed.\n ");
  return false;
}

bool ProbeSocket::set_time_to_live(int32_t hops) const {
  return SOCK_SetSockOpt(fd_, kLevelIp, kIpTtl, &hops, sizeof hops) == 0;
}

bool ProbeSocket::send(ByteView message, uint32_t address, uint16_t port) const {
  const SockAddrIn to = inet_address(swap32(address), swap16(port));
  return SOCK_SendTo(fd_, message.data(), static_cast<int32_t>(message.size()), 0, &to,
                     kSockAddrInLength) >= 0;
}

// A watch in place of a select, because a select would sleep through the exit event.
std::optional<ByteView> ProbeSocket::receive(MutableBytes buffer,
                                             MonotonicClock::time_point deadline) const {
  for (;;) {
    // Rounded up, so that a remainder of 0.4 ms still waits 1 ms; rounded down it would be 0 and
    // end the wait early.
    const milliseconds left = std::chrono::ceil<milliseconds>(deadline - MonotonicClock::now());
    // The end takes the login away before it wakes this task, so the wait below cannot miss it.
    if (left.count() <= 0 || VOS_IsExiting() || tunnel_ended()) return std::nullopt;
    if (SOCK_Watch(fd_, kReadable) == kReadable) {
      // Relies on stop_blocking(): a blocking read that found nothing would hold the task past the
      // deadline and the exit. A failed read just goes round the loop again.
      const int32_t length = SOCK_Recv(fd_, buffer.data(), static_cast<int32_t>(buffer.size()), 0);
      if (length >= 0) return buffer.first(length);
    } else {
      // Whatever ends this wait, the loop tests the deadline, the exit, the tunnel and the socket
      // afresh, so a stray event does no harm.
      wait_for_any_event(kSockEventSelect | kEventExit, static_cast<uint32_t>(left.count()));
    }
  }
}

void Diagnose_NotifyTunnelEnd() { VOS_Ev_Write(service_task_id(Service::kDiag), kSockEventSelect); }

std::optional<IcmpPacket> parse_icmp_packet(ByteView packet) {
  const std::optional<IpHeader> ip = parse_ip_header(packet);
  if (!ip) return std::nullopt;
  ByteReader reader(packet);
  reader.skip(ip->header_length);
  // Braces evaluate from left to right, so the type byte is read before the code byte.
  IcmpPacket icmp{*ip, static_cast<IcmpType>(reader.u8()), reader.u8()};
  reader.skip(sizeof(uint16_t));  // the stack has verified the checksum
  // In an error report these four bytes are no echo fields, but they must still be consumed so
  // that the body starts after the eight-byte header.
  icmp.identifier = reader.be16();
  icmp.sequence = reader.be16();
  icmp.body = reader.rest();
  return reader.ok() ? std::optional(icmp) : std::nullopt;
}

int milliseconds_since(MonotonicClock::time_point start) {
  return static_cast<int>(std::chrono::floor<milliseconds>(MonotonicClock::now() - start).count());
}

uint32_t probe_time_stamp() {
  uint32_t seconds = 0;
  uint32_t microseconds = 0;
  VOS_GetTimeOfDay(seconds, microseconds);
  // 125 s and 250000 us give 5 * 1000 + 250 = 5250; the value starts again from 0 every minute.
  return seconds % 60 * 1000 + microseconds / 1000;
}

}  // namespace yrn
