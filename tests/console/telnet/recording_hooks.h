// A telnet connection without server: records what the machine gives the line, the client and
// debugging, and feeds reads the way the VTY task does.

#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "console/telnet/state_machine.h"
#include "support/pattern.h"

namespace yrn::test {

// Over TelnetHooks, or over an interface that extends them.
template <typename Hooks = TelnetHooks>
class RecordingHooksOver : public Hooks {
 public:
  void line_receive(ByteView bytes) override {
    received.insert(received.end(), bytes.begin(), bytes.end());
    ++deliveries;
  }
  void line_transmit(uint8_t byte) override { transmitted.push_back(byte); }
  void release_redirect() override { ++releases; }
  void send(ByteView bytes) override { sends.emplace_back(bytes.begin(), bytes.end()); }
  bool fsm_tracing() const override { return fsm; }
  bool negotiate_tracing() const override { return negotiate; }
  bool input_hidden() const override { return hidden; }
  void trace_fsm(const VtyFsmTrace& trace) override { fsm_traces.push_back(trace); }
  void trace_negotiation(VtyNegoDirection direction, ByteView bytes) override {
    nego_traces.emplace_back(direction, Bytes(bytes.begin(), bytes.end()));
  }

  Bytes sent() const {
    Bytes all;
    for (const Bytes& batch : sends) all.insert(all.end(), batch.begin(), batch.end());
    return all;
  }

  bool fsm = false;
  bool negotiate = false;
  bool hidden = false;
  Bytes received;
  int deliveries = 0;  // calls of line_receive
  Bytes transmitted;
  int releases = 0;
  std::vector<Bytes> sends;
  std::vector<VtyFsmTrace> fsm_traces;
  std::vector<std::pair<VtyNegoDirection, Bytes>> nego_traces;
};
using RecordingHooks = RecordingHooksOver<>;

// One read of the connection, at most a receive buffer's worth, as the VTY task hands it on.
inline uint32_t feed(VTYDRV& driver, TelnetHooks& hooks, const Bytes& read) {
  const size_t size = std::min(read.size(), kVtyRecvBufSize);
  std::copy_n(read.begin(), size, driver.ucRecvBuf);
  driver.ulRecvLen = static_cast<uint32_t>(size);
  return VTY_FsmProcess(driver, hooks);
}

}  // namespace yrn::test
