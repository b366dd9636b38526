// The least client that a VPN with a driver would be: it moves packets between a TUN device and the
// gateway, and the kernel's own TCP/IP does the rest. It is the benchmark's yardstick.

#pragma once

#include <thread>

#include "support/gateway/record_stream.h"
#include "support/gateway/thread_meters.h"
#include "support/network.h"

namespace yrn::test {

class TunClient {
 public:
  // Logs in to the gateway at this port of the loopback. Sockets made in `network` then reach the
  // private network.
  TunClient(uint16_t gateway_port, const NetworkNamespace& network);
  // The same over a connection to the gateway that is made already, as through a proxy.
  TunClient(Fd gateway_connection, const NetworkNamespace& network);
  ~TunClient();

  // The processor time that its thread has used.
  double busy_seconds() const;

 private:
  uint32_t log_in();
  void move_packets();

  RecordStream stream_;
  Fd tun_;
  Fd stop_;
  ThreadMeters meters_;
  std::thread thread_;
};

}  // namespace yrn::test
