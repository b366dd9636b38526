// Everything but the library: the gateway, the servers behind it and the yardstick's client. They
// run in a process of their own, so that this one's processor time and memory are the library's.

#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "support/echo_server.h"
#include "support/network.h"

namespace yrn::test {

inline constexpr uint16_t kGatewayPort = 443;

// Both processes are one program, so a record travels as it lies in memory.
template <typename Record>
std::span<uint8_t> bytes_of(Record& record) {
  return {reinterpret_cast<uint8_t*>(&record), sizeof record};
}

// Echoes TCP and UDP.

// Takes one Order on each connection and moves that much payload. An upload in which every byte
// was right is answered with a receipt.
inline constexpr uint16_t kBulkPort = 19;
inline constexpr size_t kReceiptSize = 1;

enum class Direction : uint64_t { kDown, kUp };

struct Order {
  Direction direction;
  uint64_t size;
};

// The web server has payload under this name.
inline constexpr const char* kWebFile = "payload";

// What the far side has done so far.
struct GatewayAccount {
  std::vector<double> busy_seconds;  // of each thread of the gateway, in the order they started
  double yardstick_seconds = 0;      // the processor time of the yardstick's client
  size_t udp_packets = 0;
  size_t bulk_connections = 0;  // that the bulk server has taken, each by a thread of its own
};

// The percentage of one core that the gateway's busiest thread used in between.
double gateway_load(const GatewayAccount& before, const GatewayAccount& after, double seconds);

class FarSide {
 public:
  // It forks, so make it before any thread. All is ready when it returns.
  explicit FarSide(size_t web_file_size);
  ~FarSide();

  // The kernel's sockets in here reach the private network through the yardstick's client.
  const NetworkNamespace& yardstick_network() const { return yardstick_network_; }

  GatewayAccount gateway_account() const;

 private:
  const NetworkNamespace yardstick_network_;
  Fd lifeline_;  // each byte asks for an account, and its end ends the process
  pid_t pid_ = -1;
};

}  // namespace yrn::test
