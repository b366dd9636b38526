// The VSOCK task. It owns every tunnel socket and performs every call on them.

#pragma once

namespace yrn {

void VSOCK_TaskEntry();
void VSOCK_TaskEntryExit();

// Has the task end every blocked call with kEOpNotSupp. Any thread.
void VSOCK_NotifyTunnelEnd();

}  // namespace yrn
