// The scene of the tests of the HTTP handle calls.

#pragma once

#include <curl/curl.h>
#include <gmock/gmock.h>

#include "support/client/client.h"
#include "support/client/http_handle.h"
#include "support/web_server.h"

namespace yrn::test {

constexpr uint32_t engine_error(CURLcode code) { return YRN_HTTP_ENGINE_ERROR + uint32_t{code}; }

// A client that is online. Behind the gateway are a web server and a port that the test answers.
class HandleTest : public TunnelTest {
 protected:
  static constexpr uint16_t kHeldPort = 81;
  static constexpr HTTP_HANDLE_CONFIG_S kWebServer{kPrivateHostName, kHttpPort};
  static constexpr HTTP_HANDLE_CONFIG_S kHeldServer{kPrivateHostName, kHeldPort};

  void SetUp() override { ASSERT_TRUE(log_in()); }
  void TearDown() override {
    yrn_http_cleanup();
    EXPECT_TRUE(http_restarts());
    yrn_http_cleanup();
  }

  WebServer web{gateway.network()};
  Fd listener = gateway.network().run([] { return listen_tcp(kHeldPort); });
};

}  // namespace yrn::test
