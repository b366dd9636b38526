/*
 * Takes the benchmark's single figures: transfer and connection rates, round-trip times, processor
 * load and memory. Most network figures work through a dialer, so the same steps run on the
 * library's sockets and the kernel's. A bulk transfer sends an Order, moves the payload and reads
 * on to the end of the stream. A wrong byte or an early end throws, so no figure comes back from a
 * transfer that failed its checks.
 */
#include "measurements.h"

#include <yrn/http.h>

#include <ctime>
#include <fstream>
#include <future>
#include <thread>

#include "payload.h"
#include "support/gateway/gateway.h"
#include "support/web_server.h"
#include "table.h"

namespace yrn::test {
namespace {

constexpr size_t kMessageSize = 64;
constexpr size_t kIdleConnections = 1000;
constexpr size_t kBlockedReceives = 100;
constexpr auto kCrowdPoll = std::chrono::milliseconds(1);
// Far longer than a server that works takes for a crowd: it then fails the run with its reason.
constexpr auto kCrowdPatience = std::chrono::seconds(60);

double rate_of(size_t size, double seconds) {
  return static_cast<double>(size) / kMegabyte / seconds;
}

// The server closes first, or the library's ports would soon all be in TIME_WAIT.
void receive_to_end(Connection& connection, size_t size) {
  connection.receive_payload(size);
  uint8_t beyond = 0;
  // Asks for one byte more than is due; only the end of the stream makes receive give false.
  check(!connection.receive(bytes_of(beyond)), "a stream went on too long");
}

// The order is taken by value because bytes_of needs a record that is not const, while callers
// pass const ones.
void transfer(Connection& connection, Order order) {
  connection.send(bytes_of(order));
  if (order.direction == Direction::kUp) connection.send_payload(order.size);
  receive_to_end(connection, order.direction == Direction::kUp ? kReceiptSize : order.size);
}

void exchange(Connection& connection) {
  connection.send_payload(kMessageSize);
  connection.receive_payload(kMessageSize);
}

double status_megabytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string word;
  // Words are split at white space, so the field is given with its colon. If it is missing, the
  // loop runs to the end of the file and the read below fails the check.
  while (status >> word && word != field) {
  }
  double kibibytes = 0;
  check(static_cast<bool>(status >> kibibytes), "the kernel does not tell the memory in use");
  return kibibytes * 1024 / kMegabyte;
}

}  // namespace

double stream_rate(const Dialer& dial, Direction direction, size_t size, size_t streams) {
  std::vector<ConnectionPtr> connections;
  while (connections.size() < streams) connections.push_back(dial(kBulkPort));
  // The division drops a remainder while the rate counts the whole size, so size should be a
  // multiple of streams: 8,000,000 bytes over 16 streams are 500,000 each.
  const Order order{direction, size / streams};

  // Dialling is over by now, so the clock covers the orders and the payload, up to the end of the
  // slowest stream.
  const double seconds = seconds_of([&] {
    std::vector<std::future<void>> transfers;
    for (const ConnectionPtr& connection : connections) {
      transfers.push_back(std::async(std::launch::async, transfer, std::ref(*connection), order));
    }
    // get throws again here what a transfer threw in its thread.
    for (auto& running : transfers) running.get();
  });
  return rate_of(size, seconds);
}

double http_rate(size_t size) {
  const HTTP_HANDLE_CONFIG_S config{.pcHostIp = kPrivateHostName, .hostPort = kHttpPort};
  const std::string path = std::string("/") + kWebFile;
  const HTTP_REQUEST_LINE_S line{"GET", path.c_str()};
  uint32_t handle = 0;
  check(yrn_http_createhandle(&config, &handle) == 0 && yrn_http_setrequestline(handle, &line) == 0,
        "the HTTP request could not be made");

  HTTP_RSP_S* response = nullptr;
  const double seconds = seconds_of(
      [&] { check(yrn_http_reqsynsend(handle, &response) == 0, "the HTTP request failed"); });
  // The view points into the response, so the body is checked before the release, and outside the
  // measured time.
  const View body(reinterpret_cast<const uint8_t*>(response->pcBody), response->ulBodyLen);
  check(body.size() == size && is_payload(0, body), "a wrong HTTP body arrived");
  yrn_http_releasesynrsp(response);
  yrn_http_closehandle(handle);
  return rate_of(size, seconds);
}

double round_trip(const Dialer& dial, size_t exchanges) {
  const ConnectionPtr connection = dial(kEchoPort);
  Samples times;
  for (size_t i = 0; i < exchanges; ++i) times.add(seconds_of([&] { exchange(*connection); }));
  // From seconds to microseconds: a median of 0.00005 s gives 50.
  return times.median() * 1e6;
}

double beside_idle_crowd(const Dialer& dial, const FarSide& far_side,
                         const std::function<double()>& measure) {
  // Read before the first dial, as the count covers all earlier connections too: with 20 taken
  // before, the wait below ends at 1020.
  const size_t taken_before = far_side.gateway_account().bulk_connections;
  std::vector<ConnectionPtr> crowd;
  while (crowd.size() < kIdleConnections) crowd.push_back(dial(kBulkPort));
  // A connection is made once the server's kernel has answered, which may be well before the
  // server has come to it: a crowd dialled at full speed would otherwise leave the measured
  // connection waiting behind hundreds of others, and the figure would be the server's.
  const auto give_up = std::chrono::steady_clock::now() + kCrowdPatience;
  while (far_side.gateway_account().bulk_connections < taken_before + crowd.size()) {
    check(std::chrono::steady_clock::now() < give_up, "the server did not take the idle crowd");
    std::this_thread::sleep_for(kCrowdPoll);
  }
  Order last{Direction::kDown, kMessageSize};
  // These have a thread each that blocks in a receive during the measurement, since the server
  // sends nothing before it has an order. The other 900 connections just stay open.
  const auto waiting = std::span(crowd).first(kBlockedReceives);
  std::vector<std::future<void>> receives;
  for (const ConnectionPtr& connection : waiting) {
    receives.push_back(
        std::async(std::launch::async, receive_to_end, std::ref(*connection), last.size));
  }

  const double figure = measure();
  // The orders release the blocked receives. The rest of the crowd then makes a small transfer
  // each, so that every connection is shown to work still and is closed by the server first.
  for (const ConnectionPtr& connection : waiting) connection->send(bytes_of(last));
  for (auto& receive : receives) receive.get();
  for (size_t i = kBlockedReceives; i < crowd.size(); ++i) transfer(*crowd[i], last);
  return figure;
}

double connection_rate(const Dialer& dial, size_t connections) {
  const Order order{Direction::kDown, kMessageSize};
  const double seconds = seconds_of([&] {
    // The temporary connection is destroyed at the end of each pass, so dialling and closing both
    // count, and one connection is open at a time.
    for (size_t i = 0; i < connections; ++i) transfer(*dial(kBulkPort), order);
  });
  return static_cast<double>(connections) / seconds;
}

double process_seconds() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

double idle_load(std::chrono::milliseconds time) {
  const std::clock_t before = std::clock();
  const double seconds = seconds_of([&] { std::this_thread::sleep_for(time); });
  // Uses the measured time, as a sleep may overrun. With 0.005 s of processor time in 5 s, the
  // load is 0.1 %.
  return 100.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC / seconds;
}

double resident_memory() { return status_megabytes("VmRSS:"); }
double peak_memory() { return status_megabytes("VmHWM:"); }

// Sets the kernel's high-water mark back to the present resident size, so the next peak_memory
// leaves out earlier peaks.
void restart_peak_memory() {
  constexpr int kResetPeak = 5;
  std::ofstream("/proc/self/clear_refs") << kResetPeak;
}

}  // namespace yrn::test
