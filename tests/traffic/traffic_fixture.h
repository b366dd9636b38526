// A ready environment whose log is collected, and whose SOCK task only runs timers.

#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "os/event.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/kernel/sdk_state.h"
#include "os/kernel/timers.h"
#include "support/library/log_lines.h"
#include "support/library/services.h"

namespace yrn::test {

class TrafficTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_services({{Service::kSock, "SOCK", run_timers, [] {}}}));
    collect_log_lines();
    sdk_state().environment = EnvironmentState::kReady;
  }

 private:
  static void run_timers() {
    join_start_chain([] {
      uint32_t queue = 0;
      VOS_Que_Create("SKTM", 0, kQueNonBlocking, queue);
      set_sock_timer_queue(queue);
      return queue != 0;
    });
    while (wait_for_any_event(kEventTimer | kEventExit) == kEventTimer) {
      run_expired_timers(sock_timer_queue());
    }
  }
};

}  // namespace yrn::test
