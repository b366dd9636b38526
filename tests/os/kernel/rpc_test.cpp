/*
 * Calls procedures through the RPC task, synchronously and asynchronously, and checks results,
 * time limits, aborts and the release of memory. SetUp registers procedures that echo, give no
 * reply or block until released; the blocking one holds the task up, so that later requests queue
 * behind it while a test moves the clock or ends a caller. A callback notes each ended
 * asynchronous call in a shared list under a mutex, and settle waits for the queue to drain before
 * it empties the list.
 */
#include "os/kernel/rpc.h"

#include <gmock/gmock.h>

#include <atomic>
#include <list>
#include <mutex>
#include <string>

#include "os/global_section.h"
#include "os/kernel/events.h"
#include "os/kernel/ipc.h"
#include "os/memory/level.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"
#include "support/library/services.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::TestTask;
using testing::ElementsAre;
using testing::IsEmpty;

enum Procedure : uint32_t { kEcho = 1, kSilent, kHold, kUnknown };

constexpr uint32_t kModule = 0x10000;
constexpr uint32_t kHourMs = 3'600'000;
constexpr uint32_t kEventRelease = 0x1;

RpcData data_of(std::string_view text) {
  const auto length = static_cast<uint32_t>(text.size());
  RpcData data{RPC_AllocMsg(length, kModule), length};
  // When memory runs out the message is null while the length stays as asked.
  if (data.message) std::ranges::copy(text, data.message.get());
  return data;
}

RpcRequest request(uint32_t procedure, std::string_view text = "x", uint32_t timeout_ms = kHourMs) {
  // The echo procedure appends this word to its text, so x comes back as x7.
  return {.caller_word = 7,
          .procedure = procedure,
          .arguments = data_of(text),
          .timeout_ms = timeout_ms};
}

// The result, a colon and the reply.
std::string call(RpcRequest request) {
  RpcData reply;
  const uint32_t result = RPC_CallSync(std::move(request), reply);
  return std::to_string(result) + ":" + std::string(text_of(reply.bytes()));
}

std::atomic<bool> holding{false};
std::mutex ended_mutex;
std::vector<std::string> ended;  // "outcome:arguments:reply"

uint32_t call_async(RpcRequest request) {
  const RpcCallback note = [](RpcOutcome outcome, const RpcRequest& asked, RpcData reply,
                              uintptr_t user_word) {
    EXPECT_EQ(user_word, 99U);
    // Callbacks must run outside the global section.
    EXPECT_EQ(global_section_depth(), 0U);
    const std::lock_guard lock(ended_mutex);
    ended.push_back(std::to_string(static_cast<int>(outcome)) + ":" +
                    std::string(text_of(asked.arguments.bytes())) + ":" +
                    std::string(text_of(reply.bytes())));
  };
  return RPC_CallAsync(std::move(request), note, 99);
}

class Rpc : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::start_services());
    ASSERT_EQ(RPC_Init(), 0U);
    RPC_RegisterProc(kEcho, [](uint32_t, uint32_t caller_word, ByteView arguments) {
      return data_of(std::string(text_of(arguments)) + std::to_string(caller_word));
    });
    RPC_RegisterProc(kSilent, [](uint32_t, uint32_t, ByteView) { return RpcData(); });
    RPC_RegisterProc(kHold, [](uint32_t, uint32_t, ByteView) {
      holding = true;
      wait_for_any_event(kEventRelease);
      return data_of("late");
    });
    blocks_ = pool_blocks_in_use();
  }

  void TearDown() override {
    // The task may release its blocks a little after the caller has its answer.
    EXPECT_TRUE(eventually([&] { return pool_blocks_in_use() == blocks_; }));
  }

  // Keeps the task inside a procedure, so that later requests wait.
  static void hold_server() {
    const RpcCallback ignore = [](RpcOutcome, const RpcRequest&, RpcData, uintptr_t) {};
    RPC_CallAsync(request(kHold), ignore, 0);
    ASSERT_TRUE(eventually([] { return holding.load(); }));
  }
  static void release_server() { VOS_Ev_Write(VOS_GetTaskID("RPCQ"), kEventRelease); }

  // The asynchronous calls that have ended, once every request so far has been served.
  static std::vector<std::string> settle() {
    // Requests are served in order, so once this one is answered the earlier ones have been served
    // too.
    EXPECT_EQ(call(request(kSilent)), "0:");
    const std::lock_guard lock(ended_mutex);
    return std::exchange(ended, {});
  }

  uint32_t blocks_ = 0;
};

TEST_F(Rpc, ASynchronousCallGetsItsOwnAnswer) {
  EXPECT_EQ(call(request(kUnknown)), "3:");
  std::list<TestTask> callers;
  for (const std::string name : {"a", "b", "c", "d"}) {
    callers.emplace_back([name] {
      // Each text is unique, so a reply handed to the wrong caller would show.
      for (int i = 0; i < 200; ++i) {
        const std::string text = name + std::to_string(i);
        ASSERT_EQ(call(request(kEcho, text)), "0:" + text + "7");
      }
    });
  }
  for (TestTask& caller : callers) caller.join();
}

TEST_F(Rpc, AnAsynchronousCallEndsOnceWithItsOutcome) {
  for (const uint32_t procedure : {kEcho, kSilent, kUnknown}) {
    EXPECT_EQ(call_async(request(procedure)), 0U);
  }
  EXPECT_THAT(settle(), ElementsAre("3:x:x7", "3:x:", "1:x:"));

  RpcRequest remote = request(kEcho);
  remote.node = 1;
  EXPECT_EQ(call_async(std::move(remote)), kIpcBadNode);
  RpcRequest overlong = request(kEcho);
  overlong.arguments.length = 0xFFFFFFF8;
  EXPECT_EQ(call(std::move(overlong)), "3:");
  test::advance_clock(2h);
  // This is the call refused for its node: it stays registered and ends through the callback once
  // its hour is over.
  EXPECT_THAT(settle(), ElementsAre("0:x:"));
}

TEST_F(Rpc, CallsTimeOutInOrderAndTheirLateRepliesAreDropped) {
  hold_server();
  call_async(request(kEcho, "patient"));
  call_async(request(kEcho, "second", 1'200'000));
  call_async(request(kEcho, "first", 600'000));
  TestTask caller([] { EXPECT_EQ(call(request(kEcho, "x", 600'000)), "3:"); });
  // The caller has to be waiting before the clock moves, or its time limit would start from the
  // later time.
  caller.wait_until_blocked();
  test::advance_clock(30min);
  caller.join();
  release_server();
  // After 30 minutes the limits of 10 and 20 have passed, in order of deadline rather than of
  // calling; patient has an hour and is still served.
  EXPECT_THAT(settle(), ElementsAre("0:first:", "0:second:", "3:patient:patient7"));
}

TEST_F(Rpc, ACallWhoseReplyIsLostTimesOutWhileTheTaskSleeps) {
  hold_server();
  call_async(request(kSilent));
  {
    const test::FailingAllocations no_memory;
    release_server();
    // The procedures run, but without memory no reply can be sent.
    ASSERT_TRUE(eventually([&] { return no_memory.refused() == 3; }));
    EXPECT_EQ(call(request(kEcho)), "2:");
  }
  EXPECT_THAT(settle(), IsEmpty());
  test::advance_clock(1h);
  // No new request comes to wake the task, so it has to wake itself for the time limit.
  EXPECT_TRUE(eventually([] {
    const std::lock_guard lock(ended_mutex);
    return ended == std::vector<std::string>{"0:x:"};
  }));
}

TEST_F(Rpc, OutstandingCallsAreBoundedAndCanBeAborted) {
  hold_server();
  {
    // Deleting the task at the end of the block must give its call slot back, or the count below
    // would not come out.
    const TestTask deleted_while_waiting([] { call(request(kEcho)); });
    deleted_while_waiting.wait_until_blocked();
  }
  TestTask caller([] { EXPECT_EQ(call(request(kEcho)), "3:"); });
  caller.wait_until_blocked();
  // The held call and the one of caller take two slots, so starting at 2 fills the table exactly.
  for (uint32_t i = 2; i < kRpcMaxCalls; ++i) ASSERT_EQ(call_async(request(kEcho)), 0U);
  EXPECT_EQ(call_async(request(kEcho)), kRpcTooManyCalls);
  // Another node's calls are aborted, so the table stays full and the next call still gets 4.
  RPC_AbortNode(1);
  EXPECT_EQ(call(request(kEcho)), "4:");

  RPC_AbortNode(0);
  caller.join();
  release_server();
  ASSERT_TRUE(eventually([&] { return pool_blocks_in_use() == blocks_; }));
  // The held call has its own callback and the synchronous one has none, hence two fewer.
  EXPECT_EQ(settle(), std::vector<std::string>(kRpcMaxCalls - 2, "0:x:"));
}

TEST_F(Rpc, RefusesBadRegistrationsSizesAndMessages) {
  const RpcHandler handler = [](uint32_t, uint32_t, ByteView) { return RpcData(); };
  EXPECT_EQ(RPC_Init(), kRpcNotStarted);
  EXPECT_EQ(RPC_RegisterProc(kEcho, handler), kRpcBadProcedure);
  EXPECT_EQ(RPC_UnregisterProc(kEcho), 0U);
  EXPECT_EQ(RPC_UnregisterProc(kEcho), kRpcBadProcedure);
  EXPECT_EQ(call(request(kEcho)), "3:");
  // kSilent and kHold still take up two places.
  for (uint32_t i = 2; i < kRpcMaxProcedures; ++i)
    EXPECT_EQ(RPC_RegisterProc(100 + i, handler), 0U);
  EXPECT_EQ(RPC_RegisterProc(kEcho, handler), kRpcBadProcedure);

  for (const uint32_t length : {0U, 0xFFFFFFEFU, 0xFFFFFFF8U}) {
    EXPECT_EQ(RPC_AllocMsg(length, kModule), nullptr) << length;
  }
  for (const auto& [type, length] : {std::pair{1, 15U}, {5, 20U}, {2, 20U}}) {
    IpcMessage forged = IPC_AllocMsg(length, kModule);
    forged.bytes()[0] = static_cast<uint8_t>(type);
    // The send accepts these messages as they are; TearDown then waits until the receiver has let
    // go of them.
    EXPECT_EQ(IPC_Send(kIpcRpc, kIpcOwnNode, kIpcRpc, kIpcSynchronous, forged, length), 0U);
  }
}

}  // namespace
}  // namespace yrn
