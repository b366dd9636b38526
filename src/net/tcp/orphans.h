// Connections that no program holds any more, and the bounds on what they may keep of the pool.
// Runs in whichever task holds the global section.

#pragma once

#include <cstddef>
#include <cstdint>

#include "net/tcp/connection.h"

namespace yrn {

// A connection let go by its program still holds its control block, PCB, socket record and local
// port, about 1.3 KB of pool, until its close is done. Peers that never finish a close would
// otherwise fill the pool with them, or take every local port from 1024 to 5000. This many hold
// about 0.7 MB without unsent data, a twentieth of the usual pool.
inline constexpr size_t kOrphanCap = 512;

// What they may hold together, with their unsent data, as a share of the pool: 1.2 MB of the usual
// 12 MB. Well short of the 60 per cent that may be in use before the pool is tight, so that orphans
// alone never make it tight, and still room for some twenty full send buffers.
inline constexpr uint32_t kOrphanPoolPercent = 10;

// Retransmissions and zero-window probes an orphan makes before it gives up; a held connection
// makes 12, over about nine minutes. Four take about 30 of its time-outs, well under a minute where
// the peer has answered before, and nobody is left to wait for the outcome.
inline constexpr int16_t kOrphanRetries = 4;

// How long an orphan in kFinWait2 waits for the peer's FIN, in ticks: 60 s, against the ten
// minutes and more of the stack's `max_idle`. A peer that closes at all does so long before.
inline constexpr int16_t kOrphanFinWait2Ticks = 120;

// Whether the connection has been let go by its program and waits for its close to finish.
bool is_orphan(const TCPCB& tcb);

// Counts the connection among the orphans once it is past kCloseWait, and lets the oldest others go
// when the bounds are reached. Called as its program lets it go, and as it enters kTimeWait: one
// there counts whether or not a descriptor still names its socket, since it is done either way.
void adopt_orphan(TCPCB& tcb);

// Lets orphans go, oldest first, for as long as they are over a bound or the pool is tight.
void let_orphans_go();

// Makes room for a new connection while the pool is tight, letting orphans go first. False when the
// pool is still short for new connections, so that what is new is refused before what established
// traffic needs.
bool make_room_for_new_connection();

}  // namespace yrn
