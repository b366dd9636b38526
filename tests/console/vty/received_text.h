// What a telnet client has received, as text.

#pragma once

#include <string>
#include <string_view>

#include "support/descriptor.h"
#include "support/network.h"
#include "support/pattern.h"

namespace yrn::test {

inline std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Reads until the text has come, or the stream ends.
inline std::string receive_until(const Fd& socket, std::string_view text) {
  std::string seen;
  while (seen.find(text) == std::string::npos) {
    const Bytes some = receive_up_to(socket, 1);
    if (some.empty()) break;
    seen.append(some.begin(), some.end());
  }
  return seen;
}

}  // namespace yrn::test
