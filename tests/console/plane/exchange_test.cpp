/*
 * Sends configuration requests through CFG_SendMsg to modules of both kinds: one whose handler
 * runs as a direct call, and one that reads requests from a queue in its own task and sends
 * replies to the request's reply queue. The fixture registers one of each for every test. Its pool
 * check spans setup to teardown, so a request or reply that nobody frees fails the test, even
 * where no line mentions it.
 */
#include "console/plane/exchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"
#include "support/wait.h"

namespace yrn {
namespace {

constexpr uint32_t kDirect = 0x1750000;
constexpr uint32_t kQueued = 0x1400000;
// The fixture registers no module under this id, so a request to it finds no owner unless a test
// registers one.
constexpr uint32_t kNobody = 0x3910000;
// Registered with the queued module as the event that announces a request; release_held raises the
// same one.
constexpr uint32_t kWake = 0x1;
constexpr uint32_t kStop = 0x2;
constexpr uint32_t kHandlerError = 5;

std::atomic<uint32_t> direct_calls{0};

// Answers with a reply of its own, or, for the OID ...01, fails with the request itself.
uint32_t direct_handler(CfgMsg* request, CfgMsg*& reply) {
  ++direct_calls;
  // request_to(kDirect, 1) builds OID 0x1750101, whose low byte is 1, while its default parameter
  // 2 takes the normal path.
  if ((CFG_GetLastParaOID(request) & 0xFF) == 1) {
    CFG_SetMsgError(request, kHandlerError, kCfgWholeRequest);
    // The request itself travels back as the reply, so it must not be freed here.
    reply = request;
    return 0;
  }
  const uint32_t created = CFG_CreateReplyMsg(request, reply);
  // Freed only now, because the reply is made from it.
  CFG_FreeMsg(request);
  return created;
}

uint32_t override_handler(CfgMsg* request, CfgMsg*& reply) {
  CFG_SetMsgError(request, 77, 3);
  reply = request;
  return 1;  // only the reply's error counts
}

// How the queued module treats what it reads. Under kHold it keeps requests unanswered until the
// mode has changed and another wake arrives.
enum class Answer { kReply, kWrongSequence, kError, kHold };

// A module in queue mode with a task of its own, woken by an event.
class QueuedModule {
 public:
  QueuedModule() {
    // The queue comes before the task, since serve reads from queue_ as soon as it is woken.
    EXPECT_EQ(VOS_Que_Create("MODQ", 10, kQueBlocking, queue_), 0U);
    task_ = std::make_unique<test::TestTask>([this] { serve(); }, "MODT");
  }
  ~QueuedModule() {
    // The task has to be stopped and joined before its queue goes away.
    VOS_Ev_Write(task_->id(), kStop);
    task_->join();
    VOS_Que_Delete(queue_);
  }

  uint32_t task() const { return task_->id(); }
  uint32_t queue() const { return queue_; }
  std::atomic<Answer> answer{Answer::kReply};
  std::atomic<uint32_t> handled{0};

  // Set answer to something other than kHold first: serve looks at it after waking and would
  // otherwise keep holding.
  void release_held() { VOS_Ev_Write(task_->id(), kWake); }

 private:
  void serve() {
    std::vector<CfgMsg*> held;
    for (;;) {
      const uint32_t events = wait_for_any_event(kWake | kStop);
      if (events & kStop) break;
      if (answer != Answer::kHold) {
        for (CfgMsg* request : held) reply_to(request);
        held.clear();
      }
      CfgQueueMsg record{};
      // Reads until the queue is empty, as one event bit may stand for several requests.
      while (VOS_Que_Read(queue_, record, kVosNoWait) == 0) {
        EXPECT_EQ(record.module_id, kQueued);
        if (answer == Answer::kHold) {
          held.push_back(record.message);
        } else {
          reply_to(record.message);
        }
      }
    }
    // Requests still held at the stop have no other owner left and would count as a leak.
    for (CfgMsg* request : held) CFG_FreeMsg(request);
  }

  void reply_to(CfgMsg* request) {
    CfgMsg* reply = nullptr;
    ASSERT_EQ(CFG_CreateReplyMsg(request, reply), 0U);
    CFG_FreeMsg(request);
    if (answer == Answer::kWrongSequence) reply->sequence += 1000;
    if (answer == Answer::kError) CFG_SetMsgError(reply, kHandlerError, 2);
    // Counted before the reply leaves, so a sender that has its reply also sees the new count.
    ++handled;
    EXPECT_EQ(CFG_SendReply(reply), 0U);
  }

  uint32_t queue_ = 0;
  std::unique_ptr<test::TestTask> task_;
};

class Exchange : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::start_os();
    CFG_PlaneInit();
  }

  void SetUp() override {
    // Starts first here and ends last in TearDown, so that everything the fixture itself allocates
    // falls within the check.
    no_leak_.emplace();
    ASSERT_EQ(CFG_RegModule(kDirect, 0, 0, 0, direct_handler), 0U);
    // Has to precede the registration below, which needs the ids of the module's task and queue.
    module_.emplace();
    ASSERT_EQ(CFG_RegModule(kQueued, module_->task(), module_->queue(), kWake, nullptr), 0U);
    test::run_in_task([this] { ASSERT_EQ(CFG_CreateReplyQueue("REPQ", reply_queue_), 0U); });
  }

  void TearDown() override {
    test::run_in_task([this] { EXPECT_EQ(CFG_DeleteReplyQueue(reply_queue_), 0U); });
    module_.reset();
    EXPECT_EQ(CFG_UnregModule(kDirect), 0U);
    EXPECT_EQ(CFG_UnregModule(kQueued), 0U);
    no_leak_.reset();
  }

  // Builds a request with one record; for kQueued and the default parameter the OID is 0x1400102.
  // Sending hands the request over, whatever the outcome, so tests never free it.
  CfgMsg* request_to(uint32_t module, uint32_t parameter = 2) const {
    CfgMsg* request = nullptr;
    EXPECT_EQ(CFG_CreateMsg(kCfgModuleCommandLine, reply_queue_, request), 0U);
    EXPECT_EQ(CFG_AddMsgPara(request, 0, module | 0x100 | parameter, kCfgParaU32, 1, 4), 0U);
    return request;
  }

  struct Outcome {
    uint32_t result;
    uint32_t error_index;
    bool replied;
  };

  // Sends from a task and frees the reply, leaving tests only the fact that one came. A timeout of
  // 0 does not give up at once: the queued module's answers are awaited with it.
  Outcome send(CfgMsg* request, uint32_t timeout_ms = 0, CfgMsgHandler handler = nullptr) {
    // The 12345 is a marker that shows whether CFG_SendMsg wrote an error index.
    Outcome outcome{0, 12345, false};
    test::run_in_task([&] {
      CfgMsg* reply = nullptr;
      outcome.result = CFG_SendMsg(request, timeout_ms, reply, outcome.error_index, handler);
      outcome.replied = reply != nullptr;
      if (reply) {
        EXPECT_EQ(CFG_CheckMsg(reply), 0U);
        CFG_FreeMsg(reply);
      }
    });
    return outcome;
  }

  std::optional<test::ExpectNoPoolLeak> no_leak_;
  std::optional<QueuedModule> module_;
  uint32_t reply_queue_ = 0;
};

TEST_F(Exchange, ADirectModuleAnswersInTheSendersTask) {
  // The counter is shared by the whole process and never reset, so only the difference counts.
  const uint32_t before = direct_calls;
  const Outcome outcome = send(request_to(kDirect));
  EXPECT_EQ(outcome.result, 0U);
  EXPECT_TRUE(outcome.replied);
  EXPECT_EQ(outcome.error_index, 12345U) << "a success leaves the index alone";
  EXPECT_EQ(direct_calls, before + 1);
}

TEST_F(Exchange, AHandlersErrorComesBackWithItsIndexAndNoReply) {
  Outcome outcome = send(request_to(kDirect, 1));
  EXPECT_EQ(outcome.result, kHandlerError);
  EXPECT_EQ(outcome.error_index, kCfgWholeRequest);
  EXPECT_FALSE(outcome.replied);

  // The handler given with the call is used instead of the registered one, hence 77 and 3.
  outcome = send(request_to(kDirect), 0, override_handler);
  EXPECT_EQ(outcome.result, 77U);
  EXPECT_EQ(outcome.error_index, 3U);

  module_->answer = Answer::kError;
  outcome = send(request_to(kQueued));
  EXPECT_EQ(outcome.result, kHandlerError);
  EXPECT_EQ(outcome.error_index, 2U);
  EXPECT_FALSE(outcome.replied);
}

TEST_F(Exchange, AQueuedModuleAnswersFromItsOwnTask) {
  for (int round = 0; round < 3; ++round) {
    const Outcome outcome = send(request_to(kQueued));
    EXPECT_EQ(outcome.result, 0U);
    EXPECT_TRUE(outcome.replied);
  }
  EXPECT_EQ(module_->handled, 3U);
}

TEST_F(Exchange, ARequestWithoutRecordsOrOwnerIsFreed) {
  // With no record there is no OID to name a module, so the send fails before an index is set.
  CfgMsg* empty = nullptr;
  ASSERT_EQ(CFG_CreateMsg(kCfgModuleCommandLine, reply_queue_, empty), 0U);
  Outcome outcome = send(empty);
  EXPECT_EQ(outcome.result, kCfgNoRecord);
  EXPECT_EQ(outcome.error_index, 12345U);
  outcome = send(request_to(kNobody));
  EXPECT_EQ(outcome.result, kCfgUnknownModule);
  EXPECT_FALSE(outcome.replied);
}

TEST_F(Exchange, TheOwnerIsTheModuleOfTheLastRecord) {
  // Two records name kNobody, which has no module, and the last one names kQueued. The send
  // succeeds only if the last one decides.
  CfgMsg* request = request_to(kNobody);
  ASSERT_EQ(CFG_AddMsgPara(request, 1, kNobody | 7, kCfgParaU32, 1, 4), 0U);
  ASSERT_EQ(CFG_AddMsgPara(request, 0, kQueued | 0x101, kCfgParaU32, 1, 4), 0U);
  EXPECT_EQ(send(request).result, 0U);
  EXPECT_EQ(module_->handled, 1U);
}

TEST_F(Exchange, AReplyThatComesTooLateIsFreedByTheNextSend) {
  module_->answer = Answer::kHold;
  // The module keeps this request, so the 20 ms run out with the reply still to come.
  Outcome outcome = send(request_to(kQueued), 20);
  EXPECT_EQ(outcome.result, kQueReadTimedOut);
  EXPECT_EQ(outcome.error_index, kCfgWholeRequest);
  EXPECT_FALSE(outcome.replied);

  module_->answer = Answer::kReply;
  module_->release_held();
  ASSERT_TRUE(test::eventually([&] { return module_->handled == 1; }));
  outcome = send(request_to(kQueued));
  EXPECT_EQ(outcome.result, 0U) << "the late reply is not taken for this one";
  EXPECT_EQ(module_->handled, 2U);
}

TEST_F(Exchange, AReplyWithAnotherSequenceNumberIsRefused) {
  module_->answer = Answer::kWrongSequence;
  const Outcome outcome = send(request_to(kQueued));
  EXPECT_EQ(outcome.result, kCfgWrongSequence);
  EXPECT_EQ(outcome.error_index, kCfgWholeRequest);
  EXPECT_FALSE(outcome.replied);
}

TEST_F(Exchange, AQueueThatCannotTakeTheRequestFreesIt) {
  // Without a handler the module is in queue mode, and the send finds its owner but fails on the
  // queue.
  ASSERT_EQ(CFG_RegModule(kNobody, 0, 0xFFFF, 0, nullptr), 0U);
  const Outcome outcome = send(request_to(kNobody));
  EXPECT_NE(outcome.result, 0U);
  EXPECT_EQ(outcome.error_index, kCfgWholeRequest);
  EXPECT_EQ(CFG_UnregModule(kNobody), 0U);
}

TEST_F(Exchange, RepliesLeftOnADeletedQueueAreFreed) {
  uint32_t queue = 0;
  test::run_in_task([&] { ASSERT_EQ(CFG_CreateReplyQueue("LATE", queue), 0U); });
  for (int count = 0; count < 3; ++count) {
    CfgMsg* reply = nullptr;
    ASSERT_EQ(CFG_CreateMsg(0, queue, reply), 0U);
    ASSERT_EQ(CFG_SendReply(reply), 0U);
  }
  EXPECT_EQ(CFG_DeleteReplyQueue(queue), 0U);
  // The queue id is stale by now: the send must fail and still dispose of the message.
  CfgMsg* stray = nullptr;
  ASSERT_EQ(CFG_CreateMsg(0, queue, stray), 0U);
  EXPECT_NE(CFG_SendReply(stray), 0U) << "and freed, as the pool check shows";
}

TEST(ModuleRegistry, TakesOneModeAndFindsTheFirstRowOfAnId) {
  test::start_os();
  CFG_PlaneInit();
  // A module has either a handler or a queue; giving both, or neither as in the next call, is
  // refused with 1.
  EXPECT_EQ(CFG_RegModule(kDirect, 0, 3, 0, direct_handler), 1U);
  EXPECT_EQ(CFG_RegModule(kDirect, 0, 0, 0, nullptr), 1U);
  EXPECT_EQ(CFG_UnregModule(kDirect), 1U);
  uint32_t slot = 9;
  EXPECT_EQ(CFG_FindModule(kDirect, slot), kCfgUnknownModule);

  // The slot numbers below assume an empty registry: this row takes slot 0, and the two rows of
  // kDirect take 1 and 2.
  ASSERT_EQ(CFG_RegModule(kCfgModuleInterfaces, 0, 4, 0, nullptr), 0U);
  ASSERT_EQ(CFG_RegModule(kDirect, 0, 0, 0, direct_handler), 0U);
  ASSERT_EQ(CFG_RegModule(kDirect, 5, 0, 1, nullptr), 0U);  // a second row, only reported
  ASSERT_EQ(CFG_FindModule(kDirect, slot), 0U);
  EXPECT_EQ(slot, 1U);
  CfgModule row{};
  ASSERT_TRUE(find_module_row(kDirect, row));
  // The second kDirect row has no handler, so this tells the two rows apart.
  EXPECT_EQ(row.handler, direct_handler);
  ASSERT_EQ(CFG_UnregModule(kCfgModuleInterfaces), 0U);
  ASSERT_EQ(CFG_RegModule(kCfgModuleTcp, 0, 0, 0, direct_handler), 0U);
  ASSERT_EQ(CFG_FindModule(kCfgModuleTcp, slot), 0U);
  EXPECT_EQ(slot, 0U) << "the first empty slot is taken again";
}

// Holds only in a process where CFG_PlaneInit has not run yet, and the other tests here all call
// it.
TEST(ModuleRegistry, IsMissingUntilThePlaneStarts) {
  test::start_os();
  EXPECT_EQ(CFG_RegModule(kDirect, 0, 0, 0, direct_handler), kCfgNoMemory);
}

}  // namespace
}  // namespace yrn
