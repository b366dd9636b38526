#include "net/sock_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "console/plane/message.h"
#include "net/iface/interface.h"
#include "net/tunnel_input.h"
#include "os/global_section.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/kernel/timers.h"
#include "os/memory/level.h"
#include "os/memory/pool_ptr.h"
#include "packet/low_memory.h"
#include "packet/queues.h"
#include "support/library/services.h"
#include "support/wait.h"
#include "traffic/counters.h"

namespace yrn {
namespace {

constexpr uint32_t kBudget = 300;
constexpr uint32_t kLimit = 1800;

std::atomic<uint32_t> handled{0};
std::atomic<uint32_t> ticks{0};

bool in_sock_task() { return VOS_GetCurrentTaskID() == service_task_id(Service::kSock); }

void expect_next_number(PacketPtr packet) {
  ASSERT_TRUE(in_sock_task());
  ASSERT_EQ(load<uint32_t>(packet->first.data), handled);
  packet.reset();
  ++handled;
}

void tick(uintptr_t /*argument*/) {
  EXPECT_TRUE(in_sock_task());
  ++ticks;
}

uint32_t feed(uint32_t number) { return QUE_InputFromTunnel(bytes_at(&number, sizeof number)); }

void take_ip_input(PacketHandler handler) {
  ASSERT_EQ(QUE_Register(PacketQueue::kIpInput, kBudget, handler, nullptr, kLimit), 0U);
  ASSERT_EQ(QUE_Activate(PacketQueue::kIpInput), 0U);
}

class SockTask : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        test::start_services({{Service::kSock, "SOCK", ZEP_SockTaskEntry, ZEP_SockTaskExit}}));
    take_ip_input(expect_next_number);
  }

  void TearDown() override {
    EXPECT_EQ(VOS_EnvExit(), 0U);
    uint32_t queue = 0;
    EXPECT_EQ(VOS_Que_GetID("SKTM", queue), kQueUnknownName);
    EXPECT_EQ(VOS_Que_GetID("SKCF", queue), kQueUnknownName);
  }

  SockTimer timer_;
};

TEST_F(SockTask, HandlesAFloodInOrderWhileItsTimerKeepsFiring) {
  constexpr uint32_t kPackets = 100'000;
  ASSERT_TRUE(timer_.start(200, kTimerPeriodic, tick));
  const auto deadline = std::chrono::steady_clock::now() + 4 * test::kPatience;
  uint32_t sent = 0;
  for (; sent < kPackets || ticks < 3; ++sent) {
    ASSERT_TRUE(test::eventually([sent] { return sent - handled < kLimit; }));
    ASSERT_EQ(feed(sent), 0U);
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
  }
  EXPECT_TRUE(test::eventually([sent] { return handled == sent; }));
}

std::atomic<const CfgMsg*> checked{nullptr};
std::atomic<uint32_t> oid_read{0};

TEST_F(SockTask, LooksAtConfigurationMessagesAndLeavesThemToTheirSender) {
  g_sock_config_calls.check.set([](const CfgMsg* message) {
    checked = message;
    return CFG_CheckMsg(message);
  });
  g_sock_config_calls.last_oid.set([](const CfgMsg* message) {
    const uint32_t oid = CFG_GetLastParaOID(message);
    oid_read = oid;
    return oid;
  });
  CfgMsg* message = nullptr;
  ASSERT_EQ(CFG_CreateMsg(0x1500000, 0, message), 0U);
  ASSERT_EQ(CFG_AddMsgPara(message, 0, 0x3910105, kCfgParaU32, 1, 4), 0U);
  uint32_t queue = 0;
  ASSERT_EQ(VOS_Que_GetID("SKCF", queue), 0U);
  const QueueMessage record{0, 0, 0, reinterpret_cast<uintptr_t>(message)};
  ASSERT_EQ(VOS_Que_Write(queue, record, kVosNoWait), 0U);
  ASSERT_EQ(VOS_Ev_Write(service_task_id(Service::kSock), kEventConfigMessage), 0U);

  EXPECT_TRUE(test::eventually([] { return oid_read == 0x3910105; }));
  EXPECT_EQ(checked, message);
  EXPECT_EQ(CFG_CheckMsg(message), 0U);
  CFG_FreeMsg(message);
  g_sock_config_calls.check.set(nullptr);
  g_sock_config_calls.last_oid.set(nullptr);
}

TEST_F(SockTask, DropsExactlyWhatExceedsTheLimit) {
  {
    const GlobalSection keeps_the_task_out;
    for (uint32_t number = 0; number < kLimit + 50; ++number) ASSERT_EQ(feed(number), 0U);
  }
  ASSERT_TRUE(test::eventually([] { return handled == kLimit; }));
  feed(kLimit);
  EXPECT_TRUE(test::eventually([] { return handled == kLimit + 1; }));
}

TEST_F(SockTask, AQueueThatNeverEmptiesHoldsUpNeitherTimersNorTheExit) {
  take_ip_input(QUE_InputPacket);
  for (uint32_t i = 0; i < 2 * kBudget; ++i) QUE_TestInputPacket();
  ASSERT_TRUE(timer_.start(5, kTimerPeriodic, tick));
  EXPECT_TRUE(test::eventually([] { return ticks >= 3; }));
}

TEST_F(SockTask, DiscardsWhatADriverDelivers) {
  const uint32_t blocks = pool_blocks_in_use();
  EXPECT_EQ(IF_GetInputFunc()(MBUF_Create(0, 20, MbufType::kData, kMemPlatform)), 0U);
  EXPECT_TRUE(test::eventually([blocks] { return pool_blocks_in_use() == blocks; }));
  EXPECT_EQ(handled, 0U);
}

TEST_F(SockTask, RefusesAndCountsPacketsWhileMemoryIsLow) {
  EXPECT_EQ(packet_memory_threshold(), (12U << 20) * 15 / 100);
  std::vector<PoolBlock> ballast;
  while (VOS_MemAvailable() >= packet_memory_threshold()) {
    ASSERT_TRUE(ballast.emplace_back(kMemPlatform, 4096));
  }
  EXPECT_EQ(feed(7), 1U);
  EXPECT_EQ(g_counters.receive_drops.get(), 1U);

  ballast.clear();
  EXPECT_EQ(feed(0), 0U);
  EXPECT_TRUE(test::eventually([] { return handled == 1; }));
}

}  // namespace
}  // namespace yrn
