// The start and the end of the TCP/IP stack, both in the SOCK task.

#pragma once

#include <cstdint>

namespace yrn {

// Initialises the protocols, starts their two ticks and registers the packet queues. Gives 0 or 1.
uint32_t IP_StackInit();

// Stops the ticks.
void IP_StackExit();

}  // namespace yrn
