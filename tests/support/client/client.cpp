#include "support/client/client.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <mutex>

namespace yrn::test {
namespace {

// The callbacks carry no argument of the caller's, and may come after the test has ended.
struct Collected {
  std::mutex mutex;
  std::deque<Report> reports;
  std::function<void(const Report&)> on_report;
  std::string log;
};
Collected& collected = *new Collected;

template <typename Action>
auto locked(Action action) {
  const std::lock_guard lock(collected.mutex);
  return action();
}

void collect(const Report& report) {
  if (const auto action = locked([] { return collected.on_report; })) action(report);
  locked([&] { collected.reports.push_back(report); });
}

void plain_callback(uint32_t status, int32_t error) { collect({status, error}); }

void log_callback(const char* text, uint32_t length, uint32_t /*level*/) {
  constexpr size_t kLongestLog = 4 << 20;
  locked([&] {
    if (collected.log.size() < kLongestLog) collected.log.append(text, length);
  });
}

testing::AssertionResult matches(const std::optional<Report>& report, const Report& expected) {
  if (!report) return testing::AssertionFailure() << "no report";
  return report == expected ? testing::AssertionSuccess() : testing::AssertionFailure() << *report;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Report& report) {
  out << "status " << report.status << ", error " << report.error;
  if (report.remaining_attempts) out << ", " << *report.remaining_attempts << " attempts left";
  return out;
}

Client::Client(std::optional<int32_t> memory) {
  const int32_t options[2] = {memory.value_or(0)};
  EXPECT_EQ(YRN_API_InitEnvEx(memory ? YRN_ENV_MEMORY_SIZE : 0, options), 0U);
}

Client::~Client() {
  on_report({});
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  if (!testing::Test::HasFailure()) return;
  constexpr size_t kShown = 16 << 10;
  const std::string lines = log();
  std::cerr << lines.substr(lines.size() - std::min(lines.size(), kShown));
}

TunnelRegisterInfo Client::login_info(uint16_t port, uint16_t mode) {
  TunnelRegisterInfo info{};
  info.status_callback.plain = plain_callback;
  info.log_callback = log_callback;
  set_field(info.server_url, "127.0.0.1");
  info.server_port = port;
  info.tunnel_mode = mode;
  set_field(info.user_name, "alice");
  set_field(info.password, "open sesame");
  set_field(info.device_id, "device-1");
  set_field(info.app_name, "tests");
  return info;
}

void Client::extended_callback(uint32_t event, TunnelStatusNotifyInfo* info, uint8_t* remaining) {
  EXPECT_EQ(event == YRN_EVENT_WRONG_PASSWORD, remaining != nullptr);
  collect({info->status, info->error, remaining ? std::optional<int>(*remaining) : std::nullopt});
}

std::optional<Report> Client::attempt(const TunnelRegisterInfo& info) {
  EXPECT_EQ(YRN_API_CreateTunnel(&info), 0U);
  return next_report();
}

testing::AssertionResult Client::log_in(const TunnelRegisterInfo& info) {
  if (YRN_API_CreateTunnel(&info) != 0) return testing::AssertionFailure() << "creation refused";
  return matches(next_report(), kOnline);
}

testing::AssertionResult Client::resumes() {
  const testing::AssertionResult broken = matches(next_report(), kConnecting);
  return broken ? matches(next_report(), kOnline) : broken;
}

std::optional<Report> Client::next_report() {
  if (!eventually([] { return locked([] { return !collected.reports.empty(); }); })) return {};
  const std::lock_guard lock(collected.mutex);
  const Report report = collected.reports.front();
  collected.reports.pop_front();
  return report;
}

std::vector<Report> Client::take_reports() {
  const auto reports = locked([] { return std::exchange(collected.reports, {}); });
  return {reports.begin(), reports.end()};
}

void Client::on_report(std::function<void(const Report&)> action) {
  locked([&] { collected.on_report = std::move(action); });
}

Report Client::status() const {
  Report report;
  EXPECT_EQ(YRN_API_GetTunnelStatus(&report.status, &report.error), 0U);
  return report;
}

uint32_t Client::address() const {
  uint32_t address = 0;
  uint32_t mask = 0;
  YRN_API_GetTunnelIP(&address, &mask);
  return address;
}

StatisticInfo Client::statistics() const {
  StatisticInfo info{};
  YRN_API_GetStatisticResult(&info);
  return info;
}

std::string Client::log() const {
  return locked([] { return collected.log; });
}

size_t Client::count_in_log(std::string_view text) const {
  return locked([&] { return count_in(collected.log, text); });
}

bool Client::await_log(std::string_view text, size_t times) const {
  return eventually([&] { return count_in_log(text) >= times; });
}

void set_field(std::span<char> field, std::string_view text) {
  std::ranges::fill(field, '\0');
  text.copy(field.data(), field.size());
}

void TunnelTest::end_by_kick() {
  gateway.kick();
  EXPECT_EQ(client.next_report(), offline(YRN_TUNNEL_ERR_KICKED));
}

void TunnelTest::add_name(const std::string& name) {
  gateway.change_script([&](GatewayScript& script) { script.names[name] = {kPrivateHost}; });
}

// Records are handled in order, and an empty new-key message is refused with an answer.
bool TunnelTest::client_has_caught_up() {
  const size_t answers = gateway.count(Msg::kNewKeyResponse);
  gateway.send({Msg::kNewKey});
  return gateway.await(Msg::kNewKeyResponse, answers + 1);
}

}  // namespace yrn::test
