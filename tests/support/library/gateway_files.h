// The encrypted-file layer in the whole running library, with the gateway's web side in reach.

#pragma once

#include <cstdint>

#include "files/calls.h"
#include "files/gateway_request.h"
#include "files/settings.h"
#include "support/certificates.h"
#include "support/client/client.h"
#include "support/library/gateway_site.h"
#include "support/library/log_lines.h"
#include "support/library/secure_folder.h"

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

  GatewaySite site;
  Client client;
};

}  // namespace yrn::test
