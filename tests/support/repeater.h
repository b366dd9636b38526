// What a scene expects to go on throughout: pings and echoes tried again and again, a pause apart,
// until stopped, and the lowest that the free pool fell to meanwhile.

#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

#include "os/memory/level.h"
#include "support/client/tunnel_socket.h"
#include "support/echo_server.h"
#include "support/network.h"
#include "support/pattern.h"
#include "support/process.h"

namespace yrn::test {

class Repeater {
 public:
  explicit Repeater(std::function<bool()> attempt)
      : thread_([this, attempt = std::move(attempt)](const std::stop_token& stop) {
          while (!stop.stop_requested()) {
            ++tries;
            if (!attempt()) ++failures;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
        }) {}
  void stop() {
    thread_.request_stop();
    thread_.join();
  }

  std::atomic<size_t> tries{0};
  std::atomic<size_t> failures{0};

 private:
  std::jthread thread_;
};

// A ping from the network to the address, answered within 3 s.
inline bool ping_answered(const NetworkNamespace& network, uint32_t address) {
  return network.run(
      [&] { return run_command("ping -c 1 -W 3 -q " + dotted(address)).status == 0; });
}

// A new connection through the tunnel to the echo server, which sends 1000 bytes back.
inline bool new_connection_echoes() {
  try {
    const Bytes data = pattern(1000);
    return TunnelSocket::connected_to(kEchoPort).echo(data) == data;
  } catch (const std::exception&) {
    return false;
  }
}

// The lowest level of free memory while it lives.
class LowestFree {
 public:
  LowestFree()
      : thread_([this](const std::stop_token& stop) {
          while (!stop.stop_requested()) {
            lowest_ = std::min(lowest_.load(), VOS_MemAvailable());
            std::this_thread::yield();
          }
        }) {}

  uint32_t get() const { return lowest_; }

 private:
  std::atomic<uint32_t> lowest_{VOS_MemAvailable()};
  std::jthread thread_;
};

}  // namespace yrn::test
