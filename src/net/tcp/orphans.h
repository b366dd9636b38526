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
// about 0.7 MB without unsent data, a twentieth of the usual pool. Their unsent data are bounded
// where they were taken, at the send, together with those of the connections still held (see
// send_room.h), so that what a send took is let go only while the pool is tight.
inline constexpr size_t kOrphanCap = 512;

// How long an orphan waits for its peer to acknowledge something new, in ticks: 120 s, more than
// the kernel gives one. Probes of a shut window that the peer answers and retransmissions across a
// path that has gone silent are both such waits; a held connection probes a shut window for as
// long as it is answered, and retransmits 12 times, over about nine minutes.
inline constexpr uint32_t kOrphanPatienceTicks = 240;

// How long an orphan in kFinWait2 waits for the peer's FIN, in ticks: 60 s, against the ten
// minutes and more of the stack's `max_idle`. A peer that closes at all does so long before.
inline constexpr int16_t kOrphanFinWait2Ticks = 120;

// Whether the connection has been let go by its program and waits for its close to finish.
bool is_orphan(const TCPCB& tcb);

// Whether the orphan has waited past its patience for an acknowledgement.
bool has_outwaited_its_patience(const TCPCB& tcb);

// Counts the connection among the orphans once it is past kCloseWait, and lets others go, in the
// order of let_orphans_go, when there are more than kOrphanCap or the pool is tight. Called as its
// program lets it go, and as it enters kTimeWait: one there counts whether or not a descriptor
// still names its socket, since it is done either way.
void adopt_orphan(TCPCB& tcb);

// Lets orphans go for as long as they are more than kOrphanCap or the pool is tight: first those
// that have delivered everything and wait only for the peer, oldest first; then those whose oldest
// byte not yet acknowledged has waited longest, so that a shut window and a silent peer go before a
// peer that is still taking data.
void let_orphans_go();

// Makes room for a new connection while the pool is tight, letting orphans go first. False when the
// pool is still short for new connections, so that what is new is refused before what established
// traffic needs.
bool make_room_for_new_connection();

}  // namespace yrn
