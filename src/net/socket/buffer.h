// Socket buffers: the bytes that a socket has received or has still to send. A stream lies in one
// record; each datagram is a record of its own, made of its sender's address, its control items
// and its data. Every call expects the global section.

#pragma once

#include <cstdint>

#include "net/socket/types.h"
#include "packet/mbuf.h"
#include "packet/packet_list.h"

namespace yrn {

struct SOCKET_S;

// Bits of `sb_usFlags`.
inline constexpr uint16_t SB_LOCK = 0x1;
inline constexpr uint16_t SB_WAIT = 0x4;  // a task waits in SB_Wait
inline constexpr uint16_t SB_SEL = 0x8;   // a select is recorded
inline constexpr uint16_t SB_ASYNC = 0x10;
inline constexpr uint16_t SB_SELOOB = 0x80;  // a select for out-of-band data is recorded
inline constexpr uint16_t SB_WANT = 0x100;   // a task waits for the lock
inline constexpr uint16_t SB_WAITING = 0x1000;

// Bit of `sb_ulSelFlags`: a second task tried to select on the buffer.
inline constexpr uint32_t kSelectCollision = 0x1;

inline constexpr uint32_t kSocketBufferCeiling = 262144;
inline constexpr int16_t kSocketBufferTimeoutSeconds = 300;

struct SOCKBUF_S {
  uint32_t sb_ulCc = 0;  // bytes held, addresses and control items included
  uint32_t sb_ulHiWat = 0;
  int32_t sb_lLoWat = 0;
  PacketList sb_pstMb;  // the records
  uint32_t sb_ulSelTask = 0;
  uint32_t sb_ulSelFlags = 0;
  uint16_t sb_usFlags = 0;
  int16_t sb_sTimeo = 0;        // seconds; 0 waits without limit
  uint32_t sb_ulRcvIfWord = 0;  // the interface on which the record last read came in
  uint32_t sb_ulWaitTask = 0;
};

enum class Side { kReceive, kSend };

// The room left; negative when the buffer was shrunk below what it holds.
inline int32_t SB_Space(const SOCKBUF_S& buffer) {
  return static_cast<int32_t>(buffer.sb_ulHiWat - buffer.sb_ulCc);
}

// The room that a send may use: of a stream's buffer, what the room for all unsent data leaves it
// (see send_room.h), and only a little while memory is tight.
int32_t send_space(const SOCKET_S& socket);

// Sets the capacity; false above the ceiling.
bool SB_Reserve(SOCKBUF_S& buffer, uint32_t size);

// Empties the buffer and takes its capacity away.
void SB_Release(SOCKBUF_S& buffer);

// Appends stream data. It cannot fail: when memory is too short to join the packet to the stream,
// it waits behind it as a record of its own.
void SB_Append(SOCKBUF_S& buffer, PacketPtr packet);

// All bytes of a stream as one packet. Null when there are none, or no memory to join them.
const MBUF_S* stream_of(SOCKBUF_S& buffer);

enum class AppendResult {
  kAppended = 0,
  kNoRoom = 1,   // or no memory
  kDropped = 2,  // the owner of an asynchronous socket could not be told
};

// Appends a datagram to the receive buffer, which takes only a few while memory is tight. `control`
// may be null.
AppendResult SB_AppendAddr(SOCKET_S& socket, const SockAddrIn& source, PacketPtr packet,
                           PacketPtr control);

// Appends a record of `control` followed by `packet`; false when they do not fit.
bool SB_AppendControl(SOCKBUF_S& buffer, PacketPtr packet, PacketPtr control);

// Appends the packet as a record of its own.
void SB_AppendRecord(SOCKBUF_S& buffer, PacketPtr packet);

// Inserts a record behind the out-of-band records that lead the buffer.
void SB_InsertOob(SOCKBUF_S& buffer, PacketPtr packet);

void SB_DropRecord(SOCKBUF_S& buffer);
void SB_DropLastRecord(SOCKBUF_S& buffer);

// Drops bytes from the front.
void SB_Drop(SOCKBUF_S& buffer, uint32_t count);

void SB_Flush(SOCKBUF_S& buffer);

// Sleeps, outside the global section, until the side is woken: 0, kEWaitFailed after the buffer's
// time-out, or kEBlocking when another task sleeps there already.
int32_t SB_Wait(SOCKET_S& socket, Side side);

// A lock on one side, for users that share a socket among tasks. Results as for SB_Wait.
int32_t SB_Lock(SOCKET_S& socket, Side side);
int32_t SB_LockWait(SOCKET_S& socket, Side side);
void SB_Unlock(SOCKET_S& socket, Side side);

}  // namespace yrn
