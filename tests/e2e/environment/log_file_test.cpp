// The log file, as an application without a log callback finds it.

#include <gmock/gmock.h>
#include <yrn/yrnapi.h>

#include <string>

#include "support/client/client.h"
#include "support/client/easy_handle.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

using LogFile = TunnelTest;

// A line under an id that no module has registered would reach a callback, and never a file.
TEST_F(LogFile, HasTheTunnelsAndTheHttpEnginesLinesAfterTheCleanUp) {
  const TempDir directory;
  ASSERT_EQ(YRN_API_SetLogParam((directory / "new/logs").c_str(), YRN_LOG_NOTICE), 0U);
  TunnelRegisterInfo info = login_info();
  info.log_callback = nullptr;
  ASSERT_TRUE(client.log_in(info));
  {
    EasyHandle easy;
    easy.set(CURLOPT_VERBOSE, 1L);
    EXPECT_EQ(easy.perform("http://10.77.0.1:1/"), CURLE_COULDNT_CONNECT);
  }
  ASSERT_EQ(YRN_API_CleanEnv(), 0U);

  const std::string log = read_file(directory / "new/logs/a_quor_ic_log.txt");
  for (const char* text : {"YRN version:", "Trying 10.77.0.1", "API clean environment !"}) {
    EXPECT_THAT(log, testing::HasSubstr(text));
  }
}

}  // namespace
}  // namespace yrn::test
