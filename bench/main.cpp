// yrn_bench [quick]
//
// Measures the library through its exports, against the test gateway. The yardstick is the kernel's
// own TCP behind the least client that a VPN with a driver could be, on the same gateway. Both take
// turns in every round, so that a change in the machine's load meets them alike. A lone stream is
// set against the kernel a second time with the window that the library's TCP keeps, 64 KB. Last, a
// lone stream goes through each real proxy, against the same stream direct and against a second
// yardstick through the same proxy.
//
// It fails on a wrong byte, a failed call or a hang, and never on a figure.

#include <sys/resource.h>
#include <yrn/yrnapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "measurements.h"
#include "payload.h"
#include "roads.h"
#include "support/gateway/gateway.h"
#include "support/gateway/tun_client.h"
#include "table.h"

namespace yrn::test {
namespace {

using namespace std::chrono_literals;

struct Effort {
  size_t rounds;
  size_t transfer_size;
  size_t exchanges;
  size_t connections;
  std::chrono::milliseconds idle_time;
};
constexpr Effort kFull{9, 100 * kMegabyte, 3000, 500, 5s};
constexpr Effort kQuick{1, 8 * kMegabyte, 200, 50, 500ms};

constexpr auto kHangLimit = 10min;
constexpr size_t kManyStreams = 16;

// A round trip depends by a quarter on where the threads happen to run, so the turns are short.
constexpr size_t kExchangeTurns = 20;

// The same figure of the library and of the yardstick.
struct Contest {
  Samples library;
  Samples kernel;
};

struct Streams {
  Direction direction;
  size_t count;
  Contest rate;
  Samples narrow_kernel_rate;  // of one stream: the kernel with the library's window
  Contest gateway_load;        // of its busiest thread: near 100 %, the gateway sets the rate
  Contest client_cpu;          // seconds a gigabyte, the application's threads included
};

// A lone stream each way on one road to the gateway; through a proxy also the yardstick's, with its
// own window and with the library's.
struct RoadStream {
  Contest rate;
  Samples narrow_kernel_rate;
};
struct RoadStreams {
  RoadStream down, up;
};

struct Figures {
  double start_seconds = 0;
  double login_seconds = 0;
  double idle_load = 0;
  Streams down{Direction::kDown, 1}, many_down{Direction::kDown, kManyStreams};
  Streams up{Direction::kUp, 1}, many_up{Direction::kUp, kManyStreams};
  Contest round_trip, connections, connections_gateway_load;
  Contest crowded_down;  // one stream down beside the idle crowd
  Samples crowded_round_trip, udp_round_trip, http;
  double peak_memory = 0;
  std::vector<double> memory_after_round;
  double walk_milliseconds = 0;
  RoadStreams direct, http_proxy, socks5_proxy;
};

// Of the command-tree walk, timed by the program beside this one.
double walk_milliseconds() {
  FILE* program = popen(YRN_BENCH_WALK, "r");
  check(program != nullptr, "the walk's program did not start");
  double milliseconds = -1;
  const bool read = std::fscanf(program, "%lf", &milliseconds) == 1;
  check(pclose(program) == 0 && read, "the walk's program failed");
  return milliseconds;
}

// The main rounds have the datagram channel, which the datagrams' round trip takes.
void log_in() {
  TunnelRegisterInfo info = login_info(Road::kDirect);
  info.tunnel_mode = YRN_TUNNEL_MODE_UDP;
  yrn::test::log_in(info);
}

class Benchmark {
 public:
  explicit Benchmark(const Effort& effort) : effort_(effort), far_side_(effort.transfer_size) {}

  Figures run() {
    figures_.walk_milliseconds = walk_milliseconds();
    const double memory_before = resident_memory();
    figures_.start_seconds =
        seconds_of([] { check(YRN_API_InitEnv() == 0, "the environment did not start"); });
    figures_.login_seconds = seconds_of(log_in);
    check(yrn_http_init() == 0, "the HTTP client did not start");
    figures_.idle_load = idle_load(effort_.idle_time);

    for (size_t round = 0; round < effort_.rounds; ++round) {
      measure_streams();
      measure_crowded_stream();
      measure_exchanges();
      figures_.peak_memory = std::max(figures_.peak_memory, peak_memory() - memory_before);
      figures_.http.add(http_rate(effort_.transfer_size));
      restart_peak_memory();
      figures_.memory_after_round.push_back(resident_memory());
    }
    check(far_side_.gateway_account().udp_packets == effort_.rounds * effort_.exchanges,
          "datagrams did not take the UDP channel");
    measure_roads();
    return figures_;
  }

 private:
  template <typename Measure>
  void contest(Contest& figure, Measure measure) {
    figure.library.add(measure(library_));
    figure.kernel.add(measure(kernel_));
  }

  // The client's processor time is this process's, and on the kernel's road also the yardstick's.
  template <typename Measure>
  void account(bool kernel, Measure measure, Samples& load, Samples* client_cpu = nullptr) {
    const GatewayAccount before = far_side_.gateway_account();
    const double cpu_before = process_seconds();
    const double seconds = seconds_of(measure);
    const double cpu = process_seconds() - cpu_before;
    const GatewayAccount after = far_side_.gateway_account();
    load.add(gateway_load(before, after, seconds));
    if (!client_cpu) return;
    const double yardstick = kernel ? after.yardstick_seconds - before.yardstick_seconds : 0;
    client_cpu->add((cpu + yardstick) / (static_cast<double>(effort_.transfer_size) / kGigabyte));
  }

  void measure_streams() {
    Figures& f = figures_;
    for (Streams* s : {&f.down, &f.many_down, &f.up, &f.many_up}) {
      const auto transfer = [&](const Dialer& dial, Samples& rate) {
        return [&] { rate.add(stream_rate(dial, s->direction, effort_.transfer_size, s->count)); };
      };
      const bool single = s->count == 1;
      account(false, transfer(library_, s->rate.library), s->gateway_load.library,
              single ? &s->client_cpu.library : nullptr);
      account(true, transfer(kernel_, s->rate.kernel), s->gateway_load.kernel,
              single ? &s->client_cpu.kernel : nullptr);
      // Its processor time and the gateway's load would say again what the rows above say.
      if (single) transfer(narrow_kernel_, s->narrow_kernel_rate)();
    }
  }

  // Idle connections cost a stream nothing, on either road.
  void measure_crowded_stream() {
    contest(figures_.crowded_down, [&](const Dialer& dial) {
      return beside_idle_crowd(dial, far_side_, [&] {
        return stream_rate(dial, Direction::kDown, effort_.transfer_size, 1);
      });
    });
  }

  void measure_exchanges() {
    Figures& f = figures_;
    const size_t exchanges = effort_.exchanges / kExchangeTurns;
    for (size_t turn = 0; turn < kExchangeTurns; ++turn) {
      contest(f.round_trip, [&](const Dialer& dial) { return round_trip(dial, exchanges); });
      f.udp_round_trip.add(round_trip(library_dialer(YRN_SOCK_DGRAM), exchanges));
    }
    f.crowded_round_trip.add(beside_idle_crowd(
        library_, far_side_, [&] { return round_trip(library_, effort_.exchanges); }));
    for (const bool kernel : {false, true}) {
      const Dialer& dial = kernel ? kernel_ : library_;
      Samples& rate = kernel ? f.connections.kernel : f.connections.library;
      account(
          kernel, [&] { rate.add(connection_rate(dial, effort_.connections)); },
          kernel ? f.connections_gateway_load.kernel : f.connections_gateway_load.library);
    }
  }

  // In rounds of their own after the others, since each road takes a login of its own.
  void measure_roads() {
    check(YRN_API_DestroyTunnel() == 0, "the tunnel did not end");
    const std::pair<Road, RoadStreams*> roads[] = {{Road::kDirect, &figures_.direct},
                                                   {Road::kHttpProxy, &figures_.http_proxy},
                                                   {Road::kSocks5Proxy, &figures_.socks5_proxy}};
    for (size_t round = 0; round < effort_.rounds; ++round) {
      for (const auto& [road, streams] : roads) {
        const RoadTunnel tunnel(road);
        const auto program = proxy_of(road);
        std::optional<TunClient> yardstick;
        if (program) yardstick.emplace(connect_through(*program, kGatewayPort), proxied_network_);
        for (const auto& [direction, figure] :
             {std::pair{Direction::kDown, &streams->down}, {Direction::kUp, &streams->up}}) {
          const auto rate = [&](const Dialer& dial) {
            return stream_rate(dial, direction, effort_.transfer_size, 1);
          };
          figure->rate.library.add(rate(library_));
          if (!program) continue;
          figure->rate.kernel.add(rate(proxied_kernel_));
          figure->narrow_kernel_rate.add(rate(proxied_narrow_kernel_));
        }
      }
    }
  }

  const Effort effort_;
  const FarSide far_side_;
  const Dialer library_ = library_dialer(YRN_SOCK_STREAM);
  const Dialer kernel_ = kernel_dialer(far_side_.yardstick_network());
  const Dialer narrow_kernel_ = kernel_dialer_without_window_scaling(far_side_.yardstick_network());
  // Where a second yardstick's client reaches the gateway through a proxy.
  const NetworkNamespace proxied_network_;
  const Dialer proxied_kernel_ = kernel_dialer(proxied_network_);
  const Dialer proxied_narrow_kernel_ = kernel_dialer_without_window_scaling(proxied_network_);
  Figures figures_;
};

Row against_kernel(const char* name, const char* unit, const Contest& figure,
                   std::optional<Target> target = {}) {
  return {name, unit, figure.library.median(), "kernel", figure.kernel.median(), target};
}

// Each stream through a proxy: against the same direct, the yardstick's through the same proxy, and
// that with the library's window.
void add_road_rows(std::vector<Row>& rows, const Figures& f) {
  const struct {
    const char* name;
    const RoadStream& proxied;
    const RoadStream& direct;
  } streams[] = {{"One stream down, HTTP proxy", f.http_proxy.down, f.direct.down},
                 {"One stream up, HTTP proxy", f.http_proxy.up, f.direct.up},
                 {"One stream down, SOCKS5 proxy", f.socks5_proxy.down, f.direct.down},
                 {"One stream up, SOCKS5 proxy", f.socks5_proxy.up, f.direct.up}};
  for (const auto& stream : streams) {
    const double figure = stream.proxied.rate.library.median();
    rows.push_back({stream.name, "MB/s", figure, "direct", stream.direct.rate.library.median(),
                    Target{Target::kAtLeast, 0.8}});
    rows.push_back(against_kernel("  the same", "MB/s", stream.proxied.rate));
    rows.push_back({"  the same window", "MB/s", figure, "kernel",
                    stream.proxied.narrow_kernel_rate.median()});
  }
}

std::vector<Row> rows_of(const Figures& f) {
  using enum Target::Kind;
  const double down = f.down.rate.library.median();
  const double up = f.up.rate.library.median();
  const double many_down = f.many_down.rate.library.median();
  const double many_up = f.many_up.rate.library.median();
  const double trip = f.round_trip.library.median();
  const std::vector<double>& memory = f.memory_after_round;
  const double growth = memory.back() - memory[memory.size() / 2];
  std::vector<Row> rows{
      against_kernel("One stream, down", "MB/s", f.down.rate, {{kAtLeast, 0.6}}),
      {"  the same window", "MB/s", down, "kernel", f.down.narrow_kernel_rate.median()},
      {"  beside 1000 idle sockets",
       "MB/s",
       f.crowded_down.library.median(),
       "alone",
       down,
       {{kAtLeast, 0.9}}},
      {"  the same, kernel", "MB/s", f.crowded_down.kernel.median(), "alone",
       f.down.rate.kernel.median()},
      against_kernel("One stream, up", "MB/s", f.up.rate, {{kAtLeast, 0.6}}),
      {"  the same window", "MB/s", up, "kernel", f.up.narrow_kernel_rate.median()},
      {"16 streams, down", "MB/s", many_down, "one stream", down, {{kAtLeast, 1}}},
      against_kernel("  the same", "MB/s", f.many_down.rate),
      {"16 streams, up", "MB/s", many_up, "one stream", up, {{kAtLeast, 1}}},
      against_kernel("  the same", "MB/s", f.many_up.rate),
      {"HTTP download", "MB/s", f.http.median(), "one stream", down, {{kAtLeast, 0.8}}},
      against_kernel("TCP round trip, 64 bytes", "us", f.round_trip, {{kAtMost, 2}}),
      {"  beside 1000 idle sockets",
       "us",
       f.crowded_round_trip.median(),
       "alone",
       trip,
       {{kAtMost, 1.25}}},
      {"UDP round trip, UDP channel", "us", f.udp_round_trip.median(), "TCP", trip, {{kAtMost, 1}}},
      against_kernel("Short connections", "/s", f.connections),
      {"Idle tunnel, of one core", "%", f.idle_load, "", {}, {{kAtMost, 0.5}}},
      {"Peak memory, pool included", "MB", f.peak_memory, "", {}, {{kAtMost, 16}}},
      {"  growth in the second half", "MB", growth, "", {}, {{kAtMost, 1}}},
      {"Start to online", "ms", 1000 * (f.start_seconds + f.login_seconds)},
      {"  of which the login", "ms", 1000 * f.login_seconds},
      against_kernel("Client CPU per GB, one stream down", "s", f.down.client_cpu),
      against_kernel("Client CPU per GB, one stream up", "s", f.up.client_cpu),
      against_kernel("Gateway busy, one stream down", "%", f.down.gateway_load),
      against_kernel("Gateway busy, one stream up", "%", f.up.gateway_load),
      against_kernel("Gateway busy, 16 streams down", "%", f.many_down.gateway_load),
      against_kernel("Gateway busy, 16 streams up", "%", f.many_up.gateway_load),
      against_kernel("Gateway busy, short connections", "%", f.connections_gateway_load),
      {"Command walk, 40 words, nested", "ms", f.walk_milliseconds, "", {}, {{kAtMost, 100}}},
  };
  add_road_rows(rows, f);
  return rows;
}

// The servers hold a descriptor for each idle connection.
void allow_many_descriptors() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

void fail_on_hang() {
  std::this_thread::sleep_for(kHangLimit);
  std::fputs("bench: a call hangs\n", stderr);
  _exit(1);
}

void run_benchmark(const Effort& effort) {
  isolate_network();
  allow_many_descriptors();
  Benchmark benchmark(effort);
  std::thread(fail_on_hang).detach();
  std::printf("Medians of %zu rounds, %zu MB a transfer, on %u cores.\n\n", effort.rounds,
              effort.transfer_size / kMegabyte, std::thread::hardware_concurrency());
  std::fflush(stdout);
  print_table(rows_of(benchmark.run()));
}

}  // namespace
}  // namespace yrn::test

int main(int argc, char** argv) try {
  const bool quick = argc == 2 && std::string_view(argv[1]) == "quick";
  if (argc > 1 && !quick) {
    std::fputs("usage: yrn_bench [quick]\n", stderr);
    return 2;
  }
  yrn::test::run_benchmark(quick ? yrn::test::kQuick : yrn::test::kFull);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "bench: %s\n", error.what());
  return 1;
}
