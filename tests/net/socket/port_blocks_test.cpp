/*
 * Takes, finds, releases and uses up blocks of ports and checks which numbers come out. The
 * fixture starts the OS layer before each test, and its helpers fold a port, an id or an error
 * into one signed number. The expected values follow from two rules: a block is cut from the top
 * of the highest gap that holds it, and its ports are handed out from the bottom.
 */
#include "net/socket/port_blocks.h"

#include <gtest/gtest.h>

#include "net/socket/errors.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

class PortBlocks : public testing::Test {
 protected:
  PortBlocks() { test::start_os(); }

  static int32_t take_block(uint32_t count) {
    return SOCK_RegPortBlock(kAfInet, count, kDeliverCopy, [](const SOCK_CBKINF_S&) {});
  }

  static int32_t block_at(uint16_t port) {
    const PortBlock* block = SOCK_FindPortBlock(port);
    return block ? static_cast<int32_t>(block->ulId) : 0;
  }

  static int32_t next_port(uint32_t id) {
    uint16_t port = 0;
    const int32_t error = SOCK_AllocBlockPort(id, port);
    return error != 0 ? error : port;
  }
};

TEST_F(PortBlocks, TakeTheHighestGapThatHoldsThem) {
  const test::ExpectNoPoolLeak no_leak;
  const int32_t first = take_block(100);
  const int32_t second = take_block(100);
  EXPECT_EQ(block_at(65535), first);
  EXPECT_EQ(block_at(65436), first);
  EXPECT_EQ(block_at(65435), second);
  EXPECT_EQ(block_at(65335), 0);

  EXPECT_EQ(SOCK_UnregPortBlock(first), 0);
  EXPECT_EQ(SOCK_UnregPortBlock(first), kPortsUnknown);
  // Releasing first frees 65436 to 65535. These 50 take the upper half, from 65486, and leave 50
  // ports. That is too few for 51, which go below second, to 65285 through 65335. The last 50 then
  // fit the rest of the gap exactly.
  const int32_t in_the_gap = take_block(50);
  EXPECT_NE(in_the_gap, second);
  EXPECT_EQ(next_port(in_the_gap), 65486);
  EXPECT_EQ(next_port(take_block(51)), 65285);
  EXPECT_EQ(next_port(take_block(50)), 65436);
  SOCK_InitPortBlocks();
}

TEST_F(PortBlocks, StayAboveTheOrdinaryPorts) {
  EXPECT_EQ(SOCK_RegPortBlock(kAfIsIs, 1, 0, nullptr), kEProtoNoSupport);
  EXPECT_EQ(SOCK_RegPortBlock(kAfInet, 1, 0, nullptr), kPortsNoFunction);
  EXPECT_EQ(take_block(0), kPortsBadCount);
  EXPECT_EQ(take_block(15536), kPortsBadCount);
  // Blocks lie in 50001 to 65535, which is 15535 ports. This one fills the range, so a single port
  // more finds no gap.
  EXPECT_EQ(next_port(take_block(15535)), 50001);
  EXPECT_EQ(take_block(1), kPortsExhausted);
}

TEST_F(PortBlocks, NeverHandOutAPortTwice) {
  const int32_t id = take_block(9);
  for (int32_t port = 65527; port <= 65535; ++port) ASSERT_EQ(next_port(id), port);
  EXPECT_EQ(next_port(id), kPortsExhausted);

  EXPECT_EQ(SOCK_FreeBlockPort(id, 65526), kPortsUnknown);
  // Freeing 65535 twice succeeds both times, yet it must come out once, after 65527, the lowest
  // free port.
  for (const uint16_t port : {65535, 65527, 65535}) EXPECT_EQ(SOCK_FreeBlockPort(id, port), 0);
  EXPECT_EQ(next_port(id), 65527);
  EXPECT_EQ(next_port(id), 65535);
  EXPECT_EQ(next_port(id), kPortsExhausted);
}

}  // namespace
}  // namespace yrn
