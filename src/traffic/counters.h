// What the tunnel, the stack and the socket calls count for the statistics summary. These counters
// run whatever the statistics switch says; any thread may raise them:
//
//   ++g_counters.poll_passes;
//   g_counters.tls_bytes_read += count;

#pragma once

#include <atomic>
#include <cstdint>

namespace yrn {

// A 32-bit count that wraps round and orders nothing.
class Counter {
 public:
  void operator++() { *this += 1; }
  void operator--() { value_.fetch_sub(1, std::memory_order_relaxed); }
  void operator+=(uint64_t amount) {
    value_.fetch_add(static_cast<uint32_t>(amount), std::memory_order_relaxed);
  }
  void set(uint32_t value) { value_.store(value, std::memory_order_relaxed); }
  uint32_t get() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint32_t> value_{0};
};

struct TrafficCounters {
  // The gateway poll.
  Counter poll_passes;
  Counter selects;
  Counter read_set_entries;
  Counter write_set_entries;
  Counter readable;
  Counter writable;

  // The gateway connections.
  Counter connections;  // those that exist now
  Counter tcp_connect_attempts;
  Counter tls_connect_calls;
  Counter tls_read_errors;
  Counter tls_write_errors;
  Counter tls_bytes_read;
  Counter tls_bytes_written;
  Counter tls_buffers_queued;
  Counter tls_buffers_dequeued;
  Counter udp_receive_failures;
  Counter udp_send_errors;
  Counter udp_bytes_received;
  Counter udp_bytes_sent;
  Counter udp_buffers_queued;
  Counter udp_buffers_dequeued;

  // The tunnel manager.
  Counter keep_alives_sent;
  Counter udp_detects_sent;
  Counter udp_detect_responses;

  // Packets given up for low memory: from the tunnel, to the tunnel, and by the capture.
  Counter receive_drops;
  Counter send_drops;
  Counter capture_drops;

  // The socket calls.
  Counter vsock_drops;  // requests answered without the stack
  Counter selects_timed_out;
  Counter selects_failed;
  Counter selects_ready;
};

inline TrafficCounters g_counters;

}  // namespace yrn
