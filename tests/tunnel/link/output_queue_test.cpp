#include <gtest/gtest.h>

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

// A stream to one host, told apart by its port.
IpFlow stream_flow(uint16_t port) {
  return {.destination = 0x0A000001,
          .source_port = port,
          .destination_port = 80,
          .protocol = kIpProtocolTcp};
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

// A lone flow takes its claim's whole bound, a second one beside it still gets its first packet
// and then waits until the first is under its half, and datagrams have a bound of their own.
TEST_F(QueueLoadTest, ALoneFlowTakesTheBoundAndFlowsBesideItShareIt) {
  const uint32_t bound = queue_bound(QueueClaim::kStream);
  EXPECT_GE(fill(QueueClaim::kStream, stream_flow(1)), bound);
  EXPECT_LT(load.bytes(QueueClaim::kStream), bound + 1000);
  EXPECT_TRUE(load.has_room(QueueClaim::kStream, stream_flow(2)));
  add(QueueClaim::kStream, stream_flow(2), 1000);
  EXPECT_FALSE(load.has_room(QueueClaim::kStream, stream_flow(2)));
  EXPECT_FALSE(load.has_room(QueueClaim::kStream, stream_flow(1)));

  const IpFlow voice{.destination = 0x0A000002,
                     .source_port = 5004,
                     .destination_port = 5004,
                     .protocol = kIpProtocolUdp};
  EXPECT_GE(fill(QueueClaim::kDatagram, voice), queue_bound(QueueClaim::kDatagram));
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
