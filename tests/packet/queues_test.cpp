// The test plays the SOCK task and runs the passes itself.

#include "packet/queues.h"

#include <gmock/gmock.h>

#include <utility>
#include <vector>

#include "host/immortal.h"
#include "os/memory/allocate.h"
#include "os/memory/level.h"
#include "os/memory/setup.h"

namespace yrn {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr PacketQueue kIp = PacketQueue::kIpInput;
constexpr PacketQueue kIcmp = PacketQueue::kIcmpReflect;
constexpr PacketQueue kInterface = PacketQueue::kInterfaceInput;

Immortal<std::vector<int>> handled;

int number_of(const MBUF_S& packet) { return load<int>(packet.first.data); }

void record(PacketPtr packet) {
  EXPECT_EQ(packet->next_packet, nullptr);
  handled->push_back(number_of(*packet));
}

void add(PacketQueue id, std::initializer_list<int> numbers) {
  for (const int number : numbers) {
    enqueue(id, MBUF_CreateByCopyBuffer(0, bytes_at(&number, sizeof number), MbufType::kData,
                                        kMemPlatform));
  }
}

void open(PacketQueue id, uint32_t budget, uint32_t limit = 0, PacketFilter filter = nullptr) {
  ASSERT_EQ(QUE_Register(id, budget, record, filter, limit), 0U);
  ASSERT_EQ(QUE_Activate(id), 0U);
}

// What a pass handles, if one was asked for.
std::vector<int> next_pass() {
  if (take_schedule_request()) QUE_Schedule();
  return std::exchange(*handled, {});
}

class PacketQueues : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(VOS_BlkMemInit(), 0U); }
  void TearDown() override {
    EXPECT_FALSE(take_schedule_request());
    EXPECT_EQ(pool_blocks_in_use(), 0U);
  }
};

TEST_F(PacketQueues, APassServesEachQueueItsBudgetInTheOrderOfTheIds) {
  open(kInterface, 1);
  open(kIp, 2);
  open(kIcmp, 9);
  add(kInterface, {50, 51});
  add(kIp, {20, 21, 22});
  add(kIcmp, {30});
  EXPECT_THAT(next_pass(), ElementsAre(20, 21, 30, 50));
  EXPECT_THAT(next_pass(), ElementsAre(22, 51));
}

TEST_F(PacketQueues, ABurstAsksForPassesOnTheWayAndLeavesNoPacketBehind) {
  open(kIp, 100);
  {
    const PacketBurst burst;
    add(kIp, {1});
    EXPECT_THAT(next_pass(), IsEmpty());
    for (int i = 0; i < 40; ++i) add(kIp, {i});
    EXPECT_EQ(next_pass().size(), 41U);
    add(kIp, {2});
  }
  EXPECT_THAT(next_pass(), ElementsAre(2));
}

TEST_F(PacketQueues, AQueueThatIsBehindTakesNothingOnAndDropsAtItsLimit) {
  open(kIp, 1, 3);
  add(kIp, {1, 2, 3, -1});
  EXPECT_THAT(next_pass(), ElementsAre(1));
  add(kIp, {4, 5, 6, -1});
  EXPECT_THAT(next_pass(), ElementsAre(2));
  add(kIp, {-1});
  for (int number = 3; number <= 6; ++number) EXPECT_THAT(next_pass(), ElementsAre(number));
}

TEST_F(PacketQueues, AHandlerMayQueueForTheNextPass) {
  const auto reflect = [](PacketPtr packet) { enqueue(kIcmp, std::move(packet)); };
  ASSERT_EQ(QUE_Register(kIp, 1, reflect, nullptr, 0), 0U);
  ASSERT_EQ(QUE_Activate(kIp), 0U);
  open(kIcmp, 1);
  add(kIp, {1});
  EXPECT_THAT(next_pass(), IsEmpty());
  EXPECT_THAT(next_pass(), ElementsAre(1));
}

TEST_F(PacketQueues, ActivatingAsksForThePassThatWaitingPacketsMissed) {
  open(kIp, 9);
  ASSERT_EQ(QUE_Deactivate(kIp), 0U);
  add(kIp, {1, 2});
  EXPECT_THAT(next_pass(), IsEmpty());
  ASSERT_EQ(QUE_Activate(kIp), 0U);
  EXPECT_THAT(next_pass(), ElementsAre(1, 2));
}

TEST_F(PacketQueues, PacketsOfNoQueueOrOfOneRegisteredAnewAreFreed) {
  add(PacketQueue{0}, {1});
  add(PacketQueue{6}, {2});
  open(kIp, 1);
  add(kIp, {3, 4});
  EXPECT_THAT(next_pass(), ElementsAre(3));
  add(kIp, {5});
  open(kIp, 1, 10);
  EXPECT_THAT(next_pass(), IsEmpty());
}

TEST_F(PacketQueues, PurgingFreesTheMatchesOfBothLists) {
  open(kIp, 2, 0, [](const MBUF_S& packet, uintptr_t low, uintptr_t high) {
    return std::cmp_greater_equal(number_of(packet), low) &&
           std::cmp_less_equal(number_of(packet), high);
  });
  add(kIp, {1, 2, 3, 4});
  EXPECT_THAT(next_pass(), ElementsAre(1, 2));
  add(kIp, {5, 6});
  EXPECT_EQ(QUE_PurgeMatched(kIp, 4, 5), 0U);
  EXPECT_THAT(next_pass(), ElementsAre(3, 6));
}

TEST_F(PacketQueues, StatesLimitsAndBudgetsAreChecked) {
  EXPECT_EQ(QUE_Register(PacketQueue{6}, 1, record, nullptr, 0), 1U);
  EXPECT_EQ(QUE_Activate(kIp), 1U);
  EXPECT_EQ(QUE_IncreaseMaxLen(kIp, 1), 1U);
  open(kIp, 1000, 10001);
  EXPECT_EQ(QUE_Activate(kIp), 1U);

  EXPECT_EQ(QUE_IncreaseMaxLen(kIp, UINT32_MAX), 0U);
  EXPECT_EQ(QUE_GetMaxLen(kIp), 1024U);
  EXPECT_EQ(QUE_DecreaseMaxLen(kIp, 2000), 0U);
  EXPECT_EQ(QUE_GetMaxLen(kIp), 0U);

  EXPECT_EQ(QUE_AdjustBudget(kIp, 25), 1U);
  EXPECT_EQ(QUE_AdjustBudget(kIp, -1000), 1U);
  EXPECT_EQ(QUE_AdjustBudget(kIp, 24), 0U);
  EXPECT_EQ(QUE_GetBudget(kIp), 1024U);

  EXPECT_EQ(QUE_Unregister(kIp), 0U);
  EXPECT_EQ(QUE_Unregister(kIp), 1U);
  EXPECT_EQ(QUE_Deactivate(kIp), 1U);
}

}  // namespace
}  // namespace yrn
