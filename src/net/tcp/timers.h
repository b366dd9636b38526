// The four timers of a connection and its estimate of the round trip, in ticks of 500 ms.

#pragma once

#include <cstddef>
#include <cstdint>

#include "net/tcp/connection.h"

namespace yrn {

// A connection in kTimeWait holds its PCB, control block and socket record, about 1.3 KB of pool.
// A peer that the server refuses and closes on again and again would otherwise fill the pool with
// them, past the threshold below which every packet is dropped. This many hold about 0.7 MB, a
// twentieth of the usual pool; a smaller pool gets tight first, which lets them go as well.
inline constexpr size_t kTimeWaitCap = 512;

// Does what an expired timer calls for, and nothing for an unknown one. Gives the connection, or
// null when that was its end.
TCPCB* TCP_Timers(TCPCB& tcb, size_t timer);

void restart_retransmit_timer(TCPCB& tcb);
// Each call makes the next wait longer.
void TCP_SetPersist(TCPCB& tcb);
// Stops one of those two if it runs, and with it the back-off that they share.
void stop_backing_off(TCPCB& tcb, TcpTimer timer);

// Starts the wait for a silence long enough to probe or give up the peer.
void restart_keep_alive_timer(TCPCB& tcb);

// Limits the wait for the peer's FIN, once nobody is left to read what comes before it.
void start_fin_wait_timer(TCPCB& tcb);

// Leaves only the 2MSL timer running.
void enter_time_wait(TCPCB& tcb);

// Takes one sample of the round trip, counted from 1.
void TCP_XmitTimer(TCPCB& tcb, int16_t ticks);

}  // namespace yrn
