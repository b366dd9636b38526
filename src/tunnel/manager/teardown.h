// The end of a tunnel. A destroy takes leave of the gateway as the tunnel's state allows; a restore
// resets everything and reports offline. Each runs in whichever thread asks for it. Several may ask
// at once: the first restore takes the tunnel's login away, and the others then find nothing to do.

#pragma once

#include <cstdint>

#include "base/slot.h"
#include "tunnel/manager/tunnel_lock.h"

namespace yrn {

// Told of each restore as it begins, so that nobody goes on waiting for the tunnel's traffic.
inline constinit Slot<void()> g_tunnel_ending;

// Called without the lock by a restore that has done all but its offline report. Only tests fill
// it, to hold a restore at its widest window.
inline constinit Slot<void()> g_restore_reporting;

// Blocks for up to 4 seconds. While the CMTM task is still connecting, it leaves the restore to
// that task. `error` is what is reported, unless the tunnel is already ending for another reason.
void CMTM_DestroyTunnel(TunnelLock lock, int32_t error = YRN_TUNNEL_ERR_DISABLED);

// Ends a tunnel that is registered but can use neither channel.
void close_after_failed_detection(TunnelLock lock);

// Does not wait for the gateway. `error` is what is reported.
void CMTM_RestoreEnv(TunnelLock lock, int32_t error);

// Stops the timers and frees what the tunnel holds in its tables.
void release_tunnel_resources();

}  // namespace yrn
