// A ready environment with the SOCK task, for its timers, and a log that is collected.

#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "os/kernel/sdk_state.h"
#include "support/library/log_lines.h"
#include "support/library/services.h"
#include "net/sock_task.h"

namespace yrn::test {

class TrafficTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_services({{Service::kSock, "SOCK", ZEP_SockTaskEntry, ZEP_SockTaskExit}}));
    collect_log_lines();
    sdk_state().environment = EnvironmentState::kReady;
  }
};

}  // namespace yrn::test
