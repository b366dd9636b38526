// What the VSOCK task does with each request.

#pragma once

#include "vsock/event.h"

namespace yrn {

// Completes the event, or leaves it blocked.
void VSOCK_PubEvt_PreHandle(VsockEvent& event);

}  // namespace yrn
