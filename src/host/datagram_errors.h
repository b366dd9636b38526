// ICMP errors about the datagrams that an unconnected UDP socket has sent. Linux hides them unless
// asked. Once asked, it also fails the socket's next send or receive, whatever that is about, and
// keeps the socket ready until the errors are taken.

#pragma once

#include <optional>

#include "host/socket.h"

namespace yrn::host {

// 0, or the negated errno.
int collect_datagram_errors(int socket);

// Takes every collected error. If one says that `destination` cannot be reached, gives its errno.
std::optional<int> take_datagram_errors(int socket, HostEndpoint destination);

}  // namespace yrn::host
