// How libcurl tells the relay where a connection is to go: it takes the relay for a SOCKS5 proxy
// that resolves names. Runs in the thread of a connection.

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "http/engine/alarm.h"

namespace yrn {

struct Destination {
  std::string host;
  uint16_t port = 0;
};

// Answers libcurl's greeting and reads its request. Nothing when it hangs up first.
std::optional<Destination> read_destination(int stream, const Alarm& alarm);

// There is no refusal: the relay closes the stream, and keeps the reason in the record.
bool confirm_destination(int stream);

}  // namespace yrn
