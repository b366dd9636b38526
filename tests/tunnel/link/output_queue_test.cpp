#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "os/memory/level.h"
#include "packet/low_memory.h"
#include "support/library/os_fixture.h"
#include "tunnel/link/link.h"
#include "tunnel/link/output_buffer.h"
#include "tunnel/link/queue_load.h"

namespace yrn {
namespace {

// Capitals are placed at the front, small letters at the back (ahead of the rest when '*', a
// sparse flow's, goes before them), and '.' takes the head. A digit takes a run of that many bytes
// off the queue, which the dots then take first.
std::string play(std::string_view script) {
  OutputQueue queue;
  OutputRun run;
  std::string taken;
  bool sparse = false;
  for (const char step : script) {
    if (step == '*') {
      sparse = true;
    } else if (step == '.') {
      const OutputIOBufPtr head = run.empty() ? queue.pop() : run.pop();
      taken += head ? text_of(head->data()) : "-";
    } else if (isdigit(step)) {
      queue.take(run, step - '0');
    } else {
      queue.push(copy_into_output_buffer(bytes_at(&step, 1),
                                         isupper(step) ? Placement::kFront : Placement::kBack),
                 std::exchange(sparse, false));
    }
  }
  return taken;
}

TEST(OutputQueue, FrontBuffersOvertakeDataButNotEachOther) {
  test::start_os();
  const auto blocks = pool_blocks_in_use();
  EXPECT_EQ(play("abXcY......"), "XYabc-");
  EXPECT_EQ(play("XaY.Z..."), "XYZa");
  EXPECT_EQ(play("X.aY..b."), "XYab");
  EXPECT_EQ(play("aX.Y.bcZ"), "XY");
  EXPECT_EQ(pool_blocks_in_use(), blocks);
}

TEST(OutputQueue, WhatIsTakenInARunKeepsItsOrderAndIsOvertakenByNothing) {
  test::start_os();
  const auto blocks = pool_blocks_in_use();
  EXPECT_EQ(play("abXc2Y....."), "XaYbc");
  EXPECT_EQ(play("Xab9YcZ......."), "XabYZc-");
  EXPECT_EQ(play("ab0Xc...."), "aXbc");
  EXPECT_EQ(play("abc1.2Y.Z..d."), "abcYZ");
  EXPECT_EQ(play("aX2b0Y......"), "XabY--");
  EXPECT_EQ(pool_blocks_in_use(), blocks);
}

TEST(OutputQueue, BuffersOfSparseFlowsGoAfterTheFrontAndAheadOfTheRestInTheirOrder) {
  test::start_os();
  const auto blocks = pool_blocks_in_use();
  EXPECT_EQ(play("ab*vX*w......"), "Xvwab-");
  EXPECT_EQ(play("ab*v.c*w.X...."), "vwXabc");
  EXPECT_EQ(play("a1*vb.."), "av");
  EXPECT_EQ(pool_blocks_in_use(), blocks);
}

// A crowd of sparse flows goes ahead of the rest by the lead and a buffer at most between two of
// the rest, and the sparse buffers beyond it keep their order behind those of the rest.
TEST(OutputQueue, ACrowdOfSparseFlowsLetsTheRestGoInTurn) {
  test::start_os();
  constexpr size_t kSize = 1000;
  constexpr size_t kCrowd = 3 * OutputQueue::kSparseLead / kSize;
  const auto push = [](OutputQueue& queue, uint8_t tag, bool sparse) {
    const std::vector<uint8_t> bytes(kSize, tag);
    queue.push(copy_into_output_buffer(bytes, Placement::kBack), sparse);
  };
  OutputQueue queue;
  push(queue, 'r', false);
  push(queue, 's', false);
  for (size_t i = 0; i < kCrowd; ++i) push(queue, 'v', true);
  std::string order;
  while (OutputIOBufPtr head = queue.pop()) {
    order += static_cast<char>(head->data()[0]);
    // Each of the rest that leaves gives the crowd its lead again.
    if (head->data()[0] == 'r') push(queue, 'w', true);
  }
  const size_t lead = OutputQueue::kSparseLead / kSize + 1;
  EXPECT_EQ(order, std::string(lead, 'v') + "r" + "w" + "s" + std::string(kCrowd - lead, 'v'));
}

// A stream to one host, told apart by its port.
IpFlow stream_flow(uint16_t port) {
  return {.destination = 0x0A000001,
          .source_port = port,
          .destination_port = 80,
          .protocol = kIpProtocolTcp};
}

// A datagram to `destination` and `port` as IP shows it, of the socket `sender` (0: the stack).
IpFlow datagram_flow(uint32_t destination, uint16_t port, uint32_t sender) {
  std::array<uint8_t, kIpHeaderSize + 8> packet{};
  store_be16(&packet[kIpHeaderSize], 40000);
  store_be16(&packet[kIpHeaderSize + 2], port);
  return flow_of(IpHeader{.protocol = kIpProtocolUdp, .destination = destination}, packet, sender);
}

class QueueLoadTest : public testing::Test {
 protected:
  QueueLoadTest() {
    test::start_os();
    init_low_memory_thresholds();
  }

  // Adds buffers of the flow while it has room; gives the bytes added.
  size_t fill(QueueClaim claim, const IpFlow& flow, size_t each = 1000) {
    size_t added = 0;
    while (load.has_room(claim, flow)) {
      add(claim, flow, each);
      added += each;
    }
    return added;
  }
  void add(QueueClaim claim, const IpFlow& flow, size_t length) {
    const std::vector<uint8_t> bytes(length, 'x');
    OutputIOBufPtr& buffer = held.emplace_back(copy_into_output_buffer(bytes, Placement::kBack));
    buffer->claim = claim;
    buffer->flow = flow;
    load.add(*buffer);
  }

  QueueLoad load;
  std::vector<OutputIOBufPtr> held;
};

// A lone flow takes its claim's whole bound; a second one beside it goes on within its share while
// the first waits to be back under its half, until the claim holds an eighth more than its bound;
// and datagrams have a bound of their own.
TEST_F(QueueLoadTest, ALoneFlowTakesTheBoundAndFlowsBesideItShareIt) {
  const uint32_t bound = queue_bound(QueueClaim::kStream);
  EXPECT_GE(fill(QueueClaim::kStream, stream_flow(1)), bound);
  EXPECT_LT(load.bytes(QueueClaim::kStream), bound + 1000);
  EXPECT_TRUE(load.has_room(QueueClaim::kStream, stream_flow(2)));
  add(QueueClaim::kStream, stream_flow(2), 1000);
  EXPECT_FALSE(load.has_room(QueueClaim::kStream, stream_flow(1)));
  fill(QueueClaim::kStream, stream_flow(2));
  EXPECT_GE(load.bytes(QueueClaim::kStream), bound + bound / 8);
  EXPECT_LT(load.bytes(QueueClaim::kStream), bound + bound / 8 + 1000);
  EXPECT_TRUE(load.has_room(QueueClaim::kStack, stream_flow(3)));

  EXPECT_GE(fill(QueueClaim::kDatagram, datagram_flow(0x0A000002, 5004, 7)),
            queue_bound(QueueClaim::kDatagram));
}

// A socket of datagrams that sends to many places in turn is one flow with one share, wherever it
// sends: a voice call beside it goes on, and so do the stack's own packets to those places.
TEST_F(QueueLoadTest, ADatagramSocketIsOneFlowWhereverItSends) {
  constexpr uint32_t kSprayer = 7;
  constexpr uint32_t kVoice = 9;
  constexpr size_t kDatagram = 1372;
  constexpr uint16_t kPlaces = 2000;
  const uint32_t bound = queue_bound(QueueClaim::kDatagram);
  size_t sprayed = 0;
  for (uint16_t place = 0; load.has_room(QueueClaim::kDatagram,
                                         datagram_flow(0x0A000000 + place, 9000 + place, kSprayer));
       place = (place + 1) % kPlaces) {
    add(QueueClaim::kDatagram, datagram_flow(0x0A000000 + place, 9000 + place, kSprayer),
        kDatagram);
    sprayed += kDatagram;
  }
  EXPECT_GE(sprayed, bound);
  EXPECT_LT(sprayed, bound + kDatagram);

  const IpFlow voice = datagram_flow(0x0A000002, 5004, kVoice);
  for (int spoken = 0; spoken < 50; ++spoken) {
    ASSERT_TRUE(load.has_room(QueueClaim::kDatagram, voice)) << "datagram " << spoken;
    add(QueueClaim::kDatagram, voice, 172);
  }
  EXPECT_FALSE(load.has_room(QueueClaim::kDatagram, datagram_flow(0x0A000001, 9001, kSprayer)));
  EXPECT_TRUE(load.has_room(QueueClaim::kStack, datagram_flow(0x0A000001, 9001, 0)));
}

// Newcomers, each with nothing waiting, stop in the claim's reserve: a crowd of them leaves room
// for the stack's own packets.
TEST_F(QueueLoadTest, ACrowdOfNewcomersStopsAtTheReserve) {
  constexpr size_t kDatagram = 1372;
  const uint32_t bound = queue_bound(QueueClaim::kDatagram);
  for (uint32_t sender = 1; sender < QueueLoad::kFlowSlots; ++sender) {
    const IpFlow flow = datagram_flow(0x0A000002, 9000, sender);
    if (load.has_room(QueueClaim::kDatagram, flow)) add(QueueClaim::kDatagram, flow, kDatagram);
  }
  ASSERT_GT(QueueLoad::kFlowSlots * kDatagram, bound + bound / 8 + kDatagram);
  EXPECT_GE(load.bytes(QueueClaim::kDatagram) + kDatagram, bound + bound / 8);
  EXPECT_LT(load.bytes(QueueClaim::kDatagram), bound + bound / 8 + kDatagram);
  EXPECT_TRUE(load.has_room(QueueClaim::kStack, stream_flow(1)));
}

// Once every slot holds a flow, a flow that finds none is held by its claim's bound, and no longer
// passes as one with nothing waiting up to the bound of all together.
TEST_F(QueueLoadTest, AFlowBeyondThoseToldApartIsHeldByItsClaimsBound) {
  for (uint16_t port = 1; port <= QueueLoad::kFlowSlots; ++port) {
    add(QueueClaim::kStream, stream_flow(port), 1);
  }
  const uint32_t bound = queue_bound(QueueClaim::kStream);
  fill(QueueClaim::kStream, stream_flow(QueueLoad::kFlowSlots + 1));
  EXPECT_GE(load.bytes(QueueClaim::kStream), bound);
  EXPECT_LT(load.bytes(QueueClaim::kStream), bound + 1000);
  EXPECT_LT(queue_bound(QueueClaim::kStream), queue_bound(QueueClaim::kStack));
}

}  // namespace
}  // namespace yrn
