// What one poll pass waits for. Each connection adds its share.

#pragma once

#include <algorithm>

#include "host/monotonic_clock.h"
#include "os/host_socket.h"
#include "traffic/counters.h"

namespace yrn {

struct PollWait {
  HostSocketSet readable;
  HostSocketSet writable;
  Deadline until = kNoDeadline;

  void for_input(int socket) {
    ++g_counters.read_set_entries;
    readable.add(socket);
  }
  void for_room(int socket) {
    ++g_counters.write_set_entries;
    writable.add(socket);
  }
  void at_most_until(Deadline deadline) { until = std::min(until, deadline); }
  void not_at_all() { until = {}; }
};

// What the wait found for one socket.
struct SocketEvents {
  bool readable = false;
  bool writable = false;
};

}  // namespace yrn
