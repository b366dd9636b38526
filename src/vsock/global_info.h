// All that the VSOCK task knows. Nobody else reads it, so nothing is locked.

#pragma once

#include <optional>
#include <set>
#include <utility>

#include "host/monotonic_clock.h"
#include "vsock/socket_table.h"

namespace yrn {

struct VsockBlkEvtMgr {
  std::set<std::pair<Deadline, VsockEvent*>> blocked;  // every blocked call, the next due first

  // Sockets that the stack calls ready although their calls cannot go on. It will not report them
  // again, so they are tried every millisecond.
  std::optional<SockFdSet> stalled;
};

struct VsockGlobalInfo {
  VsockSocketTbl sockets;
  VsockBlkEvtMgr blocking;
  MonotonicClock::time_point now;  // of the current pass
  Deadline idle_at = kNoDeadline;  // has a value only while the task is busy
};

VsockGlobalInfo& VSOCK_GlobalInfo();

// False when memory is short.
bool VSOCK_GlobalInfo_Init();
void VSOCK_GlobalInfo_Deinit();

// The log tells when data start to move, and when they have not for a minute.
void note_traffic();
void check_for_idleness();

}  // namespace yrn
