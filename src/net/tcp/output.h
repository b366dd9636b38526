// TCP output: decides what a connection has to send, sends it, and keeps the timers in step.

#pragma once

namespace yrn {

struct TCPCB;

// Sends all that is due and that the windows allow; called after anything that may have changed
// either. It cannot fail: what finds no memory is tried again later.
void TCPOutput(TCPCB& tcb);

}  // namespace yrn
