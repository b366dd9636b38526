// The room that the pool keeps for what waits to be sent on all streams together: the bytes that
// programs sent and peers have not yet acknowledged, in connections still held and in those closed
// alike. A send takes only what fits, so that nothing it took has to be thrown away later to make
// room; a sender that finds none waits, or hears kEWouldBlock, and is woken as soon as there is
// room again. Every call expects the global section.

#pragma once

#include <cstdint>

#include "base/doubly_linked_list.h"

namespace yrn {

struct SOCKET_S;

// What all streams may hold unsent together, as a share of the pool: 4.8 MB of the usual 12 MB,
// whose blocks take about a tenth more. Measured with 24 uploads of 200 KB held unsent, the pool
// still had 5.6 MB free, above the 40 per cent below which it is tight: unsent data alone never
// make it tight, and so never make closed connections give way. 24 uploads of 200 KB fit in it
// whole, or 76 that fill the usual 64 KB buffers.
inline constexpr uint64_t kUnsentPoolPercent = 40;

// What a stream may always hold, whatever the others hold, and all it may hold while the pool is
// tight: enough to keep its traffic moving, and a short request never waits behind a crowd of
// uploads. A low-water mark above it raises it, so that a send that waits for that much can go.
inline constexpr int32_t kLeanSendBytes = 4096;

// A stream's part in the count, and its place among those that wait for room.
struct UnsentShare : UTL_DLL_NODE_S {
  SOCKET_S* socket = nullptr;  // while it waits
  uint32_t counted = 0;        // of its send buffer, as counted among all
};

// The room that the shared bound leaves the socket's send buffer. While the bound is not near,
// the buffer's own room; near it, no more than the socket's fair share of the bound, so that the
// room that comes free goes to those that hold less, and never less than kLeanSendBytes held.
int32_t unsent_room(const SOCKET_S& socket);

// Counts what the socket's send buffer holds now, and wakes those that wait for room if it holds
// less. To be called wherever the buffer may have changed.
void recount_unsent(SOCKET_S& socket);

// The socket found less room than its own buffer has because of the shared bound: it is woken once
// the bound leaves it some. Nothing when the bound was not what was short.
void wait_for_unsent_room(SOCKET_S& socket);

// The socket is going: what it held no longer counts, and it waits for nothing.
void forget_unsent(SOCKET_S& socket);

// What all streams hold unsent, and how many of them hold any.
uint64_t unsent_bytes();
uint32_t unsent_holders();

}  // namespace yrn
