#include "support/client/socket_fixture.h"

#include <unistd.h>

#include "support/temp_dir.h"

namespace yrn::test {

void SocketTest::lose_all_packets() {
  gateway.change_script([](GatewayScript& script) { script.faults.drop = 1; });
}

BlockedCall::BlockedCall(std::function<int32_t()> call, Refusal refusal)
    : result_(std::async(std::launch::async, [this, call = std::move(call)] {
        thread_ = gettid();
        return call();
      })) {
  // Calls are served in order, so one of our own overtakes none that was already waiting its turn.
  const auto is_blocked = [this] {
    if (!sleeps()) return false;
    yrn_bind(0, nullptr, 0);
    return sleeps();
  };
  EXPECT_TRUE(eventually([&] { return has_returned() || is_blocked(); }));
  if (refusal == Refusal::kFails) {
    EXPECT_FALSE(has_returned()) << "the call did not block";
  }
}

bool BlockedCall::has_returned() const {
  return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool BlockedCall::sleeps() const {
  const std::string status = read_file("/proc/self/task/" + std::to_string(thread_) + "/stat");
  return status.find(") S ") != std::string::npos;
}

int32_t receive_byte(int32_t fd, int32_t flags) {
  char byte = 0;
  return yrn_recv(fd, &byte, 1, flags);
}

int32_t send_byte(int32_t fd, int32_t flags) { return yrn_send(fd, "x", 1, flags); }

void fill_send_buffer(const TunnelSocket& socket) {
  const Bytes data(4096);
  for (const int32_t size : {static_cast<int32_t>(data.size()), 1}) {
    int32_t result = 0;
    while (result >= 0) result = yrn_send(socket.fd(), data.data(), size, YRN_MSG_DONTWAIT);
    EXPECT_EQ(result, YRN_EWOULDBLOCK);
  }
}

}  // namespace yrn::test
