#include "os/modules/registry.h"

#include <gmock/gmock.h>

#include <atomic>
#include <vector>

#include "host/parker.h"
#include "os/config.h"
#include "os/cpu_ticks.h"
#include "os/environment.h"
#include "os/event.h"
#include "os/global_section.h"
#include "os/modules/message_units.h"
#include "os/modules/system_queues.h"
#include "os/task_table.h"
#include "support/library/console.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using testing::ElementsAre;

constexpr Pid kSender = 0;
constexpr Pid kReceiver = 7;
constexpr Fid kGroup = 2;
constexpr Pid kOtherReceiver = 8;
constexpr Fid kOtherGroup = 3;
constexpr uint32_t kUnits = 2000;

std::vector<uint32_t> seen;  // complete once the units are free again

void note_value(VOS_MSG_HEAD_S& message) {
  EXPECT_EQ(current_task()->current_pid, message.receiver_pid);
  seen.push_back(load<uint32_t>(message.data()));
}

void start_receiver(Pid pid, MessageFunction function) {
  test::start_os();
  ASSERT_EQ(VOS_RegisterPIDInfo(pid, nullptr, function), VOS_OK);
  ASSERT_EQ(VOS_RegisterMsgTaskPrio(kFidOfPid[pid], 6), VOS_OK);
  ASSERT_EQ(Module_CreateFIDTasks(kFidOfPid[pid]), VOS_OK);
}

VOS_MSG_HEAD_S* make_message(uint32_t value, Pid receiver = kReceiver, Pid sender = kSender) {
  VOS_MSG_HEAD_S* message = VOS_AllocMsg(sender, sizeof value);
  message->receiver_cpu = vos_config().cpu_id;
  message->receiver_pid = receiver;
  store(message->data(), value);
  return message;
}

bool all_units_return() {
  return eventually([] { return MSG_GetFreeUnitNum() == kUnits; });
}

void wait_for_an_event(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  uint32_t events = 0;
  VOS_EventRead(kEveryEvent, kEventAny, kWaitForever, events);
}

TEST(Modules, RootInitialisesAndStartsWhatWasRegistered) {
  static uint32_t next_step = 0;
  const InitFunction init = [](uint32_t step) -> uint32_t {
    EXPECT_EQ(step, next_step++);
    EXPECT_FALSE(VOS_IsStarted());
    return VOS_OK;
  };
  VOS_RegisterPIDInfo(14, init, note_value);
  VOS_RegisterMsgTaskPrio(10, 12);
  VOS_RegisterEventFunction(10, [](uint32_t) {});
  VOS_RegisterEventTaskPrio(10, 13);
  VOS_RegisterSelfTask(10, wait_for_an_event, 0);
  platform_slots().root.set([] { ZANTO_SetEnvState(StartupState::kReady); });
  ASSERT_EQ(VOS_EnvStartup(), VOS_OK);

  EXPECT_EQ(next_step, 12U);
  for (const auto& [name, priority] : {std::pair{"T0AM", 192U}, {"T0AE", 193U}, {"S0A0", 0U}}) {
    EXPECT_EQ(VOS_GetTaskRunPrio(VOS_GetTaskID(name)), priority) << name;
    EXPECT_EQ(Module_GetFIDOfTask(VOS_GetTaskID(name)), 10U);
  }
  EXPECT_EQ(VOS_EnvExit(), VOS_OK);
}

TEST(Modules, AFailedInitFunctionIsFatal) {
  VOS_RegisterPIDInfo(
      0, [](uint32_t step) { return step; }, nullptr);
  EXPECT_EXIT(VOS_EnvStartup(), testing::ExitedWithCode(0xEE), "");
}

TEST(Modules, RefuseCallsOutOfOrderOrRange) {
  EXPECT_EQ(VOS_RegisterPIDInfo(kReceiver, nullptr, nullptr), kModuleBadArgument);
  EXPECT_EQ(VOS_RegisterPIDInfo(kPidCount, nullptr, note_value), kModuleBadArgument);
  EXPECT_EQ(VOS_EnablePID(kReceiver), kModuleWrongState);
  EXPECT_EQ(VOS_DeletePIDInfo(kReceiver), kModuleNothingToDelete);
  EXPECT_EQ(VOS_RegisterPIDInfo(kReceiver, nullptr, note_value), VOS_OK);
  EXPECT_EQ(VOS_RegisterPIDInfo(kReceiver, nullptr, note_value), kModuleWrongState);
  EXPECT_EQ(VOS_RegisterMsgTaskPrio(kGroup, 13), kModuleBadArgument);
  EXPECT_EQ(VOS_ModifyMsgTaskPrio(kGroup, 1), kModuleNoTask);
  EXPECT_EQ(VOS_RegisterEventTaskPrio(kGroup, 1), kModuleWrongState);
  EXPECT_EQ(VOS_DeleteEventFunction(kGroup), kModuleNothingToDelete);
  for (uint32_t slot = 0; slot < kSelfTaskSlots; ++slot) {
    EXPECT_EQ(VOS_RegisterSelfTask(kGroup, wait_for_an_event, 13), slot);
  }
  EXPECT_EQ(VOS_RegisterSelfTask(kGroup, wait_for_an_event, 13), kNoSelfTaskSlot);
  EXPECT_EQ(VOS_GetErrorNo(), kModuleNoFreeSlot);
}

TEST(Modules, GetTimerMessagesFirstThenUrgentOnes) {
  start_receiver(kReceiver, note_value);
  {
    const GlobalSection section;
    VOS_SendMsg(kSender, make_message(3));
    VOS_SendMsg(kSender, make_message(4));
    VOS_SendUrgentMsg(kSender, make_message(2));
    VOS_SendMsg(kTimerPid, make_message(0, kReceiver, kTimerPid));
    VOS_SendMsg(kTimerPid, make_message(1, kReceiver, kTimerPid));
  }
  ASSERT_TRUE(all_units_return());
  EXPECT_THAT(seen, ElementsAre(1, 2, 3, 4));

  VOS_DisablePID(kReceiver);
  EXPECT_EQ(VOS_SendMsg(kSender, make_message(5)), VOS_OK);
  ASSERT_TRUE(all_units_return());
  EXPECT_EQ(seen.size(), 4U);
}

TEST(Modules, PassMessagesOnBetweenTasksWithoutLosingUnitsOrNodes) {
  start_receiver(kOtherReceiver, note_value);
  start_receiver(kReceiver, [](VOS_MSG_HEAD_S& message) {
    message.receiver_pid = kOtherReceiver;
    EXPECT_EQ(VOS_SendMsg(kReceiver, &message), VOS_OK);
  });
  std::vector<uint32_t> sent;
  for (int burst = 0; burst < 5; ++burst) {
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(VOS_SendMsg(kSender, make_message(sent.emplace_back(sent.size()))), VOS_OK);
    }
    ASSERT_TRUE(all_units_return());
  }
  EXPECT_EQ(seen, sent);
  const GlobalSection section;
  EXPECT_EQ(sys_queue_count(kFreeNodeQueue), 5000U);
}

TEST(Modules, AMessageSentOnIsNotFreedUnderItsNextReceiver) {
  static std::atomic<uint32_t> dispatches{0};
  message_hooks.message_end.set([](TaskId) { ++dispatches; });
  start_receiver(kOtherReceiver, [](VOS_MSG_HEAD_S&) {
    EXPECT_TRUE(eventually([] { return dispatches == 1; }));
    EXPECT_EQ(MSG_GetFreeUnitNum(), kUnits - 1);
  });
  start_receiver(kReceiver, [](VOS_MSG_HEAD_S& message) {
    message.receiver_pid = kOtherReceiver;
    VOS_SendMsg(kReceiver, &message);
    EXPECT_TRUE(eventually([&] {
      const GlobalSection section;
      return MSG_GetUnitStatus(MSG_UnitIndex(&message).value()) == UnitStatus::kReceived;
    }));
  });
  VOS_SendMsg(kSender, make_message(1));
  ASSERT_TRUE(eventually([] { return dispatches == 2; }));
  EXPECT_EQ(MSG_GetFreeUnitNum(), kUnits);
}

TEST(Modules, TheLastOneCanDeleteItselfWithItsTaskAndQueues) {
  start_receiver(kReceiver, [](VOS_MSG_HEAD_S&) { VOS_DeletePIDInfo(kReceiver); });
  VOS_SendMsg(kSender, make_message(1));
  ASSERT_TRUE(all_units_return());
  EXPECT_EQ(live_task_count(), 0U);
  EXPECT_EQ(VOS_SendMsg(kSender, make_message(2)), kMsgNoReceivingTask);

  // The message-function lock has been released too.
  start_receiver(kOtherReceiver, note_value);
  VOS_SendMsg(kSender, make_message(3, kOtherReceiver));
  ASSERT_TRUE(all_units_return());
  EXPECT_THAT(seen, ElementsAre(3));
  const GlobalSection section;
  EXPECT_EQ(alloc_sys_queue(), 5U);
}

TEST(Modules, AnEndedTaskIsForgottenBeforeItsIdIsReused) {
  test::start_os();
  static std::atomic<uint32_t> events{0};
  VOS_RegisterEventFunction(kOtherGroup, [](uint32_t bits) { events = bits; });
  ASSERT_EQ(VOS_ModifyEventTaskPrio(kOtherGroup, 6), VOS_OK);
  const uint32_t slot = VOS_RegisterAndCreateSelfTask(kOtherGroup, wait_for_an_event, 6);
  const TaskId event_task = Module_GetEventTaskOfFID(kOtherGroup);
  const TaskId self_task = VOS_GetTaskID("S030");
  VOS_EventWrite(event_task, 0x30);
  ASSERT_TRUE(eventually([] { return events == 0x30; }));

  VOS_DisableFID(kOtherGroup);
  EXPECT_TRUE(VOS_GetTaskStatus(self_task) & kTaskSuspended);
  VOS_EventWrite(event_task, 1);
  VOS_EventWrite(self_task, 1);
  ASSERT_TRUE(eventually([] { return live_task_count() == 1; }));
  VOS_EnableFID(kOtherGroup);
  ASSERT_TRUE(eventually([] { return live_task_count() == 0; }));

  EXPECT_EQ(VOS_DeleteEventFunction(kOtherGroup), kModuleNoTask);
  EXPECT_EQ(VOS_DeleteSelfTask(kOtherGroup, slot), kModuleNoTask);
}

TEST(Modules, TakeNewFunctionsAndPrioritiesWhileTheyRun) {
  start_receiver(kReceiver, [](VOS_MSG_HEAD_S&) { ADD_FAILURE(); });
  ASSERT_EQ(VOS_ModifyPIDInfo(kReceiver, note_value), VOS_OK);
  VOS_SendMsg(kSender, make_message(1));
  ASSERT_TRUE(all_units_return());
  EXPECT_THAT(seen, ElementsAre(1));

  static std::atomic<uint32_t> events{0};
  VOS_RegisterEventFunction(kGroup, [](uint32_t) { ADD_FAILURE(); });
  VOS_RegisterEventTaskPrio(kGroup, 1);
  ASSERT_EQ(VOS_ModifyEventFunction(kGroup, [](uint32_t bits) { events = bits; }), VOS_OK);
  const TaskId event_task = Module_GetEventTaskOfFID(kGroup);
  VOS_EventWrite(event_task, 0x5);
  EXPECT_TRUE(eventually([] { return events == 0x5; }));

  const uint32_t slot = VOS_RegisterAndCreateSelfTask(kGroup, wait_for_an_event, 6);
  EXPECT_EQ(VOS_ModifySelfTaskPrio(kGroup, slot, 13), VOS_OK);
  EXPECT_EQ(VOS_GetTaskRunPrio(VOS_GetTaskID("S020")), 193U);

  EXPECT_EQ(Module_DeleteTaskFromFIDTable(event_task), VOS_OK);
  EXPECT_EQ(Module_GetFIDOfTask(event_task), kNoFid);
  EXPECT_EQ(VOS_DeleteEventFunction(kGroup), kModuleNothingToDelete);
}

TEST(Modules, AGroupIsChargedTheTimeOfItsTasks) {
  start_receiver(kReceiver, note_value);
  advance_monotonic_clock(1000h);
  {
    const GlobalSection section;
    find_task(Module_GetMsgTaskOfPID(kReceiver))->cpu_used = MonotonicClock::duration(305h).count();
  }
  EXPECT_THAT(test::printed_by(Module_ShowFIDCpuUsage),
              testing::StartsWith("FID:2 \t,30%\nFIDTotal:0003e6"));
  EXPECT_THAT(test::printed_by(Module_ShowFIDCpuRuntime), testing::StartsWith("FID:2 \t,30%\n"));
  EXPECT_THAT(test::printed_by(Module_ShowFIDCpuRuntime),
              testing::StartsWith("FIDRuntime:0000000000000000\tSYStem:"));
}

TEST(Modules, TheirRunTimeIsBookedAndShown) {
  start_receiver(kReceiver, [](VOS_MSG_HEAD_S&) { advance_monotonic_clock(305h); });
  advance_monotonic_clock(695h);
  VOS_SendMsg(kSender, make_message(1));
  ASSERT_TRUE(all_units_return());
  EXPECT_THAT(test::printed_by(Module_ShowPIDCpuRuntime),
              testing::StartsWith("PID:7\t,30%\nPIDRuntime:0003e6"));
  EXPECT_THAT(test::printed_by(Module_ShowPIDCpuRuntime),
              testing::StartsWith("PIDRuntime:0000000000000000\tSYStem:"));
  EXPECT_THAT(test::printed_by(Module_ShowPIDCpuUsage), testing::StartsWith("PID:7\t,30%\n"));
  EXPECT_EQ(fine_cpu_tick_share(VOS_GetCpuTickSinceStart() / 3), 3333U);
}

TEST(Messages, TakeWholeUnitsFromABoundedPool) {
  test::start_os();
  VOS_MSG_HEAD_S* one = VOS_AllocMsg(kSender, 104);
  VOS_MSG_HEAD_S* two = VOS_AllocMsg(kSender, 105);
  EXPECT_EQ(MSG_GetFreeUnitNum(), kUnits - 3);
  EXPECT_EQ(VOS_AllocMsg(kSender, 0xFFFFFFFF), nullptr);
  EXPECT_EQ(VOS_AllocMsg(kPidCount, 1), nullptr);
  EXPECT_EQ(VOS_FreeMsg(kSender, one + 1), kMsgInvalid);
  EXPECT_EQ(VOS_FreeMsg(kSender, one), VOS_OK);
  EXPECT_EQ(VOS_FreeMsg(kSender, one), kMsgWrongStatus);

  constexpr uint32_t kAllButTwo = (kUnits - 2) * 128 - 24;
  EXPECT_EQ(VOS_AllocMsg(kSender, kAllButTwo), nullptr);
  EXPECT_EQ(VOS_GetErrorNo(), kMsgNoUnits);
  VOS_FreeMsg(kSender, two);
  EXPECT_NE(VOS_AllocMsg(kSender, kAllButTwo), nullptr);
}

TEST(Messages, AFailedSendFreesOnlyWhatWasNeverQueued) {
  start_receiver(kReceiver, note_value);
  EXPECT_EQ(VOS_SendMsg(kSender, make_message(0, kPidCount)), kMsgBadReceiver);
  EXPECT_EQ(VOS_SendMsg(kSender, make_message(0, 5)), kMsgNoReceivingTask);
  VOS_MSG_HEAD_S* remote = make_message(0);
  remote->receiver_cpu = 1;
  EXPECT_EQ(VOS_SendMsg(kSender, remote), kMsgOtherCpu);
  {
    const GlobalSection section;
    VOS_MSG_HEAD_S* queued = make_message(1);
    EXPECT_EQ(VOS_SendMsg(kSender, queued), VOS_OK);
    EXPECT_EQ(VOS_SendMsg(kSender, queued), kMsgWrongStatus);
    EXPECT_EQ(VOS_SendMsg(kPidCount, queued), kMsgBadPid);
  }
  ASSERT_TRUE(all_units_return());
  EXPECT_THAT(seen, ElementsAre(1));
}

TEST(Messages, DamagedOnesAreFoundAndTheirUnitsRecovered) {
  test::start_os();
  VOS_MSG_HEAD_S* overrunner = VOS_AllocMsg(kSender, 104);
  VOS_AllocMsg(kSender, 300);
  std::fill_n(overrunner->data(), 105, 0);
  std::vector<uint64_t> stamps;
  EXPECT_EQ(MSG_RecycleUnits(9, RecycleScope::kNextWindow, stamps), kMsgBadRecycleRequest);
  EXPECT_EQ(MSG_RecycleUnits(9, RecycleScope::kWholePool, stamps), VOS_OK);
  EXPECT_EQ(stamps.size(), 1U);
  EXPECT_EQ(MSG_GetFreeUnitNum(), kUnits - 1);

  MSG_ModifyMsgStatus(overrunner, UnitStatus::kBad);
  EXPECT_THAT(test::printed_by([] { MSG_ShowMsgInfo(MessageReport::kBadUnits); }),
              testing::HasSubstr("\r\nbad units count:1\r\n"));
  MSG_CheckUnits();
  EXPECT_EQ(MSG_GetFreeUnitNum(), kUnits);
}

TEST(Messages, AreShownBySenderReceiverAndAge) {
  test::start_os();
  make_message(0, kReceiver, 3);
  advance_monotonic_clock(2h);
  make_message(0, kOtherReceiver, 4);
  const auto report = [](MessageReport kind, uint32_t argument) {
    return test::printed_by([=] { MSG_ShowMsgInfo(kind, argument); });
  };
  const auto only = [](const char* wanted, const char* other) {
    return testing::AllOf(testing::HasSubstr(wanted), testing::Not(testing::HasSubstr(other)));
  };
  EXPECT_THAT(report(MessageReport::kUsage, 0), testing::HasSubstr("used count:2\r\n"));
  EXPECT_THAT(report(MessageReport::kFromSender, 3), only("Receiver PID is 7", "PID is 8"));
  EXPECT_THAT(report(MessageReport::kToReceiver, 8), only("Sender PID is 4", "PID is 3"));
  set_cpu_tick_rate(1'000'000);
  EXPECT_THAT(report(MessageReport::kOlderThan, 3600), only("Sender PID is 3", "PID is 4"));
}

TEST(Messages, ForAnotherCpuGoToTheRemoteHookWhileIpcIsIncluded) {
  test::start_os();
  vos_config().include(VosModule::IPC);
  message_hooks.send_remote.set([](uint32_t cpu, uint32_t, VOS_MSG_HEAD_S&) { return cpu - 1; });
  message_hooks.sent_remote.set([](VOS_MSG_HEAD_S& sent) { seen.push_back(sent.receiver_cpu); });
  for (const auto& [cpu, result] : {std::pair{1U, VOS_OK}, {2U, kMsgOtherCpu}}) {
    VOS_MSG_HEAD_S* message = make_message(0);
    message->receiver_cpu = cpu;
    EXPECT_EQ(VOS_SendMsg(kSender, message), result);
  }
  EXPECT_THAT(seen, ElementsAre(1));
  EXPECT_EQ(MSG_GetFreeUnitNum(), kUnits - 1);
}

TEST(SystemQueues, SurviveBadNodesAndIds) {
  test::start_os();
  const GlobalSection section;
  const SysQueueId id = alloc_sys_queue().value();
  SysQueueNode* node = get_sys_queue(kFreeNodeQueue);
  EXPECT_EQ(find_free_sys_node(), node);
  SysQueueNode foreign;
  append_sys_queue(id, &foreign);
  append_sys_queue(id, node);
  append_sys_queue(id, node);
  EXPECT_EQ(sys_queue_count(id), 1U);
  EXPECT_FALSE(free_sys_queue(id));

  append_sys_queue(9999, get_sys_queue(id));
  node = get_sys_queue(kFreeNodeQueue);
  node->marker = 0;
  insert_sys_queue_head(id, node);
  EXPECT_TRUE(free_sys_queue(id));
  EXPECT_EQ(sys_queue_count(kFreeNodeQueue), 5000U);
  EXPECT_THAT(sys_queue_faults(), testing::FieldsAre(1, 1, 1, 1));
}

}  // namespace
}  // namespace yrn
