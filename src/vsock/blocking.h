// Blocking, built over a stack that never sleeps: a call that cannot go on is listed on its sockets
// and by its deadline, and is attempted again when the stack reports one of them. A pass therefore
// costs what is ready or due, however much is open or blocked. Runs in the VSOCK task.

#pragma once

#include <cstdint>

#include "vsock/attempts.h"

namespace yrn {

// Each takes over a call whose attempt gave no result, and may have completed it on return. The
// first gives the call its socket's time-out; a select comes with its deadline.
void VSOCK_PendEvtManager_Handle(VsockSocket& socket, VsockEvent& event);
void block_select(VsockEvent& event);

// The end of a time-out that starts with this pass.
Deadline deadline_after(const YRN_TimeVal* timeout);

// The task's half of watch_socket.
int32_t start_watch(VsockSocket& socket, uint32_t conditions, const ReadySignal& signal);

// Goes on with the calls on those sockets that the stack has reported, if it has `reported` any,
// and ends the calls that are due.
void VSOCK_BlkEvt_Polling(bool reported);

// When the next pass is needed, if nothing happens before.
Deadline next_blocking_deadline();

// Completes the calls that are parked on the socket in the given directions. Selects stay.
void release_parked_calls(VsockSocket& socket, uint32_t directions, int32_t result);

// For a socket whose descriptor has been closed: its selects end with what the stack says now.
void release_selects(VsockSocket& socket);

// Completes every blocked call and raises every watch's signal.
void release_all_waiters(int32_t parked_result, int32_t select_result);

}  // namespace yrn
