// The SOCKS5 client (RFC 1928, with the user name and password of RFC 1929), for IPv4. It carries
// both channels, each over a control connection of its own. Negotiations block.

#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "tunnel/link/proxy/route.h"

namespace yrn {

// Sets `socket` only when it is connected.
ProxyResult CSWM_ConnectServerBySocks5Proxy(const ProxyRoute& route, HostSocket& socket);

// The proxy relays datagrams for as long as the control connection stays open.
struct Socks5Association {
  HostSocket controlSock;
  HostEndpoint relay;
  HostEndpoint gateway;
};

// Opens a UDP socket and has the proxy relay for it. Sets `udp_socket` only on success.
std::optional<Socks5Association> Socks5_UDP_Open(const ProxyRoute& route, HostSocket& udp_socket);

// Sends `data` to the gateway. Gives the bytes sent, the relay's header included, or -1.
int32_t Socks5_udp_Send(const Socks5Association& association, int udp_socket, ByteView data);

// What the gateway sent in a datagram that came from `sender`, which may be nothing; no value for a
// datagram that the relay did not bring from the gateway.
std::optional<MutableBytes> Socks5_udp_Recv(const Socks5Association& association,
                                            MutableBytes datagram, HostEndpoint sender);

}  // namespace yrn
