#include "os/vos_queue.h"

#include <gmock/gmock.h>

#include <list>
#include <string>

#include "os/config.h"
#include "os/queue.h"
#include "os/wait_queue.h"
#include "support/library/console.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;
using test::TestTask;
using testing::ContainsRegex;
using testing::HasSubstr;

constexpr uint32_t kLength = 8;

VosQueueId make_queue(const char* name, uint32_t capacity,
                      VosQueueMode mode = VosQueueMode::kFifo) {
  test::start_os();
  VosQueueId id = 0;
  EXPECT_EQ(VOS_QueueCreate(name, capacity, id, mode, kLength), VOS_OK);
  return id;
}

// The message; or "!" and the last digits of the error.
std::string read(VosQueueId id, std::optional<uint32_t> timeout_ms = std::nullopt) {
  std::array<uint8_t, kLength> buffer{};
  const uint32_t length =
      timeout_ms ? VOS_QueueRead(id, *timeout_ms, buffer) : VOS_QueueAsyRead(id, buffer);
  if (length == kVosInvalid) return "!" + std::to_string(VOS_GetErrorNo() - kVosQueueBadArgument);
  return std::string(text_of({buffer.data(), length}));
}

std::string display_of(VosQueueId id) {
  return test::printed_by([id] { VOS_ShowQueueInfo(id); });
}

TEST(VosQueues, PassEveryMessageBetweenTasksAndEndEmpty) {
  constexpr int kMessages = 2000;
  const VosQueueId id = make_queue(nullptr, 2);
  TestTask writer([id] {
    for (int i = 0; i < kMessages; ++i) {
      ASSERT_EQ(VOS_QueueWrite(id, bytes_of(std::to_string(i)), kWaitForever), VOS_OK);
    }
  });
  test::run_in_task([id] {
    for (int i = 0; i < kMessages; ++i) ASSERT_EQ(read(id, kWaitForever), std::to_string(i));
  });
  writer.join();
  EXPECT_EQ(VOS_QueueGetMsgNum(id), 0U);
  EXPECT_THAT(display_of(id), HasSubstr(",MSG_Q_FIFO,   0\r\n"));
  EXPECT_EQ(VOS_GetQueueID(VOS_GetQueueName(id)), id);
}

TEST(VosQueues, PutUrgentMessagesFirstAndRefuseBadTransfers) {
  const VosQueueId id = make_queue("Q", 3);
  vos_config().check_message_overload = true;
  EXPECT_EQ(VOS_QueueAsyWrite(id, bytes_of("last")), VOS_OK);
  EXPECT_EQ(VOS_QueueUrgAsyWrite(id, bytes_of("second")), VOS_OK);
  test::run_in_task([id] {
    EXPECT_THAT(test::printed_by([id] { VOS_QueueUrgWrite(id, bytes_of("first"), kWaitForever); }),
                HasSubstr("The normal queue are overloading!"));
  });
  EXPECT_EQ(VOS_QueueAsyWrite(id, bytes_of("full")), kVosQueueNotWritten);
  EXPECT_EQ(VOS_QueueAsyWrite(id, bytes_of("too long!")), kVosQueueBadArgument);
  EXPECT_EQ(VOS_QueueAsyWrite(id, {}), kVosQueueBadArgument);
  EXPECT_EQ(VOS_QueueAsyWrite(id + 1, bytes_of("free")), kVosQueueNotInUse);
  EXPECT_EQ(VOS_QueueWrite(id, bytes_of("no task"), 1), kVosQueueCallerIsNoTask);
  std::array<uint8_t, kLength - 1> short_buffer{};
  EXPECT_EQ(VOS_QueueAsyRead(id, short_buffer), kVosInvalid);
  EXPECT_EQ(read(id, 1), "!8");
  EXPECT_EQ(read(kMaxQueues + 1), "!0");

  EXPECT_EQ(VOS_QueueGetMsgNum(id), 3U);
  for (const char* expected : {"first", "second", "last", "!4"}) EXPECT_EQ(read(id), expected);
}

TEST(VosQueues, AreKnownByNameAndCounted) {
  const VosQueueId id = make_queue("ABCDE", 5);
  VosQueueId other = 0;
  EXPECT_EQ(VOS_QueueCreate("ABCD", 1, other, VosQueueMode::kFifo, 1), kVosQueueNotCreated);
  EXPECT_EQ(other, kVosInvalid);
  EXPECT_EQ(VOS_QueueCreate("X", 0, other, VosQueueMode::kFifo, 1), kVosQueueBadArgument);
  EXPECT_EQ(VOS_QueueCreate("X", 1, other, VosQueueMode{2}, 1), kVosQueueBadArgument);
  EXPECT_EQ(VOS_GetQueueID("ABCD"), id);
  EXPECT_EQ(VOS_GetQueueID("ABCDE"), kVosInvalid);
  uint32_t capacity = 0;
  EXPECT_EQ(VOS_QueueGetMaxNum(id, capacity), VOS_OK);
  EXPECT_EQ(capacity, 5U);
  EXPECT_THAT(display_of(0), ContainsRegex("Current Queue Count = 1 .*0x300 .*\nABCD, "));

  for (uint32_t count = 1; count < kMaxQueues; ++count) make_queue(nullptr, 1);
  EXPECT_EQ(VOS_QueueCreate("X", 1, other, VosQueueMode::kFifo, 1), kVosQueueTableFull);
  VOS_QueueDeleteAll();
  EXPECT_EQ(VOS_QueueGetCurrentNum(), 0U);
  EXPECT_EQ(VOS_QueueGetTotalCreated(), kMaxQueues);
  EXPECT_EQ(VOS_QueueDelete(id), kVosQueueBadArgument);
  EXPECT_EQ(display_of(id), "Invalid QueueID.");
  EXPECT_EQ(make_queue("ABCD", 1), id);
}

TEST(VosQueues, ListTheirWaitersUntilATimeOutOrADeletion) {
  const VosQueueId id = make_queue("FULL", 1, VosQueueMode::kPriority);
  VOS_WaitQueueInit();
  VOS_QueueAsyWrite(id, bytes_of("x"));
  std::list<TestTask> writers;
  const auto add_writer = [&](const char* name, uint32_t priority, uint32_t timeout_ms) {
    const auto write = [=] {
      EXPECT_EQ(VOS_QueueWrite(id, bytes_of("y"), timeout_ms), kVosQueueNotWritten);
    };
    writers.emplace_back(write, name, priority).wait_until_blocked();
  };
  add_writer("GONE", 32, kWaitForever);
  add_writer("STAY", 96, kWaitForever);
  add_writer("LATE", 160, 3'600'000);
  EXPECT_THAT(display_of(id), ContainsRegex("PRIORITY,   3.*NULL .*LATE.*STAY.*GONE"));
  EXPECT_THAT(display_of(id), HasSubstr("\r\n\xD0\xB4\xD7\xE8\xC8\xFB"));  // the heading, in GBK

  writers.pop_front();
  test::advance_clock(1h);
  writers.back().join();
  EXPECT_THAT(display_of(id), ContainsRegex("PRIORITY,   1.*NULL [^T]*TaskName : STAY [^N]*$"));

  EXPECT_EQ(VOS_QueueDelete(id), VOS_OK);
  ASSERT_EQ(make_queue("NEXT", 1), id);
  writers.front().join();
  EXPECT_THAT(display_of(id), ContainsRegex("FIFO,   0.*NULL .*NULL "));
}

}  // namespace
}  // namespace yrn
