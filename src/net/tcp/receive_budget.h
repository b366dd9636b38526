// How much the connections may take into the pool, charged for what they hold: the data in their
// receive buffers and behind gaps, never a window that they offered. A connection's window grows
// as its program reads: it starts at a few segments, and each byte read earns another, up to the
// whole receive buffer, so an idle connection, or one whose program never reads, holds little and
// costs nothing, while a download soon has all of its buffer. Under pressure the windows offered
// from then on narrow to a few segments; windows already offered are never taken back. At the
// floor a connection that holds more than its fair share of the pool takes nothing more: its
// arriving segments are dropped unacknowledged, and its peer sends them again, while every
// connection may still hold a minimum. Runs in whichever task holds the global section.

#pragma once

#include <cstdint>

#include "net/tcp/connection.h"

namespace yrn {

// Segments that the windows offered under pressure open at most.
inline constexpr int32_t kPressureWindowSegments = 4;
// Segments that a connection may hold before its program has read anything.
inline constexpr int32_t kInitialWindowSegments = 4;
// Segments that any connection may hold at the floor, whatever its share: as many as a window
// offered under pressure, so that a program that reads gets its data.
inline constexpr int32_t kMinimumHeldSegments = kPressureWindowSegments;

// Whether the pool is under pressure, so that windows offered from now on narrow.
bool receive_under_pressure();

// The window that the connection may offer now, out of `space` in its receive buffer: what its
// program's reads have earned, less what it holds unread, and under pressure no more than a few
// segments unless it offers that already.
int32_t window_within_budget(TCPCB& tcb, int32_t space);

// The largest window that the connection may offer now, were all it holds read: what its program's
// reads have earned, up to its buffer, and under pressure no more than a few segments.
int32_t window_ceiling(TCPCB& tcb);

// How far beyond the next expected byte input may take data now: what the window offered, or for
// a segment that carries the peer's SYN, which no window of ours covers yet, what the budget
// allows; and nothing for a connection over its fair share of the pool at the floor.
int32_t window_to_take(TCPCB& tcb, bool with_syn);

// What the connection holds of the pool: its unread data and what waits behind gaps.
int64_t pool_held_by(const TCPCB& tcb);

// A connection's control block comes or goes: the fair share divides among those there are.
void count_connection_opened();
void count_connection_closed();

// Lets the connections whose windows pressure narrowed offer their whole free buffer once the
// pressure is over. The slow tick calls it, so that a connection whose program waits for data
// learns of room within half a second.
void reopen_held_windows();

}  // namespace yrn
