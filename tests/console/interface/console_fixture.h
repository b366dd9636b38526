// The console started as the library's starter starts it, with the interface layer that it
// brings up, and port records of a board whose driver accepts every interface.
//
// One test a process, as for the session fixture (see session_fixture.h): CTest runs each test in
// a process of its own.

#pragma once

#include <gtest/gtest.h>
#include <yrn/environment.h>

#include <deque>
#include <string_view>

#include "console/config_file/sections.h"
#include "net/iface/creators.h"
#include "startup/console.h"
#include "support/wait.h"

namespace yrn::test {

inline IFNAME_S parse(std::string_view text) {
  IFNAME_S name;
  EXPECT_EQ(IF_ParseIfName(name, text), 0U) << text;
  return name;
}

class ConsoleInterfaces : public testing::Test {
 protected:
  ConsoleInterfaces() {
    EXPECT_EQ(YRN_API_InitEnv(), 0U);
    EXPECT_EQ(start_console(), 0U);
    EXPECT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
  }
  ~ConsoleInterfaces() override { EXPECT_EQ(YRN_API_CleanEnv(), 0U); }

  IF_PORT_S& port(std::string_view name) {
    IF_PORT_S& port = ports_.emplace_back();
    name.copy(port.szName.data(), port.szName.size() - 1);
    port.usPort = static_cast<uint16_t>(ports_.size());
    port.pfRegister = [](IF_PORT_S&, uint32_t&, const uint32_t*, uint32_t) { return 0U; };
    return port;
  }

 private:
  std::deque<IF_PORT_S> ports_;
};

}  // namespace yrn::test
