// The least client that a VPN with a driver would be: it moves packets between a TUN device and the
// gateway, and the kernel's own TCP/IP does the rest. It is the benchmark's yardstick.

#pragma once

#include <thread>

#include "support/gateway/record_stream.h"
#include "support/network.h"

namespace yrn::test {

class TunClient {
 public:
  // Logs in to the gateway at this port of the loopback.
  explicit TunClient(uint16_t gateway_port);
  ~TunClient();

  // Sockets made in here reach the private network.
  const NetworkNamespace& network() const { return network_; }

 private:
  uint32_t log_in();
  void move_packets();

  const NetworkNamespace network_;
  RecordStream stream_;
  Fd tun_;
  Fd stop_;
  std::thread thread_;
};

}  // namespace yrn::test
