/*
 * Registers, removes and generates four-character names and checks that a taken name is refused.
 * Block memory is set up first, since the registry needs an allocation for its table; 0 means
 * success and 1 refusal.
 */
#include "os/name_registry.h"

#include <gtest/gtest.h>

#include "os/kernel/product.h"
#include "os/memory/setup.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

TEST(NameRegistry, ANameIsTakenUntilItIsUnregistered) {
  ASSERT_EQ(VOS_BlkMemInit(), 0U);
  ASSERT_EQ(VOS_NameInit(), 0U);
  const ObjectName name("\x01KTM");
  const ObjectName in_the_same_bucket("\x66KTM");
  EXPECT_EQ(VOS_NameUnregister(name), 1U);
  EXPECT_EQ(VOS_NameRegister(name), 0U);
  EXPECT_EQ(VOS_NameRegister(name), 1U);
  // Sharing a bucket does not make a name taken, and removing one leaves its neighbour registered.
  EXPECT_EQ(VOS_NameRegister(in_the_same_bucket), 0U);
  EXPECT_EQ(VOS_NameUnregister(name), 0U);
  EXPECT_EQ(VOS_NameRegister(in_the_same_bucket), 1U);
  EXPECT_EQ(VOS_NameRegister(name), 0U);
}

TEST(NameRegistry, GeneratingSkipsTakenNamesAndFailsWithoutMemory) {
  ASSERT_EQ(VOS_BlkMemInit(), 0U);
  ASSERT_EQ(VOS_NameInit(), 0U);
  // Taking this name beforehand makes the generator move on to the next, with 0x81 in front.
  ASSERT_EQ(VOS_NameRegister(ObjectName("\x80\x7F\x7F\x7F")), 0U);
  ObjectName name;
  EXPECT_EQ(VOS_NameGenerate(name), 0U);
  EXPECT_EQ(name.text(), "\x81\x7F\x7F\x7F");
  // VOS_NameGenerate has already registered the name it gave.
  EXPECT_EQ(VOS_NameRegister(name), 1U);

  const test::FailingAllocations no_memory;
  EXPECT_EQ(VOS_NameGenerate(name), 1U);
}

TEST(NameRegistry, WithoutATableTheProductDoesNotStart) {
  ASSERT_EQ(VOS_BlkMemInit(), 0U);
  const test::FailingAllocations once(0, 1);
  EXPECT_EQ(VOS_Start(), 1U);
  ObjectName name("SKTM");
  EXPECT_EQ(VOS_NameRegister(name), 1U);
  EXPECT_EQ(VOS_NameGenerate(name), 1U);
}

}  // namespace
}  // namespace yrn
