// The SOCK task, in which the stack works: it runs the packet queues' handlers and the callbacks of
// every SockTimer.

#pragma once

#include <cstdint>

namespace yrn {

void ZEP_SockTaskEntry();
void ZEP_SockTaskExit();

// Creates the task's queues and starts the stack. Gives 0 or 1.
uint32_t ZEP_SockRunInit();

}  // namespace yrn
