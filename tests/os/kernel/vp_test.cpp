#include "os/kernel/vp.h"

#include <gmock/gmock.h>

#include <atomic>
#include <optional>
#include <vector>

#include "os/task.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"
#include "support/pattern.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kModule = 0x10000;
constexpr uint16_t kSlot = 11;
constexpr uint16_t kSourceSlot = 12;
constexpr uint32_t kOtherNode = 3;

VpLinkEntry link_entry = nullptr;
std::atomic<int> link_buffers{0};
std::vector<size_t> packet_sizes;
std::vector<Bytes> received;

// Each packet has a heap block of exactly its size, so that a sanitizer sees any read beyond it.
void hand_in(ByteView packet) {
  auto* buffer = new uint8_t[packet.size()];
  std::ranges::copy(packet, buffer);
  ++link_buffers;
  link_entry({buffer, packet.size()});
}

void hand_in(const VP_HEAD_S& head, size_t data_size) {
  Bytes packet(sizeof head + data_size, head.fragment_index);
  store(packet.data(), head);
  hand_in(packet);
}

VP_HEAD_S fragment(uint8_t index, uint8_t count, uint32_t length = 1) {
  return {VpBufferKind::kPool, kOtherNode, kSourceSlot, kSlot, length, 1, index, count};
}

uint32_t loop_back(ByteView packet, uint32_t node) {
  EXPECT_EQ(node, kOtherNode);
  packet_sizes.push_back(packet.size());
  hand_in(packet);
  return 0;
}

uint32_t register_link(uint32_t packet_size, uint32_t (*send)(ByteView, uint32_t) = loop_back) {
  const auto free = [](uint8_t* packet) {
    delete[] packet;
    --link_buffers;
  };
  return VP_RegisterLink(link_entry, {send, free, packet_size});
}

uint32_t send(const Bytes& data, uint32_t node = kOtherNode, uint32_t slot = kSlot) {
  const VpMessage datagram = VP_AllocMsg(data.size(), kModule);
  std::ranges::copy(data, datagram.get());
  return VP_Send(kSourceSlot, node, slot, {datagram.get(), data.size()});
}

class Vp : public testing::Test {
 protected:
  void SetUp() override {
    test::start_os();
    ASSERT_EQ(VP_Init(), 0U);
    no_leak_.emplace();
    VP_Register(kSlot, [](uint32_t, uint32_t, uint32_t source, VpMessage data, uint32_t length) {
      EXPECT_EQ(source, kSourceSlot);
      received.emplace_back(data.get(), data.get() + length);
    });
  }
  void TearDown() override { EXPECT_EQ(link_buffers, 0); }

  std::optional<test::ExpectNoPoolLeak> no_leak_;
};

TEST_F(Vp, CutsDatagramsForTheLinkAndPutsThemTogetherAgain) {
  ASSERT_EQ(register_link(116), 0U);
  EXPECT_EQ(send(test::pattern(10'001)), kVpTooManyFragments);
  EXPECT_EQ(send(test::pattern(250)), 0U);
  EXPECT_THAT(packet_sizes, ElementsAre(116, 116, 66));
  for (const size_t size : {1, 100, 101, 10'000}) {
    for (const uint32_t node : {kOtherNode, kVpOwnNode}) {
      received.clear();
      EXPECT_EQ(send(test::pattern(size), node), 0U);
      EXPECT_THAT(received, ElementsAre(test::pattern(size))) << size;
    }
  }
}

TEST_F(Vp, FragmentsSmallerThanAHeadLeaveTheSendersBufferSound) {
  EXPECT_EQ(register_link(16), kVpPacketTooSmall);
  ASSERT_EQ(register_link(17), 0U);
  EXPECT_EQ(register_link(99), kVpLinkTaken);
  EXPECT_EQ(VOS_GetVpMaxLen(), 17U);
  EXPECT_EQ(send(test::pattern(100)), 0U);
  EXPECT_THAT(received, ElementsAre(test::pattern(100)));
}

TEST_F(Vp, RefusesWhatItCannotCarry) {
  const Bytes data = test::pattern(10);
  EXPECT_EQ(send(data), kVpNotSent);
  EXPECT_EQ(send(data, kVpOwnNode, kVpSlots), kVpBadSlot);
  EXPECT_EQ(VP_Send(kSourceSlot, kVpOwnNode, kSlot, {}), kVpNoData);
  EXPECT_EQ(VP_AllocMsg(0xFFFFFFF8, kModule), nullptr);
  {
    const test::FailingAllocations no_memory_for_the_copy(1);
    EXPECT_EQ(send(data, kVpOwnNode), kVpNoMemory);
  }
  register_link(20, [](ByteView, uint32_t) { return 77U; });
  EXPECT_EQ(send({1}), 77U);
  EXPECT_EQ(send(data), kVpNotSent);

  EXPECT_EQ(VP_Register(kSlot, nullptr), kVpBadSlot);
  EXPECT_EQ(VP_Register(kVpSlots, nullptr), kVpBadSlot);
  EXPECT_EQ(VP_Unregister(kSlot), 0U);
  EXPECT_EQ(VP_Unregister(kSlot), kVpBadSlot);
  EXPECT_EQ(send(data, kVpOwnNode), 0U);
  EXPECT_THAT(received, IsEmpty());
}

TEST_F(Vp, DeliversNothingOfForgedOrDisorderedFragments) {
  register_link(116);
  const auto changed = [](VP_HEAD_S head, uint16_t VP_HEAD_S::*field, uint16_t value) {
    head.*field = value;
    return head;
  };
  const std::vector<VP_HEAD_S> sequences[] = {
      {fragment(2, 2)},
      {fragment(1, 3), fragment(3, 3), fragment(2, 3)},
      {fragment(1, 3), fragment(2, 3), fragment(2, 3), fragment(3, 3)},
      {fragment(1, 3), fragment(2, 2)},
      {fragment(1, 2), changed(fragment(2, 2), &VP_HEAD_S::packet_id, 2), fragment(2, 2)},
      {fragment(1, 2), changed(fragment(2, 2), &VP_HEAD_S::source_slot, 2)},
      {changed(fragment(1, 1), &VP_HEAD_S::source_node, kVpNodes)},
      {changed(fragment(1, 1), &VP_HEAD_S::destination_slot, kVpSlots)},
      {fragment(1, 1, 2), fragment(1, 1, 0xFFFFFFFF)},
      {fragment(1, 2, 0), fragment(2, 2, 0)},
  };
  for (const auto& sequence : sequences) {
    for (const VP_HEAD_S& head : sequence) hand_in(head, 1);
    EXPECT_EQ(link_buffers, 0) << &sequence - sequences;
  }
  for (const uint8_t count : {0, 101, 255}) {
    for (int index = 1; index <= 255; ++index) hand_in(fragment(index, count), 1);
  }
  hand_in(Bytes(15));
  EXPECT_THAT(received, IsEmpty());

  // Fragments of unequal size are taken at their real lengths.
  hand_in(fragment(1, 3, 1), 1);
  hand_in(fragment(2, 3, 4), 4);
  hand_in(fragment(3, 3, 2), 9);
  EXPECT_THAT(received, ElementsAre(Bytes{1, 2, 2, 2, 2, 3, 3}));
}

TEST_F(Vp, DropsAnIncompleteDatagramAtTheSecondMinute) {
  register_link(116);
  const auto let_a_minute_pass = [] {
    test::wait_until_asleep(VOS_GetTaskID("VP"));
    test::advance_clock(1min);
  };
  hand_in(fragment(1, 2), 1);
  let_a_minute_pass();
  test::wait_until_asleep(VOS_GetTaskID("VP"));
  EXPECT_EQ(link_buffers, 1);
  let_a_minute_pass();
  EXPECT_TRUE(test::eventually([] { return link_buffers == 0; }));
}

}  // namespace
}  // namespace yrn
