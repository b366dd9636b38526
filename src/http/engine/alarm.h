// What the thread of a tunnel connection sleeps on. It rings when the gateway has resolved a name,
// when the tunnel socket is ready, and when libcurl has closed the connection.

#pragma once

#include <atomic>
#include <memory>

#include "host/local_stream.h"
#include "host/monotonic_clock.h"
#include "host/socket.h"
#include "vsock/calls.h"

namespace yrn {

class Alarm : public std::enable_shared_from_this<Alarm> {
 public:
  // False when no descriptor was to be had.
  explicit operator bool() const { return static_cast<bool>(wake_); }

  // These three are for any thread.
  void ring() const { host::signal_wake_descriptor(wake_.get()); }
  void hang_up();
  bool hung_up() const { return hung_up_; }

  // For watch_socket. It keeps the alarm alive.
  ReadySignal signal();

  // Sleeps until it rings or `also` is ready. False when the deadline has passed instead.
  bool sleep(Deadline deadline, host::Readiness also = {}) const;

 private:
  host::Descriptor wake_{host::open_wake_descriptor()};
  std::atomic<bool> hung_up_{false};
};

}  // namespace yrn
