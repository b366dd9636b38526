// What the VSOCK task does with each request.

#pragma once

#include "tunnel/manager/context.h"
#include "vsock/event.h"

namespace yrn {

// Completes the event, or leaves it blocked. Only a close is served unless the tunnel is still the
// one that the task's waits were `admitted` under, and is not offline.
void VSOCK_PubEvt_PreHandle(VsockEvent& event, LoginId admitted);

}  // namespace yrn
