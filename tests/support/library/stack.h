// The TCP/IP stack without the tunnel: its interface leads either to the test itself or, through a
// TUN device, to the Linux kernel. One of the two peers may exist in a process.

#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "net/socket/types.h"
#include "os/global_section.h"
#include "support/network.h"
#include "support/unreliable_wire.h"
#include "support/wire.h"

namespace yrn::test {

inline constexpr uint32_t kPeerAddress = ipv4(10, 9, 0, 1);
inline constexpr uint32_t kStackAddress = ipv4(10, 9, 0, 2);
inline constexpr uint32_t kStackMask = ipv4(255, 255, 255, 0);

// For a test with a wire of its own: `output` gets what the stack sends, inside the global section.
void start_stack(std::function<void(View)> output);
// Within `output`: the sender of the packet that it has (see PacketInfo).
uint32_t output_sender();
// Returns when IP input has dealt with the packet.
void input_at_once(View bytes);

// For the stack's socket calls, from host order.
SockAddrIn stack_endpoint(uint32_t address, uint16_t port);

// A copy of something that the global section guards, such as g_stTcpStat.
template <typename T>
T snapshot(const T& guarded) {
  const GlobalSection section;
  return guarded;
}

// The test plays the network, and time passes only when it says so.
class ScriptedPeer {
 public:
  ScriptedPeer();
  ~ScriptedPeer();

  // Returns when IP input has dealt with the packet.
  void inject(View packet);

  // What the stack has sent since the last call.
  std::vector<Bytes> take_sent();
  // The same, once there is something: ICMP answers from another task.
  std::vector<Bytes> await_sent();

  // Ticks of 500 ms.
  void tick(int count = 1);

 private:
  std::vector<Bytes> sent_;
};

enum class Pace {
  kReal,
  kHurried,   // the stack's ticks come 25 times as fast
  kNoTimers,  // held-back acknowledgements leave, but nothing ever times out
};
// How long the stack's tick of 500 ms takes at the hurried pace.
inline constexpr std::chrono::milliseconds kHurriedTick{20};

enum class Way { kToKernel, kToStack };

// Moves the process into a network of its own, so make it before anything starts a thread.
class KernelPeer {
 public:
  using Filter = std::function<bool(Way way, View packet)>;

  explicit KernelPeer(Pace pace = Pace::kReal, uint32_t seed = 1);
  ~KernelPeer();

  // Both ways.
  void set_faults(const WireFaults& faults);
  // The filter sees every packet, inside the global section, and gives true to lose it.
  void lose_if(Filter filter);

 private:
  void carry(Way way, View packet);
  void run();

  Pace pace_;
  Fd device_;
  WireFaults faults_;
  Filter filter_;
  UnreliableWire to_kernel_;
  UnreliableWire to_stack_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace yrn::test
