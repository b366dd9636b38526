// The HTTP proxy client: CONNECT, with NTLM or Basic authentication when the proxy asks for it.

#pragma once

#include "tunnel/link/proxy/route.h"

namespace yrn {

// Blocks until the proxy has answered, the route gives up or the time of a direct connect to the
// gateway has passed. Sets `socket` only when it is connected.
ProxyResult CSWM_ConnectServerByHTTPProxy(const ProxyRoute& route, HostSocket& socket);

}  // namespace yrn
