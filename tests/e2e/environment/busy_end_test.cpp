// The end of the environment, and of the process, while the library is at work.

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <yrn/yrnapi.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "support/client/client.h"

namespace yrn::test {
namespace {

using BusyEnd = TunnelTest;

uint32_t ignore_text(const char* /*text*/) { return 0; }
void ignore_addresses(const uint32_t* /*addresses*/, void* /*data*/) {}

TEST_F(BusyEnd, CleanEnvIsSafeAmidEveryKindOfCall) {
  ASSERT_TRUE(log_in());
  const TunnelRegisterInfo info = login_info();
  const std::function<void()> calls[] = {
      [] { YRN_API_Ping(htonl(kPrivateHost), YRN_PING_MAX_SIZE, ignore_text); },
      [] { YRN_API_Traceroute(htonl(kPrivateHost), ignore_text); },
      [] {
        YRN_API_ParseURL(kPrivateHostName, std::strlen(kPrivateHostName), ignore_addresses,
                         nullptr);
      },
      [] { YRN_API_KeepAliveTimeout(); },
      [&] { YRN_API_CreateTunnel(&info); },
      [] { yrn_close(yrn_socket(AF_INET, SOCK_DGRAM, 0)); },
      [] {
        StatisticInfo statistics;
        YRN_API_SetStatisticSwitch(1);
        YRN_API_GetStatisticResult(&statistics);
      },
  };
  std::atomic<size_t> warmed_up{0};
  std::vector<std::jthread> callers;
  for (const auto& call : calls) {
    callers.emplace_back([&](const std::stop_token& stop) {
      for (int round = 0; !stop.stop_requested(); ++round) {
        call();
        if (round == 20) ++warmed_up;
        std::this_thread::yield();
      }
    });
  }
  ASSERT_TRUE(eventually([&] { return warmed_up == std::size(calls); }));
  callers.emplace_back([] { YRN_API_DestroyTunnel(); });
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

// Exit handlers run last to first, so this one sees what all the others have left.
void require_openssl() {
  if (OPENSSL_init_crypto(0, nullptr) != 1) std::_Exit(2);
}

[[noreturn]] void exit_during_a_login() {
  std::atexit(require_openssl);
  isolate_network();
  const Gateway gateway;
  const Client client;
  const TunnelRegisterInfo info = Client::login_info(gateway.port());
  std::exit(static_cast<int>(YRN_API_CreateTunnel(&info)));
}

TEST(ProcessEnd, LeavesOpenSslToTheTasksThatStillRun) {
  EXPECT_EXIT(exit_during_a_login(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace yrn::test
