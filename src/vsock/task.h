// The VSOCK task. It owns every tunnel socket and performs every call on them.

#pragma once

namespace yrn {

void VSOCK_TaskEntry();
void VSOCK_TaskEntryExit();

// Wakes the task, which ends every wait with kEOpNotSupp once it finds that the tunnel's login has
// gone. Any thread, after the login has been taken away.
void VSOCK_NotifyTunnelEnd();

}  // namespace yrn
