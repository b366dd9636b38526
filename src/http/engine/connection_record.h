// What a handle can learn about one of its tunnel connections, also after that has been closed.
// The connection's thread writes it; the transfer's thread reads it.

#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/monotonic_clock.h"
#include "host/socket.h"

namespace yrn {

enum class ConnectionPhase { kResolving, kConnecting, kConnected };

// libcurl sees only that its local stream broke. This is what the transfer reports instead.
struct ConnectionFailure {
  CURLcode result = CURLE_OK;
  int32_t error = 0;  // of a tunnel socket call
  std::vector<std::string> lines;
};

struct ConnectionFacts {
  ConnectionPhase phase = ConnectionPhase::kResolving;
  HostEndpoint local;
  HostEndpoint peer;
  ConnectionFailure failure;
  // When it was opened or last answered. libcurl does not say which cached connection it took.
  MonotonicClock::time_point last_used = MonotonicClock::now();
  bool closed = false;  // by libcurl
};

class ConnectionRecord {
 public:
  ConnectionFacts facts() const {
    const std::lock_guard lock(mutex_);
    return facts_;
  }

  template <typename Field, typename Value>
  void set(Field ConnectionFacts::*field, Value value) {
    const std::lock_guard lock(mutex_);
    facts_.*field = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  ConnectionFacts facts_;
};

}  // namespace yrn
