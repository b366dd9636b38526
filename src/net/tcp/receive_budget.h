// What the windows of all connections may still bring into the pool together. Each connection's
// window comes out of one budget: while the pool has room, a window offers the whole free receive
// buffer; under pressure only a connection whose program keeps up may open a few segments more;
// and no window promises what would take the pool below the mark at which backlogs are shed, but
// for two segments to a connection that holds nothing unread. Windows already offered are never
// taken back. Runs in whichever task holds the global section.

#pragma once

#include <cstdint>

#include "net/tcp/connection.h"

namespace yrn {

// Segments that a connection whose receive buffer is empty may still be offered under pressure.
inline constexpr int32_t kPressureWindowSegments = 4;

// The window that the budget lets the connection offer now, out of `space` in its receive buffer:
// never below what it offers already.
int32_t window_within_budget(const TCPCB& tcb, int32_t space);

// Counts what the connection's advertised window still promises, after either of its edges moved.
void count_promise(TCPCB& tcb);

// The connection ends: its window promises nothing any more.
void forget_promise(TCPCB& tcb);

// Lets the connections whose windows the budget held back offer what it now allows. The slow tick
// calls it, so that a connection whose program waits for data learns of room within half a second.
void reopen_held_windows();

}  // namespace yrn
