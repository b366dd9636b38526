// The single measurements. Each gives one figure, and throws on a wrong byte or a failed call.

#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "connection.h"
#include "far_side.h"

namespace yrn::test {

inline constexpr size_t kMegabyte = 1'000'000;
inline constexpr double kGigabyte = 1e9;

template <typename Action>
double seconds_of(Action action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Megabytes a second, when `streams` connections share `size` bytes.
double stream_rate(const Dialer& dial, Direction direction, size_t size, size_t streams);

// Megabytes a second, for the web server's file.
double http_rate(size_t size);

// The median, in microseconds, of that many 64-byte exchanges with the echo server.
double round_trip(const Dialer& dial, size_t exchanges);

// What `measure` gives beside 1000 idle connections of the same road, 100 of them in a blocked
// receive, once the far side has taken every one of them.
double beside_idle_crowd(const Dialer& dial, const FarSide& far_side,
                         const std::function<double()>& measure);

// Connections a second, one after the other, each with one request and its answer.
double connection_rate(const Dialer& dial, size_t connections);

// The processor time that all threads of this process have used.
double process_seconds();

// The percentage of one core that this process uses while this thread sleeps.
double idle_load(std::chrono::milliseconds time);

// This process's resident megabytes: now, and the most since the last restart of the peak.
double resident_memory();
double peak_memory();
void restart_peak_memory();

}  // namespace yrn::test
