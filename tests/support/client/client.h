// The application's side of an end-to-end test, through the exported calls only.
//
//   TEST_F(TunnelTest, ...) {
//     ASSERT_TRUE(log_in());
//     gateway.kick();
//     EXPECT_EQ(client.next_report(), offline(YRN_TUNNEL_ERR_KICKED));
//   }

#pragma once

#include <gtest/gtest.h>
#include <yrn/environment.h>
#include <yrn/statistics.h>
#include <yrn/tunnel.h>

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "support/gateway/gateway.h"
#include "support/wait.h"

namespace yrn::test {

// One call of the status callback.
struct Report {
  uint32_t status = 0;
  int32_t error = 0;
  std::optional<int> remaining_attempts;  // of the extended callback's wrong-password event

  bool operator==(const Report&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Report& report);

inline constexpr Report kOnline{YRN_TUNNEL_ONLINE};
inline constexpr Report kConnecting{YRN_TUNNEL_CONNECTING};
constexpr Report offline(int32_t error) { return {YRN_TUNNEL_OFFLINE, error}; }

// Starts the environment, and cleans it at the end: one to a process. A test that fails has the
// library's log printed.
class Client {
 public:
  // With other than the default memory, in megabytes.
  explicit Client(std::optional<int32_t> memory = {});
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client();

  // A valid block for a gateway on loopback, whose reports and log lines come here.
  static TunnelRegisterInfo login_info(uint16_t port, uint16_t mode = YRN_TUNNEL_MODE_TLS);
  // For status_callback.extended.
  static void extended_callback(uint32_t event, TunnelStatusNotifyInfo* info, uint8_t* remaining);

  // Creates the tunnel and gives its first report.
  std::optional<Report> attempt(const TunnelRegisterInfo& info);
  // The same, and expects that to be online.
  [[nodiscard]] testing::AssertionResult log_in(const TunnelRegisterInfo& info);

  // The oldest report that has not been taken yet. Waits for one; nothing if none comes.
  std::optional<Report> next_report();
  // Takes the two reports of a broken connection that is made anew.
  [[nodiscard]] testing::AssertionResult resumes();
  // Those that have not been taken, without waiting.
  std::vector<Report> take_reports();
  // Runs inside the status callback, before the report can be taken.
  void on_report(std::function<void(const Report&)> action);

  // What YRN_API_GetTunnelStatus, YRN_API_GetTunnelIP and YRN_API_GetStatisticResult say.
  Report status() const;
  uint32_t address() const;
  StatisticInfo statistics() const;

  // The lines that the log callback has had.
  std::string log() const;
  size_t count_in_log(std::string_view text) const;
  [[nodiscard]] bool await_log(std::string_view text, size_t times = 1) const;
};

// Copies a text into a field of TunnelRegisterInfo.
void set_field(std::span<char> field, std::string_view text);

// A network of its own, a gateway in it, and a client that has not logged in yet.
class TunnelTest : public testing::Test {
 protected:
  explicit TunnelTest(std::optional<int32_t> memory = {}) : client(memory) {}

  TunnelRegisterInfo login_info(uint16_t mode = YRN_TUNNEL_MODE_TLS) const {
    return Client::login_info(gateway.port(), mode);
  }
  [[nodiscard]] testing::AssertionResult log_in(uint16_t mode = YRN_TUNNEL_MODE_TLS) {
    return client.log_in(login_info(mode));
  }

  // A kick ends a tunnel without the pause of a destroy.
  void end_by_kick();
  // Another name for kPrivateHost.
  void add_name(const std::string& name);

  // Returns once the client has dealt with every record that the gateway has sent it so far.
  [[nodiscard]] bool client_has_caught_up();

 private:
  struct Isolation {
    Isolation() { isolate_network(); }
  } isolation_;

 protected:
  Gateway gateway;
  Client client;
};

}  // namespace yrn::test
