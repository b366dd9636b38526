// Where the packets from the gateway enter the stack.

#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace yrn {

// Copies one IP packet to the IP input queue, from any thread. Gives 1 when memory is short, else
// 0, also when the queue was full and dropped it.
uint32_t QUE_InputFromTunnel(ByteView packet);

}  // namespace yrn
