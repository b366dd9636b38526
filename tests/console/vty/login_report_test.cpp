// The information center's log file as the operator finds it: a real telnet client behind the
// gateway gives a wrong password, and the file names the line and the peer of the refusal.

#include <gtest/gtest.h>
#include <yrn/yrnapi.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "console/config_file/sections.h"
#include "console/terminal/lines.h"
#include "console/vty/server.h"
#include "log/info_center.h"
#include "startup/console.h"
#include "support/client/client.h"
#include "support/gateway/gateway.h"
#include "support/network.h"
#include "support/temp_dir.h"
#include "support/terminal.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

TEST(LoginReport, ARefusedPasswordIsWrittenToTheLogFileWithItsLineAndPeer) {
  const TempDir logs;  // outlives the environment, whose end writes the files once more
  Client client;
  Gateway gateway;
  ASSERT_EQ(YRN_API_SetLogParam(logs.path().c_str(), YRN_LOG_NOTICE), 0U);
  ASSERT_TRUE(client.log_in(Client::login_info(gateway.port())));
  ASSERT_EQ(start_console(), 0U);
  {
    const std::lock_guard lock(console_mutex());
    Line& line = *LINE_GetLine(kLineFirstVty);
    line.ulLoginMode = kLoginPassword;
    std::string("s3cret").copy(line.szPassword, sizeof line.szPassword - 1);
    line.ulPasswordEncrypt = 0;
  }
  ASSERT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
  ASSERT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));

  const std::unique_ptr<Terminal> far = gateway.network().run([] {
    return std::make_unique<Terminal>(std::vector<std::string>{"telnet", "10.77.0.100", "23"});
  });
  ASSERT_TRUE(far->await("Password:")) << far->screen();
  const size_t seen = far->screen().size();
  far->type("wr0ng\r");
  ASSERT_TRUE(far->await("Password:", seen)) << far->screen();

  const std::string expected = " Login failed on vty0 from " + dotted(kPrivateHost);
  std::string log;
  EXPECT_TRUE(eventually([&] {
    IC_RequestLogFlush();
    log = read_file(logs / "a_quor_ic_log.txt");
    return log.find(expected) != std::string::npos;
  })) << log;
  const size_t at = log.find(expected) + expected.size();
  EXPECT_TRUE(at >= log.size() || std::isdigit(static_cast<unsigned char>(log[at])) == 0) << log;
  EXPECT_EQ(log.find("task:"), std::string::npos) << "no other row's text";
  // So are the console's interfaces that the start-up announces.
  EXPECT_NE(log.find("In normal-ifindex mode, adding a interface InLoopBack0 with ifindex "),
            std::string::npos);
  EXPECT_EQ(log.find("constant-ifindex"), std::string::npos);
  EXPECT_EQ(log.find("wr0ng"), std::string::npos);
  EXPECT_EQ(read_file(logs / "debug_quor_ic_log.txt").find("Login failed"), std::string::npos);
}

}  // namespace
}  // namespace yrn::test
