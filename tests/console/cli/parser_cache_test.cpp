// The parser cache answering a replay on terminal 999 while another task creates and deletes
// interfaces. The cached lines' interface-name checks take the global section, inside which the
// other task makes and drops the interfaces' views, so neither may wait for the other.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "console/cli/input_line.h"
#include "console/config_file/sections.h"
#include "console/interface/support.h"
#include "net/iface/lists.h"
#include "net/iface/operations.h"
#include "os/global_section.h"
#include "support/library/os_fixture.h"
#include "support/library/recording_terminal.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr int kReplayedLines = 1000;

// Turns a deadlock into a failure that names it: a hung test would otherwise only time out.
class Watchdog {
 public:
  Watchdog()
      : thread_([this] {
          if (!eventually([this] { return done_.load(); })) {
            std::fputs("deadlock: the replay and the interface task wait for each other\n", stderr);
            std::abort();
          }
        }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(ParserCache, AnswersAReplayWhileAnotherTaskCreatesAndDeletesInterfaces) {
  RecordingTerminal terminal;
  ASSERT_EQ(terminal.view(), "system");
  CFM_SetCfgState(kCfgStateSecondPass);
  const CliParseCounters before = g_stCliParseCounters;

  std::atomic<bool> stop{false};
  std::atomic<uint32_t> churned{0};
  std::atomic<int> typed{0};
  // One creation and deletion while each line is typed: a loop that took the global section again
  // at once would keep the typing task out of it, since the section is not a fair lock.
  TestTask churn([&] {
    while (!stop.load()) {
      const int seen = typed.load();
      if (IFC_CreateIfByName("LoopBack900", 0) != nullptr) {
        const GlobalSection hold;
        if (IFNET_S* made = IF_GetIfByName("LoopBack900")) IF_Delete(*made);
      }
      ++churned;
      while (!stop.load() && typed.load() == seen) std::this_thread::yield();
    }
  });
  ASSERT_TRUE(eventually([&] { return churned.load() > 0; }));
  uint32_t churned_while_typing = 0;
  {
    const Watchdog watchdog;
    const uint32_t at_start = churned.load();
    // Each line fails in the interface view that the one before entered and is taken in the
    // system view, as a replay's are.
    for (int i = 0; i < kReplayedLines; ++i) {
      terminal.type("interface loopback" + std::to_string(i % 8));
      ++typed;
    }
    churned_while_typing = churned.load() - at_start;
    stop = true;
    churn.join();
  }
  CFM_SetCfgState(kCfgStateRecovered);
  EXPECT_EQ(terminal.view(), "LoopBack" + std::to_string((kReplayedLines - 1) % 8));
  EXPECT_GT(churned_while_typing, 0U);
  // All but the first two interface lines came from the cache.
  EXPECT_GE(g_stCliParseCounters.cache_hits - before.cache_hits, kReplayedLines - 2U);
  const GlobalSection hold;
  for (int i = 0; i < 8; ++i) {
    EXPECT_NE(IF_GetIfByName("LoopBack" + std::to_string(i)), nullptr) << i;
  }
  EXPECT_EQ(IF_GetIfByName("LoopBack900"), nullptr);
}

}  // namespace
}  // namespace yrn::test
