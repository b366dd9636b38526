// The encrypted-file layer in the whole running library, with the gateway's web side in reach.

#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "files/calls.h"
#include "files/gateway_request.h"
#include "files/settings.h"
#include "http/client/log.h"
#include "log/info_center.h"
#include "log/log.h"
#include "support/certificates.h"
#include "support/client/client.h"
#include "support/library/gateway_site.h"
#include "support/library/log_lines.h"
#include "support/library/secure_folder.h"
#include "support/process.h"

namespace yrn::test {

// Starts offline and without a tunnel. Log lines are collected.
class GatewayFilesTest : public SecureFolderTest {
 protected:
  GatewayFilesTest() {
    collect_log_lines();
    set_gateway_ca_file(test_ca_file());
  }

  static int32_t go_online(uint32_t address = kLoopback) {
    const FsmGatewayInfo info{.ipv4 = address, .port = 8000, .user_id = 40000, .session_id = 12};
    return YRN_API_SetFileEncMode(1, &info);
  }

  void trust_another_ca() const {
    write_file(outside("other.pem"), issue_self_signed("other").certificate);
    set_gateway_ca_file(outside("other.pem"));
  }

  // All that the library's log and the HTTP client's hold of `steps` at their most talkative.
  std::string debug_log_of(const std::function<void()>& steps) const {
    const std::string logs = outside("debug-logs");
    Diagnose_SetLogCallback(nullptr);
    EXPECT_EQ(YRN_API_SetLogParam(logs.c_str(), YRN_LOG_DEBUG), 0U);
    EXPECT_EQ(HTTP_LogInit(HttpLogLevel::kDebug, 1, logs.c_str()), 0U);
    steps();
    DIAG_ERR("the last line");

    std::string log;
    EXPECT_TRUE(eventually([&] {
      IC_RequestLogFlush();
      log = must_run("find " + logs + " -type f -exec cat {} +");
      return log.find("the last line") != std::string::npos;
    }));
    return log;
  }

  GatewaySite site;
  Client client;
};

}  // namespace yrn::test
