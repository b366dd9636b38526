// UDP's packet line, an information item. Runs inside the global section in the task that
// receives or sends; callers test the switch word, and the filter for lines that name a socket.

#pragma once

#include <string_view>

#include "net/ip/header.h"
#include "net/udp/udp.h"

namespace yrn {

// "<time>: <prefix>" and, from the headers, the two ends and the data length. Without a UDP
// header only the prefix: nothing beyond the IP header is known to be there.
void UDP_DebugPacket(std::string_view prefix, const IpHeader& ip, const UdpHeader* udp);

// The line that names the socket's owner and descriptor after `direction`.
void trace_socket(std::string_view direction, const SOCKET_S& socket, const IpHeader& ip,
                  const UdpHeader& udp);

}  // namespace yrn
