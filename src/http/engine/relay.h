// libcurl needs a real descriptor, and a tunnel socket is none. So each of its tunnel connections
// is a local stream, and a thread at the other end that resolves, connects and carries the bytes:
//
//   libcurl <-- local stream --> relay thread <-- yrn_send, yrn_recv --> the stack
//
// TLS, time-outs and the reuse of connections stay libcurl's own, end to end.

#pragma once

#include <memory>

#include "http/engine/tunnel_connection.h"

namespace yrn {

// Starts a relay and rewrites `address`, which libcurl's open-socket callback was given, to lead to
// it. Gives the socket for libcurl to connect, or CURL_SOCKET_BAD with the reason in the record.
curl_socket_t open_relay(const ConnectionSettings& settings,
                         const std::shared_ptr<ConnectionRecord>& record, curl_sockaddr& address);

// libcurl's close-socket callback. The tunnel socket is closed when it returns, unless data still
// wait for room in it: those go out in the background.
int close_relay(void* unused, curl_socket_t socket);

// Null when no relay is behind the socket.
std::shared_ptr<ConnectionRecord> record_of_relay(curl_socket_t socket);

}  // namespace yrn
