// The log hosts' datagrams as a UDP socket of the kernel receives them.

#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "support/network.h"

namespace yrn::test {

// The datagrams that arrive within the patience of a test, or until `count` came.
inline std::vector<std::string> receive(const Fd& socket, size_t count) {
  std::vector<std::string> texts;
  pollfd wanted{socket.get(), POLLIN, 0};
  while (texts.size() < count && poll(&wanted, 1, 5000) == 1) {
    std::string text(4096, '\0');
    const ssize_t length = recv(socket.get(), text.data(), text.size(), 0);
    if (length < 0) break;
    text.resize(static_cast<size_t>(length));
    texts.push_back(text);
  }
  return texts;
}

}  // namespace yrn::test
