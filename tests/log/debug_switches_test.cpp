#include "log/debug_switches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "log/terminal_records.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/kernel/service_tasks.h"
#include "os/kernel/timers.h"
#include "support/library/os_fixture.h"
#include "support/library/services.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;

struct Switches {
  static inline std::atomic<int> on{0};
  static inline std::atomic<int> off{0};
  static void all_on() { ++on; }
  static void all_off() { ++off; }
  static void display(std::string& text, uint32_t, uint32_t, uintptr_t&, uint32_t) {
    text += "\r\nswitch is on";
  }
};

uint32_t register_module(uint32_t id, const char* name) {
  return IC_RegDebugSwitch(id, name, nullptr, Switches::all_on, Switches::all_off,
                           Switches::display);
}

TEST(DebugSwitches, RegistrationUpdatesByModuleAndNamesMatchExactlyFirst) {
  IC_DebugInit();
  EXPECT_EQ(register_module(0x3920000, "socket"), 0U);
  EXPECT_EQ(register_module(0x3920000, "socketlayer"), 0U);
  EXPECT_EQ(register_module(0x3930000, "sock"), 0U);
  IF_SELECT_TYPE_S selection;
  IF_SetSelectMode(&selection, 0x40);
  EXPECT_EQ(IC_RegDebugSwitchRaw(0x1800000, "Vty", &selection, Switches::all_on, Switches::all_off,
                                 Switches::display),
            0U);
  EXPECT_EQ(IC_RegDebugSwitch(0x1810000, nullptr, nullptr, Switches::all_on, Switches::all_off,
                              Switches::display),
            1U);
  EXPECT_EQ(
      IC_RegDebugSwitch(0x1820000, "y", nullptr, nullptr, Switches::all_off, Switches::display),
      1U);

  const std::vector<IcDebugSwitch> switches = debug_switches();
  ASSERT_EQ(switches.size(), 3);
  EXPECT_STREQ(switches[0].module_name.data(), "SOCKETLA");
  EXPECT_STREQ(switches[2].module_name.data(), "Vty");
  EXPECT_EQ(switches[2].if_flag, 1U);
  EXPECT_EQ(switches[2].selection.ulMode, 0x40U);
  EXPECT_EQ(switches[2].kind, 1U);
  EXPECT_EQ(switches[0].if_flag, 0U);

  const struct {
    const char* word;
    uint32_t id;
  } names[] = {
      {"sock", 0x3930000}, {"SOCKETLA", 0x3920000}, {"so", 0x3920000}, {"v", 0x1800000}, {"", 0},
      {"none", 0}};
  for (const auto& c : names) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(IC_DebugModuleNameToId(c.word), c.id);
  }

  Switches::on = Switches::off = 0;
  IC_DebugAllOn();
  EXPECT_EQ(Switches::on, 3);
  IC_DebugAllOff();
  EXPECT_EQ(Switches::off, 3);
}

TEST(InterfaceSelection, TheFiveCallsRefuseWhatTheyCannotStore) {
  IF_SELECT_TYPE_S selection;
  EXPECT_EQ(IF_SetSelectMode(&selection, 0x40), 0U);
  EXPECT_EQ(IF_SetSelectMode(&selection, 0), 1U);
  EXPECT_EQ(selection.ulMode, 0x40U);
  EXPECT_EQ(IF_SelectType(&selection, 63), 0U);
  EXPECT_EQ(IF_SelectType(&selection, 64), 1U);
  EXPECT_EQ(selection.aucSelected[63], 1);
  IF_SELECT_TYPE_S copy;
  EXPECT_EQ(IF_CopySelectType(&copy, &selection), 0U);
  EXPECT_EQ(copy.aucSelected, selection.aucSelected);
  EXPECT_EQ(copy.ulMode, 0x40U);
  EXPECT_EQ(IF_ResetSelectType(&copy), 0U);
  EXPECT_EQ(copy.ulMode, 0U);
  EXPECT_EQ(copy.aucSelected[63], 0);
  EXPECT_EQ(IF_InitSelectType(nullptr), 1U);
  EXPECT_EQ(IF_ResetSelectType(nullptr), 1U);
  EXPECT_EQ(IF_SelectType(nullptr, 0), 1U);
  EXPECT_EQ(IF_SetSelectMode(nullptr, 1), 1U);
  EXPECT_EQ(IF_CopySelectType(&copy, nullptr), 1U);
  EXPECT_EQ(IF_CopySelectType(nullptr, &copy), 1U);
}

void serve_timers() {
  join_start_chain([] {
    QueueId queue = 0;
    VOS_Que_Create(nullptr, 0, kQueNonBlocking, queue);
    set_sock_timer_queue(queue);
    return queue != 0;
  });
  while (wait_for_any_event(kEventTimer | kEventExit) == kEventTimer) {
    run_expired_timers(sock_timer_queue());
  }
}

TEST(DebuggingAll, TheTimeOutSwitchesOffOnceAndAnUndoLeavesNoTimerBehind) {
  IC_DebugInit();
  ASSERT_EQ(register_module(0x3920000, "socket"), 0U);
  Switches::on = Switches::off = 0;
  EXPECT_EQ(IC_DebuggingAll(2), 1U) << "without the SOCK task there is no timer";
  EXPECT_EQ(Switches::on, 0);

  ASSERT_TRUE(test::start_services({{Service::kSock, "SOCK", serve_timers, [] {}}}));
  ASSERT_EQ(IC_DebuggingAll(2), 0U);
  EXPECT_EQ(Switches::on, 1);
  test::advance_clock(119s);
  EXPECT_EQ(Switches::off, 0);
  test::advance_clock(1s);
  ASSERT_TRUE(test::eventually([] { return Switches::off == 1; }));
  EXPECT_FALSE(debugging_all_pending()) << "a fired time-out clears itself";

  // Twice, then undone: neither round's timer switches anything off later.
  ASSERT_EQ(IC_DebuggingAll(1), 0U);
  ASSERT_EQ(IC_DebuggingAll(1), 0U);
  EXPECT_EQ(IC_UndoDebuggingAll(), 0U);
  EXPECT_EQ(Switches::off, 2);
  EXPECT_FALSE(debugging_all_pending());
  test::advance_clock(3min);
  EXPECT_EQ(Switches::off, 2);

  // A later round is not cut short by the time-out of an earlier one.
  ASSERT_EQ(IC_DebuggingAll(1), 0U);
  test::advance_clock(30s);
  ASSERT_EQ(IC_DebuggingAll(2), 0U);
  test::advance_clock(60s);
  EXPECT_EQ(Switches::off, 2);
  test::advance_clock(60s);
  ASSERT_TRUE(test::eventually([] { return Switches::off == 3; }));
}

TEST(TerminalRecords, AddDeleteAndModifyKeepTheOperatorsSwitches) {
  test::start_os();
  IC_TermListInit();
  const auto request = [](uint32_t terminal, IcTermOperation operation, uint8_t kind,
                          uint32_t changes = 0, uint8_t language = 2) {
    return IC_SetTerminalInfo({.terminal = terminal,
                               .changes = changes,
                               .operation = static_cast<uint8_t>(operation),
                               .kind = kind,
                               .output_on = 1,
                               .language = language});
  };
  EXPECT_EQ(request(0, IcTermOperation::kAdd, kIcConsoleTerminal), 0U);
  EXPECT_EQ(request(3, IcTermOperation::kAdd, 3), 0U);
  EXPECT_EQ(request(3, IcTermOperation::kAdd, 3), kIcTerminalKnown);
  EXPECT_EQ(request(9, IcTermOperation::kDelete, 3), kIcTerminalUnknown);
  EXPECT_EQ(request(9, IcTermOperation::kModify, 3, kIcTermKind), kIcTerminalUnknown);
  EXPECT_EQ(request(9, IcTermOperation{7}, 3), 0U);

  const IcTermRecord console = IC_GetTerminal(0).value();
  EXPECT_EQ(console.monitor, 1);
  EXPECT_EQ(console.trapping, 1);
  EXPECT_EQ(console.logging, 1);
  EXPECT_EQ(console.debugging, 0);
  EXPECT_EQ(console.hidden, 0);
  EXPECT_EQ(IC_GetTerminal(3)->monitor, 0);

  EXPECT_EQ(request(3, IcTermOperation::kModify, 0, kIcTermLanguage, 1), 0U);
  EXPECT_EQ(IC_GetTerminal(3)->language, 1);
  EXPECT_EQ(request(3, IcTermOperation::kModify, kIcConsoleTerminal, kIcTermKind), 0U);
  EXPECT_EQ(IC_GetTerminal(3)->monitor, 1) << "a new kind sets the switches afresh";
  EXPECT_EQ(IC_GetTerminal(3)->language, 1);

  // A terminal whose session ends while the one before it is written to is skipped.
  EXPECT_EQ(request(5, IcTermOperation::kAdd, 3), 0U);
  std::vector<uint32_t> written;
  EXPECT_TRUE(walk_terminals([&](const IcTermRecord& record) {
    written.push_back(record.terminal);
    if (record.terminal == 0) {
      EXPECT_EQ(request(3, IcTermOperation::kDelete, 0), 0U);
    }
    return true;
  }));
  EXPECT_EQ(written, (std::vector<uint32_t>{0, 5}));

  EXPECT_EQ(request(0, IcTermOperation::kDelete, 0), 0U);
  ASSERT_EQ(terminal_records().size(), 1);
  EXPECT_EQ(terminal_records()[0].terminal, 5U);
}

}  // namespace
}  // namespace yrn
