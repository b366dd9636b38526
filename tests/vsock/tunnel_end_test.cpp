// Waits that begin while a tunnel is ending, held at its widest window: everything is done but the
// offline report. Each kind of end must refuse them or raise them, never leave them waiting.

#include <algorithm>
#include <cstring>
#include <functional>
#include <list>

#include "support/client/socket_fixture.h"
#include "support/holding_server.h"
#include "tunnel/manager/teardown.h"
#include "vsock/calls.h"

namespace yrn {
namespace {

using namespace test;

constexpr int kSmallReceiveBuffer = 4096;

// The hook handed to the reporting captures nothing and reaches the test through this global. The
// function stored here refers to locals of the test body.
std::function<void()> g_in_the_window;

struct Ending {
  const char* name;
  void (*end)(TunnelTest& test, Gateway& gateway);
};

const auto kEndings = std::to_array<Ending>({
    {"Destroy", [](TunnelTest&, Gateway&) { ASSERT_EQ(YRN_API_DestroyTunnel(), 0U); }},
    {"Kick", [](TunnelTest&, Gateway& gateway) { gateway.kick(); }},
    {"RefusedResume",
     [](TunnelTest&, Gateway& gateway) {
       // The script must change before the connections are reset, so that the resume that follows
       // meets the refusal.
       gateway.change_script([](GatewayScript& script) { script.resume_result = 3; });
       gateway.reset_connections();
     }},
});

class WaitsBegunInTheEnd : public SocketTest, public testing::WithParamInterface<Ending> {
 protected:
  // Takes the hook away, so that a later end does not call a function whose locals are gone.
  void TearDown() override { g_restore_reporting.set(nullptr); }

  Gateway& the_gateway() { return gateway; }
};

// Counts the signals of a watch.
struct Signals {
  ReadySignal signal() {
    return {[](void* self) { ++static_cast<Signals*>(self)->count; }, this};
  }
  std::atomic<int> count{0};
};

std::atomic<int> g_addresses_told{0};
void count_addresses(const uint32_t* /*addresses*/, void* /*data*/) { ++g_addresses_told; }

TEST_P(WaitsBegunInTheEnd, AreRefusedOrRaised) {
  // Before the sockets, whose close ends any call that the end has left waiting.
  std::list<std::pair<const char*, BlockedCall>> calls;
  const auto quiet = TunnelSocket::connected_to(kEchoPort);
  // The peer never reads and has a small buffer, so once the send buffer is full, a further send
  // has nowhere to put its byte.
  const HoldingServer holder(gateway.network(), Holding::kNeverReads, 0, kSmallReceiveBuffer);
  const auto full = TunnelSocket::connected_to(holder.port());
  fill_send_buffer(full);
  TunnelSocket listener;
  ASSERT_EQ(listener.bind(8000), 0);
  ASSERT_EQ(yrn_listen(listener.fd(), 5), 0);

  Signals signals;
  int32_t watch = 0;
  uint32_t lookup = 0;
  // The counter outlives a test, and a lookup told in an earlier ending would otherwise count for
  // this one.
  g_addresses_told = 0;
  std::atomic<bool> window_passed{false};
  g_in_the_window = [&] {
    using enum BlockedCall::Refusal;
    const auto start = [&calls](const char* name, std::function<int32_t()> call) {
      // Builds the call in place inside the list node, so it is neither copied nor moved, and
      // calls started earlier stay where they are.
      calls.emplace_back(std::piecewise_construct, std::forward_as_tuple(name),
                         std::forward_as_tuple(std::move(call), kAllowed));
    };
    start("receive", [fd = quiet.fd()] { return receive_byte(fd); });
    start("send", [fd = full.fd()] { return send_byte(fd); });
    start("accept", [fd = listener.fd()] { return yrn_accept(fd, nullptr, nullptr); });
    // The set is built inside the call, so it lives as long as the select that uses it.
    start("select", [fd = quiet.fd()] {
      VsockFdSet set = set_of({fd});
      return yrn_select(set.width, &set, nullptr, nullptr, nullptr);
    });
    watch = watch_socket(quiet.fd(), kReadable, signals.signal());
    lookup =
        YRN_API_ParseURL(kPrivateHostName, std::strlen(kPrivateHostName), count_addresses, nullptr);
    // Must come last: the test thread reads the calls, the watch and the lookup once it sees this
    // flag, and they are not atomic themselves.
    window_passed = true;
  };
  g_restore_reporting.set([] { g_in_the_window(); });

  GetParam().end(*this, the_gateway());
  // What the window started belongs to the thread of the end until then.
  ASSERT_TRUE(eventually([&] { return window_passed.load(); }));
  const auto all_returned = [&calls] {
    return std::ranges::all_of(calls,
                               [](const auto& named) { return named.second.has_returned(); });
  };
  EXPECT_TRUE(eventually(all_returned));
  for (auto& [name, call] : calls) {
    // Asking a call that still waits for its result would block the test, so it is reported by
    // name instead.
    if (!call.has_returned()) {
      ADD_FAILURE() << "a " << name << " was left waiting";
    } else {
      // Returning is not enough: a zero or a positive number would pass for a normal outcome of a
      // call that the end should have failed.
      EXPECT_LT(call.result(), 0) << name;
    }
  }
  // Two outcomes are right: an answer other than zero at once, or a zero followed by exactly one
  // signal. The lookup below is judged in the same way by its callback.
  EXPECT_TRUE(watch != 0 || eventually([&] { return signals.count == 1; }))
      << "a watch was left waiting";
  EXPECT_TRUE(lookup != 0 || eventually([] { return g_addresses_told == 1; }))
      << "a name lookup was left waiting";
}

// GoogleTest takes the returned text as part of the test name, which must have no spaces, hence
// names such as RefusedResume.
INSTANTIATE_TEST_SUITE_P(Endings, WaitsBegunInTheEnd, testing::ValuesIn(kEndings),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace yrn
