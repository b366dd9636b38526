#include "net/iface/interface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "net/iface/index_table.h"
#include "net/iface/information.h"
#include "net/iface/stack_interface.h"
#include "os/memory/level.h"
#include "os/memory/pool_ptr.h"
#include "packet/low_memory.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"
#include "support/pattern.h"
#include "traffic/counters.h"

namespace yrn {
namespace {

using test::Bytes;
using testing::ElementsAre;

std::vector<Bytes> g_sent;
std::vector<uint32_t> g_upper_events;
bool g_driver_busy = false;

PacketPtr packet_of(const Bytes& bytes, size_t head_room = 0) {
  return MBUF_CreateByCopyBuffer(head_room, bytes, MbufType::kData, kMemVsock);
}

uint32_t driver_transmit(uintptr_t /*driver*/, PacketPtr& packet) {
  if (g_driver_busy) return 1;
  g_sent.emplace_back(packet->first.data, packet->first.data + packet->first.length);
  packet.reset();
  return 0;
}

class Interface : public testing::Test {
 protected:
  Interface() {
    test::start_os();
    IF_CreateStackIf();
    tunnel_output().set([](ByteView bytes, TunnelTraffic, uint32_t) {
      g_sent.emplace_back(bytes.begin(), bytes.end());
      return TunnelAnswer::kTaken;
    });
    stack().if_pfUpperNotify = [](IFNET_S&, uint32_t event, uintptr_t) {
      g_upper_events.push_back(event);
      return 0U;
    };
  }

  static IFNET_S& stack() { return *IF_GetIfByIndex(0); }
};

TEST_F(Interface, TunnelGetsAChainedPacketInOnePiece) {
  const test::ExpectNoPoolLeak no_leak;
  const Bytes bytes = test::pattern(1400);
  EXPECT_EQ(stack().if_pfOutput(packet_of(bytes, 2000)), 0U);

  PacketPtr chained = packet_of(bytes, 2000);
  const test::FailingAllocations no_memory;
  EXPECT_EQ(stack().if_pfOutput(std::move(chained)), kIfFailed);
  EXPECT_THAT(g_sent, ElementsAre(bytes));
}

// A packet that does not reach the tunnel is reported, so that its sender does not take it for
// sent.
TEST_F(Interface, PacketIsDroppedCountedAndReportedWhileMemoryIsLow) {
  init_low_memory_thresholds();
  std::vector<PoolBlock> ballast;
  while (VOS_MemAvailable() >= packet_memory_threshold()) ballast.emplace_back(kMemVsock, 65536);

  EXPECT_EQ(stack().if_pfOutput(packet_of({1})), kIfNoBuffers);
  ballast.clear();
  EXPECT_EQ(stack().if_pfOutput(packet_of({2})), 0U);
  EXPECT_THAT(g_sent, ElementsAre(Bytes{2}));
  EXPECT_EQ(g_counters.send_drops.get(), 1U);
}

std::vector<TunnelTraffic> g_offered;

TEST_F(Interface, PacketThatTheTunnelHasNoRoomForIsReportedWithItsKind) {
  tunnel_output().set([](ByteView, TunnelTraffic traffic, uint32_t) {
    g_offered.push_back(traffic);
    return traffic == TunnelTraffic::kStack ? TunnelAnswer::kTaken : TunnelAnswer::kNoRoom;
  });
  const struct {
    uint32_t flags;
    TunnelTraffic traffic;
    uint32_t result;
  } kCases[] = {
      {0, TunnelTraffic::kStack, 0},
      {kIpPktStreamData, TunnelTraffic::kStream, kIfNoBuffers},
      {kIpPktDatagram, TunnelTraffic::kDatagram, kIfNoBuffers},
  };
  for (const auto& row : kCases) {
    PacketPtr packet = packet_of({7});
    packet->info.ulIpPktFlags |= row.flags;
    EXPECT_EQ(stack().if_pfOutput(std::move(packet)), row.result);
    EXPECT_EQ(g_offered.back(), row.traffic);
  }
  EXPECT_EQ(g_counters.send_drops.get(), 2U);
}

TEST_F(Interface, BusyDriverGetsTheQueuedPacketsInOrder) {
  const test::ExpectNoPoolLeak no_leak;
  stack().if_pfDrvTransmit = driver_transmit;
  stack().if_pfDrvIoctl = [](uintptr_t, uint32_t, uintptr_t) { return 2U; };
  IF_InitSendQueue(stack());
  IFNET_S sub_interface{.if_pstMainIf = &stack()};
  EXPECT_EQ(IF_Transmit(sub_interface, 0, packet_of(Bytes(3201))), kIfFailed);

  g_driver_busy = true;
  std::vector<Bytes> expected;
  for (uint8_t i = 0; i < 75; ++i) {
    ASSERT_EQ(IF_Transmit(sub_interface, 0, packet_of(expected.emplace_back(1, i))), 0U);
  }
  EXPECT_EQ(IF_Transmit(sub_interface, 0, packet_of({75})), kIfQueueFull);
  IF_SendNext(sub_interface, nullptr);

  g_driver_busy = false;
  for (int i = 0; i < 76; ++i) IF_SendNext(sub_interface, packet_of({0}));
  EXPECT_EQ(g_sent, expected);
}

TEST_F(Interface, LinkEventsReachTheUpperLayers) {
  struct Case {
    uint32_t flags, event, line_state;
    std::vector<uint32_t> upper_events;
  };
  for (const Case& c : std::vector<Case>{{0, kIfEventLineUp, 0, {}},
                                         {5, kIfEventLinkUp, 0, {30, 0}},
                                         {5, kIfEventLineUp, kIfUp, {30, 0}},
                                         {5, kIfEventLineDown, kIfDown, {1}},
                                         {5, kIfEventUp, kIfDown, {0}},
                                         {5, 22, kIfDown, {25}},
                                         {5, 32, kIfDown, {}}}) {
    SCOPED_TRACE(c.event);
    g_upper_events.clear();
    EXPECT_EQ(stack().if_pfStateNotify(c.flags, stack(), c.event, 0), 0U);
    EXPECT_EQ(stack().if_ulLineState, c.line_state);
    EXPECT_EQ(g_upper_events, c.upper_events);
  }
}

TEST_F(Interface, LinkThatComesUpGetsItsConfiguredMtuBack) {
  stack().if_ulMtu = 576;
  test::advance_clock(std::chrono::seconds(100));
  EXPECT_EQ(stack().if_pfIoctl(stack(), kIfIoctlLinkUp, 0), 0U);
  EXPECT_EQ(stack().if_ulMtu, 1400U);
  EXPECT_EQ(stack().if_ulPhyState, kIfUp);
  EXPECT_GE(stack().if_ulLastChange, 10000U);
}

TEST_F(Interface, SavedFunctionsReplaceOnlyDefaults) {
  const IfPacketFunction own = [](PacketPtr) { return 7U; };
  stack().if_pfLinkOutput = own;
  EXPECT_EQ(IF_OutputByPktIf(packet_of({1})), 7U);
  EXPECT_EQ(IF_RestoreFuncs(stack()).if_pfOutput, own);
  stack().if_pfLinkOutput = nullptr;
  EXPECT_EQ(IF_RestoreFuncs(stack()).if_pfOutput, own);
  EXPECT_EQ(IF_OutputByPktIf(packet_of({1})), kIfMissing);
}

TEST_F(Interface, ItemThatLacksAStringIsNotSent) {
  const test::ExpectNoPoolLeak no_leak;
  EXPECT_EQ(IF_IcLog(kIfInfoLineState, {"a"}, 0, 0, IfInfoForm::kTwoStrings), 1U);
  EXPECT_EQ(IF_IcLog(kIfInfoLineState, {"a", "b"}, 1, 0, IfInfoForm::kTwoStringsAndNumber), 0U);
  EXPECT_EQ(IF_IcLog(kIfInfoOversized, {}, 0, 0, IfInfoForm{9}), 0U);
}

}  // namespace
}  // namespace yrn
