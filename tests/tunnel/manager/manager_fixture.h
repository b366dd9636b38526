// A whole client and its gateway, with the log switched on, for tests that reach inside.

#pragma once

#include "log/log.h"
#include "support/client/client.h"
#include "support/library/os_fixture.h"
#include "tunnel/manager/data_path.h"

namespace yrn::test {

class ManagerTest : public TunnelTest {
 protected:
  ManagerTest() {
    g_ulSdkLogLevel = static_cast<uint32_t>(LogLevel::kNotice);
    gateway.change_script([](GatewayScript& script) { script.keep_traffic = true; });
  }

  // A datagram from the client's address, as the stack would hand it over.
  static Bytes packet_to(uint32_t address, View payload) {
    return udp_packet({kFirstClientAddress, 4000, address, 4002}, payload);
  }

  // Returns once the gateway has read all that the client has sent over TLS so far, and the client
  // has dealt with the answers.
  [[nodiscard]] bool settled() { return client_has_caught_up() && client_has_caught_up(); }

  [[nodiscard]] bool resume() {
    gateway.reset_connections();
    return client.next_report() == kConnecting && client.next_report() == kOnline;
  }

  // The value of one TLV in each message of a type that the gateway has had.
  std::vector<uint32_t> numbers(Msg type, Tag tag) const {
    std::vector<uint32_t> found;
    for (const Message& message : gateway.journal().of_type(type)) {
      found.push_back(message.number(tag).value_or(0));
    }
    return found;
  }
};

}  // namespace yrn::test
