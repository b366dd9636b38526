// TCP output: decides what a connection has to send, sends it, and keeps the timers in step.

#pragma once

namespace yrn {

struct TCPCB;

// Sends all that is due and that the windows allow; called after anything that may have changed
// either. It cannot fail: what finds no memory is tried again later. While the way to the gateway
// is full, data wait in the send buffer as for a closed window, and acknowledgements still go.
void TCPOutput(TCPCB& tcb);

// The way to the gateway has room again: the connections whose data waited for it send them in
// turn, soon, in the SOCK task. Any thread. False when the wake could not be started: the caller
// is to ask again at the next chance, and meanwhile each such connection's persist timer stands in.
bool TCP_ResumeHeldOutput();

// Whether the way to the gateway goes through a relay that may hold a small segment back until its
// last one is acknowledged, as a proxy may. Window updates then wait until each opens a third of
// the window, so that a sender that waits for more room before it sends never waits for an update
// that the relay holds; and a short segment that fills the peer's open window goes at once, so that
// the relay is not left holding the rest of a window that the far end waits to see. Any thread.
void TCP_SetRelayHoldsSmallSegments(bool holds);
bool TCP_RelayHoldsSmallSegments();

}  // namespace yrn
