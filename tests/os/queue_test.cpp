#include "os/queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os/osal_queue.h"
#include "support/library/console.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;
using test::TestTask;

QueueId make_queue(uint32_t capacity, uint32_t flags = kLogQueBlocking,
                   const char* name = nullptr) {
  test::start_os();
  QueueId id = 0;
  EXPECT_EQ(VOS_Log_Que_Create(name, capacity, sizeof(QueueMessage), flags, id), VOS_OK);
  return id;
}

uint32_t write(QueueId id, std::string_view text, uint32_t flags = 0, uint32_t timeout_ms = 0) {
  return VOS_Log_Que_Write(id, bytes_of(text), flags, timeout_ms);
}

struct Read {
  uint32_t result = 0;
  std::string text;
};

Read read(QueueId id, uint32_t flags = 0, uint32_t timeout_ms = 0, size_t room = 32) {
  std::vector<uint8_t> buffer(room);
  uint32_t length = 0;
  const uint32_t result = VOS_Log_Que_Read(id, buffer, flags, timeout_ms, length);
  return {result, std::string(text_of(ByteView(buffer).first(length)))};
}

TEST(LogicalQueues, KeepOrderAndLengthsWithUrgentMessagesFirst) {
  const QueueId id = make_queue(4);
  EXPECT_EQ(write(id, "second", kLogQueUrgent), VOS_OK);
  EXPECT_EQ(write(id, ""), VOS_OK);
  EXPECT_EQ(write(id, "fourth, cut short"), VOS_OK);
  EXPECT_EQ(write(id, "first", kLogQueUrgent), VOS_OK);
  EXPECT_EQ(write(id, "x"), kLogQueFull);
  EXPECT_EQ(write(id, "x", kLogQueUrgent), kLogQueFull);

  for (const char* text : {"first", "second", ""}) EXPECT_EQ(read(id).text, text);
  EXPECT_EQ(read(id, 0, 0, 6).text, "fourth");
  EXPECT_EQ(read(id).result, kLogQueEmpty);
}

TEST(LogicalQueues, RefuseBadRequests) {
  const QueueId id = make_queue(0, kLogQueNonBlocking);
  uint32_t capacity = 0;
  EXPECT_EQ(VOS_Log_GetMaxNum(id, capacity), VOS_OK);
  EXPECT_EQ(capacity, 100U);
  EXPECT_EQ(VOS_Log_GetMaxNum(0, capacity), kLogQueBadId);
  EXPECT_EQ(write(0, "x"), kLogQueNotInUse);
  EXPECT_EQ(read(kMaxQueues + 1).result, kLogQueBadId);
  EXPECT_EQ(write(id, std::string(33, 'x')), kLogQueBadArgument);
  EXPECT_EQ(read(id, 0, 0, 0).result, kLogQueBadArgument);
  EXPECT_EQ(read(id, kLogQueWait).result, kLogQueCannotWait);
  EXPECT_EQ(write(id, "x", kLogQueWait), kLogQueCannotWait);

  for (QueueId more = 1; more < kMaxQueues; ++more) make_queue(1);
  QueueId none = 0;
  EXPECT_EQ(VOS_Log_Que_Create(nullptr, 1, 1, 0, none), kLogQueTableFull);
  EXPECT_EQ(test::printed_by([] { EXPECT_EQ(VOS_Log_Que_FindFree(), 0U); }),
            "\r\nSearch Que:fail ! Please Increase Que_Num.");
}

TEST(LogicalQueues, ANameIsHeldExactlyWhileItsQueueExists) {
  QueueId id = 0;
  test::run_in_task([&] {
    EXPECT_EQ(VOS_Log_Que_Create("CMTMQ", 0x10000000, 0xFFFFFFFC, 0, id), kLogQueNoMemory);
    const QueueId made = make_queue(1, kLogQueBlocking, "CMTMQ");
    EXPECT_EQ(VOS_Log_Que_Create("CMTM", 1, 1, 0, id), kLogQueNameTaken);
    EXPECT_EQ(VOS_Log_Que_GetID("CMTMX", id), VOS_OK);
    EXPECT_EQ(id, made);
    VOS_Log_Que_DeleteByTask(VOS_GetCurrentTaskID());
  });
  EXPECT_FALSE(VOS_Log_Que_CheckIDValid(id));
  EXPECT_EQ(VOS_Log_Que_GetID("CMTM", id), kLogQueNameUnknown);
  EXPECT_EQ(id, 0U);
  make_queue(1, 0, "CMTM");
}

TEST(LogicalQueues, WaitsTimeOut) {
  const QueueId id = make_queue(1);
  test::run_in_task([&] {
    EXPECT_EQ(read(id, kLogQueWait, 5).result, kLogQueReadTimedOut);
    write(id, "x");
    EXPECT_EQ(write(id, "y", kLogQueWait, 5), kLogQueWriteTimedOut);
    EXPECT_EQ(VOS_GetTaskStatus(VOS_GetCurrentTaskID()), 0U);
  });
}

TEST(LogicalQueues, DeletionEndsWaitsEvenIfTheIdIsTakenAgain) {
  const QueueId empty = make_queue(1);
  const QueueId full = make_queue(1);
  write(full, "x");
  TestTask reader([&] { EXPECT_EQ(read(empty, kLogQueWait).result, kLogQueReadTimedOut); });
  TestTask writer([&] { EXPECT_EQ(write(full, "y", kLogQueWait), kLogQueWriteTimedOut); });
  reader.wait_until_blocked();
  writer.wait_until_blocked();
  EXPECT_STREQ(VOS_GetTaskStatusString(reader.id()), "queblock");
  EXPECT_STREQ(VOS_GetTaskStatusString(writer.id()), "writequeblock");

  VOS_T_Suspend(reader.id());
  EXPECT_EQ(VOS_Log_Que_Delete(empty), VOS_OK);
  ASSERT_EQ(make_queue(1), empty);
  write(empty, "for the new owner");
  VOS_T_Resume(reader.id());
  EXPECT_EQ(VOS_Log_Que_Delete(full), VOS_OK);
  reader.join();
  writer.join();
  EXPECT_EQ(read(empty).text, "for the new owner");
}

TEST(LogicalQueues, WaitingAndPollingUsersPassEveryMessageOnce) {
  constexpr uintptr_t kEach = 5000;
  const QueueId id = make_queue(3);
  std::vector<std::atomic<int>> arrivals(2 * kEach);

  const auto produce = [&](uint32_t flags, uintptr_t first) {
    for (uintptr_t number = first; number < first + kEach; ++number) {
      const QueueMessage message{reinterpret_cast<uintptr_t>(new uintptr_t(number)), 0, 0, number};
      while (VOS_Log_Que_Write(id, bytes_at(&message, sizeof message), flags, 0) != VOS_OK) {
        std::this_thread::sleep_for(1us);
      }
    }
  };
  const auto consume = [&](uint32_t flags) {
    for (uintptr_t count = 0; count < kEach; ++count) {
      QueueMessage message{};
      uint32_t length = 0;
      while (VOS_Log_Que_Read(id, mutable_bytes_at(&message, sizeof message), flags, 0, length)) {
        std::this_thread::sleep_for(1us);
      }
      const std::unique_ptr<uintptr_t> number(reinterpret_cast<uintptr_t*>(message[0]));
      EXPECT_EQ(*number, message[3]);
      ++arrivals.at(*number);
    }
  };
  {
    const std::jthread threads[] = {std::jthread(produce, kLogQueWait, 0),
                                    std::jthread(produce, kLogQueNoWait, kEach),
                                    std::jthread(consume, kLogQueNoWait)};
    test::run_in_task([&] { consume(kLogQueWait); });
  }
  EXPECT_EQ(std::ranges::count(arrivals, 1, [](const auto& n) { return n.load(); }), 2 * kEach);
}

TEST(QueueAdaptor, MapsPrioritiesAndResults) {
  test::start_os();
  QueueId id = 0;
  ASSERT_EQ(OSAL_QueCreate("OSAL", 2, 8, id), kOsalOk);
  EXPECT_EQ(OSAL_QueCreate("OSAL", 2, 8, id), kOsalNotCreated);
  EXPECT_EQ(OSAL_QueWrite(id, bytes_of("normal"), kLogQueWait, 0, 128), kOsalOk);
  EXPECT_EQ(OSAL_QueWrite(id, bytes_of("urgent"), kLogQueNoWait, 0, 0), kOsalOk);
  EXPECT_EQ(OSAL_QueWrite(id, bytes_of("full"), kLogQueWait, 1, 128), kOsalUnavailable);
  EXPECT_EQ(read(id).text, "urgent");
  EXPECT_EQ(OSAL_QueDelete(id), kOsalOk);
  EXPECT_EQ(OSAL_QueDelete(id), kOsalFailed);
}

}  // namespace
}  // namespace yrn
