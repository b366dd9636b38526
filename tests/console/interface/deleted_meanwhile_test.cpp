// Displays and handlers of the interface commands typed in a session while another task deletes
// the interface that they are about to use. The probe fires where a display or handler goes to use
// the record (or tree node) it has found, and the deletion runs from a thread of its own: at once
// when nothing keeps it out, else as soon as the global section lets it in. Last, a command typed
// in the view of an interface that goes while the command is answered.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "console/cli/command_message.h"
#include "console/cli/views.h"
#include "console/interface/record_probe.h"
#include "console/session/session_fixture.h"
#include "net/iface/creators.h"
#include "net/iface/lists.h"
#include "net/iface/operations.h"
#include "os/global_section.h"

namespace yrn::test {
namespace {

struct Case {
  const char* name;
  const char* victim;  // the interface that goes
  bool controller;     // the victim is an E1 controller from a port record
  const char* before;  // typed before the probe is armed, or null
  const char* typed;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// A session on line 1 in the system view, at a level that configures interfaces.
class InSystemView : public SessionTest {
 protected:
  InSystemView() {
    LINE_GetLine(1)->ulPrivilege = 3;
    open(line);
    run(line, "system-view\r", kSystemPrompt);
  }

  RecordingLine line{1};
};

class DeletedMeanwhile : public InSystemView, public testing::WithParamInterface<Case> {
 protected:
  ~DeletedMeanwhile() override {
    ifc_record_use_probe.set(nullptr);
    if (deleter.joinable()) deleter.join();
  }

  void make_victim() {
    if (GetParam().controller) {
      IF_PORT_S& port = ports.emplace_back();
      std::string_view(GetParam().victim).copy(port.szName.data(), port.szName.size() - 1);
      port.pfRegister = [](IF_PORT_S&, uint32_t&, const uint32_t*, uint32_t) { return 0U; };
      ASSERT_NE(IF_RegByPort(port), nullptr);
    } else {
      IFNAME_S name;
      ASSERT_EQ(IF_ParseIfName(name, GetParam().victim), 0U);
      ASSERT_NE(IF_CreateLoopBack(name, 0), nullptr);
    }
  }

  // The names of every interface there is, as a display would write them.
  static std::set<std::string> present_names() {
    std::set<std::string> names;
    const GlobalSection hold;
    for (const IFNET_S* ifnet = IF_GetIfListHead(); ifnet != nullptr;
         ifnet = IF_GetNextByOrder(ifnet, kIfWalkAll)) {
      names.insert(ifnet->if_szIfName.data());
    }
    return names;
  }

  static void probe() {
    DeletedMeanwhile& self = *running;
    ++self.probed;
    if (self.deleter.joinable()) return;
    self.deleter = std::thread([&self] {
      const GlobalSection hold;
      if (IFNET_S* ifnet = IF_GetIfByName(GetParam().victim)) IF_FreeIf(*ifnet);
      self.deleted = true;
    });
    // Nothing keeps another task out of the record now: it goes before the caller goes on.
    if (global_section_depth() == 0) self.deleter.join();
  }

  static inline DeletedMeanwhile* running = nullptr;
  std::deque<IF_PORT_S> ports;
  std::thread deleter;
  std::atomic<uint32_t> probed{0};
  std::atomic<bool> deleted{false};
};

TEST_P(DeletedMeanwhile, NothingTouchesTheRecordAfterItWent) {
  make_victim();
  if (GetParam().before != nullptr) {
    line.type(std::string(GetParam().before) + "\r");
    ASSERT_TRUE(line.wait_for("]")) << line.screen();
    line.take_new();
  }
  const std::set<std::string> names = present_names();
  running = this;
  ifc_record_use_probe.set(probe);
  line.type(std::string(GetParam().typed) + "\r");
  ASSERT_TRUE(line.wait_for("\r\n[Brennix")) << line.screen();
  ifc_record_use_probe.set(nullptr);
  if (deleter.joinable()) deleter.join();
  const std::string shown = line.take_new();

  EXPECT_GT(probed.load(), 0U) << "the record was never used: " << shown;
  EXPECT_TRUE(deleted.load());
  EXPECT_EQ(present_names().count(GetParam().victim), 0U);
  // Whatever the display wrote names an interface that was there.
  const std::regex state_line("\r\n([^\r\n]*) current state :");
  for (auto it = std::sregex_iterator(shown.begin(), shown.end(), state_line);
       it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(names.count((*it)[1].str()), 1U) << (*it)[1].str() << " in " << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Typed, DeletedMeanwhile,
    testing::Values(
        Case{"DisplayByName", "LoopBack5", false, nullptr, "display interface loopback5"},
        Case{"DisplayAll", "LoopBack5", false, nullptr, "display interface"},
        Case{"DisplayType", "LoopBack5", false, nullptr, "display interface loopback"},
        Case{"DisplayThis", "LoopBack5", false, "interface loopback5", "display this interface"},
        Case{"EnterView", "LoopBack5", false, nullptr, "interface loopback5"},
        Case{"ControllerByName", "E1 0/0", true, nullptr, "display controller e1 0/0"},
        Case{"ControllerAll", "E1 0/0", true, nullptr, "display controller"},
        Case{"ControllerType", "E1 0/0", true, nullptr, "display controller e1"},
        Case{"EnterController", "E1 0/0", true, nullptr, "controller e1 0/0"}),
    [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// The view goes while a command typed in it is answered, just before its terminal reads its state
// again. The terminal waits for the deletion on a flag that orders nothing, so that a write of
// the deleting task into the terminal's state would show as a race.
class ViewDeletedMeanwhile : public InSystemView {
 protected:
  ~ViewDeletedMeanwhile() override {
    cli_command_answered_probe.set(nullptr);
    if (deleter.joinable()) deleter.join();
  }

  static void probe() {
    ViewDeletedMeanwhile& self = *running;
    if (self.deleter.joinable()) return;
    self.deleter = std::thread([&self] {
      {
        const GlobalSection hold;
        if (IFNET_S* ifnet = IF_GetIfByName("LoopBack5")) IF_FreeIf(*ifnet);
      }
      self.deleted.store(true, std::memory_order_relaxed);
    });
    while (!self.deleted.load(std::memory_order_relaxed)) std::this_thread::yield();
  }

  static inline ViewDeletedMeanwhile* running = nullptr;
  std::thread deleter;
  std::atomic<bool> deleted{false};
};

TEST_F(ViewDeletedMeanwhile, TheTerminalLeavesItItselfAndTypesOnWhereItCameFrom) {
  IFNAME_S name;
  ASSERT_EQ(IF_ParseIfName(name, "LoopBack5"), 0U);
  ASSERT_NE(IF_CreateLoopBack(name, 0), nullptr);
  run(line, "interface loopback5\r", "[Brennix-LoopBack5]");
  running = this;
  cli_command_answered_probe.set(probe);
  line.type("display this interface\r");
  ASSERT_TRUE(line.wait_for(std::string(kSystemPrompt))) << line.screen();
  cli_command_answered_probe.set(nullptr);
  deleter.join();
  EXPECT_EQ(CLI_FindCmdMode("LoopBack5"), nullptr);

  // It stands in the system view with the way back that it had there.
  run(line, "quit\r", "\r\n<Brennix>");
}

}  // namespace
}  // namespace yrn::test
