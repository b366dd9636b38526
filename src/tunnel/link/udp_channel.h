// The UDP connection in the poll loop. All of this runs in the CSWM task.

#pragma once

#include "tunnel/link/connection.h"
#include "tunnel/link/poll_wait.h"

namespace yrn {

// A usable connection: delivers a batch of the datagrams that have arrived, and sends a batch.
void watch_udp(const CswmConn& conn, PollWait& wait);
void CSWM_UDPServe(CswmConn& conn, SocketEvents events);

// Gives a broken connection a new socket. Its queue is kept, unless that fails.
void watch_udp_resume(const CswmConn& conn, PollWait& wait);
void CSWM_UDPResume(CswmConn& conn);

}  // namespace yrn
