// A server on the kernel's side that never lets a connection go of its own accord: it holds each
// one that it accepts, in its manner, until the client resets it or the server goes. Holding keeps
// the connection's descriptor, so the process needs one for each.
//
//   const HoldingServer server(gateway.network(), Holding::kNeverReads, 0, 4096);

#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "support/network.h"

namespace yrn::test {

enum class Holding {
  kNeverReads,     // and never closes
  kReadsToTheEnd,  // and never closes its side
  kClosesFirst,    // at once, so it holds nothing
};

class HoldingServer {
 public:
  // Port 0 takes a free one; a receive buffer of 0 leaves the kernel's own.
  HoldingServer(const NetworkNamespace& network, Holding manner, uint16_t port = 0,
                int receive_buffer = 0);
  HoldingServer(const HoldingServer&) = delete;
  HoldingServer& operator=(const HoldingServer&) = delete;
  ~HoldingServer();

  uint16_t port() const { return local_port(listener_); }
  uint64_t accepted() const { return accepted_.load(); }
  // The most held at once.
  uint64_t most_held() const { return most_held_.load(); }

 private:
  void serve(const std::stop_token& stop);

  Holding manner_;
  Fd listener_;
  Fd wake_;
  std::atomic<uint64_t> accepted_{0};
  std::atomic<uint64_t> most_held_{0};
  std::jthread server_;
};

}  // namespace yrn::test
