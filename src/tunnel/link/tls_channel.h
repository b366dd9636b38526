// The TLS connection in the poll loop. All of this runs in the CSWM task.

#pragma once

#include "tunnel/link/connection.h"
#include "tunnel/link/poll_wait.h"

namespace yrn {

// A usable connection: delivers the records that have arrived and writes a batch of those queued.
void watch_tls(const CswmConn& conn, PollWait& wait);
void CSWM_SSLServe(CswmConn& conn, SocketEvents events);

// Takes a broken connection as far towards usable as it goes without waiting; the exchange with a
// proxy runs in a thread of its own. A usable connection is broken when its resume request stays
// unanswered.
void watch_tls_resume(const CswmConn& conn, PollWait& wait);
void CSWM_SSLResume(CswmConn& conn);

// Gives the owner this host's address on a connection whose handshake is done; for the login too.
void tell_local_ip(const CswmSslCtx& tls, const char* occasion);

}  // namespace yrn
