// The SOCK task, in which the stack works: it runs the packet queues' handlers and the callbacks of
// every SockTimer.

#pragma once

#include <cstdint>

#include "base/slot.h"

namespace yrn {

struct CfgMsg;

// How the task looks at the configuration messages queued on "SKCF". Start-up fills them.
struct SockConfigCalls {
  Slot<uint32_t(const CfgMsg*)> check;     // 0 for a good message
  Slot<uint32_t(const CfgMsg*)> last_oid;  // of its last record
};
inline constinit SockConfigCalls g_sock_config_calls;

void ZEP_SockTaskEntry();
void ZEP_SockTaskExit();

// Creates the task's queues and starts the stack. Gives 0 or 1.
uint32_t ZEP_SockRunInit();

}  // namespace yrn
