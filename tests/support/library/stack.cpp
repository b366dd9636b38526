#include "support/library/stack.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <array>

#include "host/immortal.h"
#include "net/iface/stack_interface.h"
#include "net/ip/control_block.h"
#include "net/ip/domain.h"
#include "net/ip/input.h"
#include "net/sock_task.h"
#include "net/stack.h"
#include "net/tunnel_input.h"
#include "os/memory/allocate.h"
#include "support/library/services.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr int kPrefixLength = 24;

using Output = std::function<void(View)>;
Immortal<Output> output;
uint32_t g_output_sender = 0;  // under the global section

void set_output(Output function) {
  const GlobalSection section;
  *output = std::move(function);
}

}  // namespace

void start_stack(Output function) {
  require(start_services({{Service::kSock, "SOCK", ZEP_SockTaskEntry, ZEP_SockTaskExit}}),
          "start the SOCK task");
  IF_CreateStackIf();
  require(IP_SetVirtualIfAddr(kStackAddress, kStackMask) == 0, "set the stack's address");
  set_output(std::move(function));
  tunnel_output().set([](ByteView packet, TunnelTraffic, uint32_t sender) {
    g_output_sender = sender;
    if (*output) (*output)(packet);
    return TunnelAnswer::kTaken;
  });
}

uint32_t output_sender() { return g_output_sender; }

void input_at_once(View bytes) {
  const GlobalSection section;
  PacketPtr packet = MBUF_CreateByCopyBuffer(0, bytes, MbufType::kData, kMemVsock);
  if (packet) IP_Input(std::move(packet));
}

SockAddrIn stack_endpoint(uint32_t address, uint16_t port) {
  return inet_address(swap32(address), swap16(port));
}

ScriptedPeer::ScriptedPeer() {
  start_stack([this](View packet) { sent_.emplace_back(packet.begin(), packet.end()); });
  IP_StackExit();
}

ScriptedPeer::~ScriptedPeer() { set_output(nullptr); }

void ScriptedPeer::inject(View packet) { input_at_once(packet); }

std::vector<Bytes> ScriptedPeer::take_sent() {
  const GlobalSection section;
  return std::exchange(sent_, {});
}

std::vector<Bytes> ScriptedPeer::await_sent() {
  EXPECT_TRUE(eventually([&] { return !snapshot(sent_).empty(); })) << "the stack sent nothing";
  return take_sent();
}

void ScriptedPeer::tick(int count) {
  for (int i = 0; i < count; ++i) {
    PF_FastTimo();
    PF_SlowTimo();
  }
}

KernelPeer::KernelPeer(Pace pace, uint32_t seed)
    : pace_(pace), to_kernel_(seed), to_stack_(seed + 1) {
  isolate_network();
  device_ = open_tun_device(kPeerAddress, kPrefixLength);
  start_stack([this](View packet) { carry(Way::kToKernel, packet); });
  if (pace != Pace::kReal) IP_StackExit();
  thread_ = std::thread([this] { run(); });
}

KernelPeer::~KernelPeer() {
  stopping_ = true;
  thread_.join();
  set_output(nullptr);
}

void KernelPeer::set_faults(const WireFaults& faults) {
  const GlobalSection section;
  faults_ = faults;
}

void KernelPeer::lose_if(Filter filter) {
  const GlobalSection section;
  filter_ = std::move(filter);
}

void KernelPeer::carry(Way way, View packet) {
  const GlobalSection section;
  if (filter_ && filter_(way, packet)) return;
  if (way == Way::kToKernel) {
    // The kernel refuses what is no IP packet, which is then just one more loss.
    to_kernel_.carry(packet, faults_,
                     [&](View it) { std::ignore = write(device_.get(), it.data(), it.size()); });
  } else if (pace_ == Pace::kHurried) {
    // In the thread that makes the ticks, so that they cannot outrun the packets.
    to_stack_.carry(packet, faults_, input_at_once);
  } else {
    to_stack_.carry(packet, faults_, QUE_InputFromTunnel);
  }
}

void KernelPeer::run() {
  std::array<uint8_t, 2048> buffer{};
  auto next_tick = std::chrono::steady_clock::now();
  while (!stopping_) {
    pollfd readable{device_.get(), POLLIN, 0};
    poll(&readable, 1, kHurriedTick.count());
    for (ssize_t size = 0; (size = read(device_.get(), buffer.data(), buffer.size())) > 0;) {
      if (buffer[0] >> 4 == 4) carry(Way::kToStack, View(buffer).first(size));
    }
    if (pace_ == Pace::kReal || std::chrono::steady_clock::now() < next_tick) continue;
    next_tick = std::chrono::steady_clock::now() + kHurriedTick;
    PF_FastTimo();
    if (pace_ == Pace::kHurried) PF_SlowTimo();
  }
}

}  // namespace yrn::test
