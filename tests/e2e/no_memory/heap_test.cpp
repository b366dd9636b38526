// No exception may reach a C caller. This program replaces the heap's operators, for the library
// too, and has each call fail at every one of its allocations in turn.

#include <arpa/inet.h>
#include <yrn/yrnapi.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "support/certificates.h"
#include "support/client/client.h"
#include "support/temp_dir.h"

namespace {

struct Shortage {
  int allocations_left = 0;
  bool met = false;
};
thread_local constinit std::optional<Shortage> shortage;

}  // namespace

void* operator new(size_t size, const std::nothrow_t& /*tag*/) noexcept {
  if (!shortage || shortage->allocations_left-- > 0) return std::malloc(size);
  shortage->met = true;
  return nullptr;
}

void* operator new(size_t size) {
  if (void* block = operator new(size, std::nothrow)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t /*size*/) noexcept { std::free(block); }

namespace yrn::test {
namespace {

template <typename Call>
bool runs_short(int allocations, Call call) {
  shortage = Shortage{allocations};
  call();
  return std::exchange(shortage, std::nullopt)->met;
}

// Gives the number of allocations that the call needed in the end.
template <typename Call>
int starve(Call call) {
  int allocations = 0;
  while (runs_short(allocations, call)) ++allocations;
  return allocations;
}

TEST(NoHeap, TheStartFailsByItsResult) {
  uint32_t result = 0;
  ASSERT_TRUE(runs_short(0, [&] { result = YRN_API_InitEnv(); }));
  EXPECT_EQ(result, 1U);
}

using NoHeapLeft = TunnelTest;

TEST_F(NoHeapLeft, SettingsFailByTheirResults) {
  const TempDir directory;
  const std::string path = directory / "a/directory/to/be/made";
  starve([&] { YRN_API_SetLogParam(path.c_str(), YRN_LOG_DEBUG); });
  starve([&] { YRN_API_SetCapPktParam(1, path.c_str()); });
  starve([] { YRN_API_SetStatisticSwitch(1); });
  starve([] { YRN_API_AddServer("another.gateway.corp.test", 443); });

  const std::string certificate = read_file(test_ca_file());
  const std::string key = read_file(test_ca_key_file());
  const ClientCertImportInfo info{certificate.data(),
                                  key.data(),
                                  static_cast<uint32_t>(certificate.size()),
                                  static_cast<uint32_t>(key.size()),
                                  YRN_CERT_PEM,
                                  YRN_CERT_PEM};
  EXPECT_GT(starve([&] { YRN_API_ImportCert(&info, 0, nullptr); }), 0);
  EXPECT_FALSE(runs_short(0, [] { YRN_API_CleanEnv(); }));
}

TEST_F(NoHeapLeft, TheTunnelStillEnds) {
  const TempDir directory;
  ASSERT_EQ(YRN_API_SetCapPktParam(1, directory.path().c_str()), 0U);
  ASSERT_TRUE(log_in());
  starve([] { YRN_API_KeepAliveTimeout(); });
  starve([] { YRN_API_Ping(htonl(kPrivateHost), 56, [](const char*) { return 0U; }); });
  starve([] { yrn_close(yrn_socket(AF_INET, SOCK_DGRAM, 0)); });
  starve([] {
    YRN_API_ParseURL(
        kPrivateHostName, std::strlen(kPrivateHostName), [](const uint32_t*, void*) {}, nullptr);
  });

  // The test's own status callback needs the heap too.
  client.on_report([](const Report&) { shortage = Shortage{INT_MAX}; });
  starve([] { YRN_API_DestroyTunnel(); });
  EXPECT_EQ(client.status().status, YRN_TUNNEL_OFFLINE);
}

TEST(NoHeap, HttpCallsFailByTheirResults) {
  isolate_network();
  starve([] { yrn_http_init(); });
  HTTP_HANDLE_CONFIG_S config{};
  config.pcHostIp = "127.0.0.1";
  config.hostPort = 80;
  uint32_t handle = 0;
  EXPECT_GT(starve([&] { yrn_http_createhandle(&config, &handle); }), 0);
  const HTTP_REQUEST_LINE_S line{"GET", "/a/path/of/some/length"};
  starve([&] { yrn_http_setrequestline(handle, &line); });
  starve([&] { yrn_http_addheadcontent(handle, "Accept-Language", "en"); });
  HTTP_RSP_S* response = nullptr;
  starve([&] { yrn_http_reqsynsend(handle, &response); });
  starve([&] { yrn_http_reqasynsend(handle, [](uint32_t, uint32_t, HTTP_RSP_S*) { return 0U; }); });
  starve([&] { yrn_http_closehandle(handle); });
  starve([] { yrn_http_cleanup(); });
}

}  // namespace
}  // namespace yrn::test
