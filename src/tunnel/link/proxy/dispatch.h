// Chooses the proxy client for the TLS connection.

#pragma once

#include <cstdint>

#include "tunnel/link/proxy/route.h"

namespace yrn {

// Blocks until `socket` leads through the proxy to the gateway. Gives 0, or the tunnel error -2 or
// -3. The automatic type tells the link's owner which protocol worked.
int32_t CSWM_ConnectWithProxy(HostSocket& socket, HostEndpoint gateway,
                              const ProxySettings& settings, const GiveUp& give_up);

}  // namespace yrn
