// A tunnel, a web server behind it, and a handle that goes through the one to the other.

#pragma once

#include <gmock/gmock.h>

#include <future>

#include "support/certificates.h"
#include "support/client/client.h"
#include "support/client/easy_handle.h"
#include "support/web_server.h"

namespace yrn::test {

inline const std::string kSite = std::string("http://") + kPrivateHostName;
inline const std::string kSecureSite = std::string("https://") + kPrivateHostName;

class EngineTest : public TunnelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(log_in());
    easy.set(CURLOPT_MTM, 1L);
    easy.set(CURLOPT_CAINFO, test_ca_file().c_str());
  }

  // For a peer that the test plays itself, at kPeer.
  static constexpr uint16_t kPeerPort = 7000;
  const std::string kPeer = "10.77.0.1:7000";
  Fd listen_as_peer() {
    return gateway.network().run([] { return listen_tcp(kPeerPort); });
  }

  std::future<int32_t> start(const std::string& url) {
    return std::async(std::launch::async, [this, url] { return easy.perform(url); });
  }

  // Reads up to the end of a request's head, and answers.
  static void answer(const Fd& peer, std::string_view response) {
    ASSERT_NE(receive_head(peer), "");
    ASSERT_TRUE(send_all(peer, to_bytes(response)));
  }

  WebServer web{gateway.network()};
  EasyHandle easy;
};

}  // namespace yrn::test
