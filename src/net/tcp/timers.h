// The four timers of a connection and its estimate of the round trip, in ticks of 500 ms.

#pragma once

#include <cstddef>
#include <cstdint>

#include "net/tcp/connection.h"

namespace yrn {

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

// Limits the wait for the peer's FIN, once nobody is left to read what comes before it; an orphan
// waits far less.
void start_fin_wait_timer(TCPCB& tcb);

// Leaves only the 2MSL timer running, and counts the connection among the orphans.
void enter_time_wait(TCPCB& tcb);

// Takes one sample of the round trip, counted from 1.
void TCP_XmitTimer(TCPCB& tcb, int16_t ticks);

}  // namespace yrn
