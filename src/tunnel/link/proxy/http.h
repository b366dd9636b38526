// The HTTP proxy client: CONNECT, with NTLM or Basic authentication when the proxy asks for it.

#pragma once

#include "tunnel/link/proxy/route.h"

namespace yrn {

// Blocks for as long as the proxy takes, or until the route gives up. Sets `socket` only when it is
// connected.
ProxyResult CSWM_ConnectServerByHTTPProxy(const ProxyRoute& route, HostSocket& socket);

}  // namespace yrn
