// What a tunnel socket is beyond a non-blocking descriptor of the stack, and the table that finds
// it by that descriptor. Only the VSOCK task comes here, so nothing is locked.

#pragma once

#include <cstdint>
#include <vector>

#include "os/memory/pool_ptr.h"
#include "vsock/calls.h"
#include "vsock/event.h"

namespace yrn {

inline constexpr int32_t kMaxTunnelSocket = 3071;

// A direction goes by the condition that its calls wait for: kReadable or kWritable.
inline constexpr uint32_t kBothDirections = kReadable | kWritable;

inline constexpr YRN_TimeVal kNoTimeout{YRN_NO_LIMIT, YRN_NO_LIMIT};

// A blocked call, and the conditions of one socket on which it can go on.
struct PendingEvent {
  VsockEvent* event;
  uint32_t conditions;
};

struct VsockSocket {
  int32_t fd = 0;
  uint32_t directions = kBothDirections;  // those that are not shut down
  bool non_blocking = false;
  YRN_TimeVal connect_timeout{90, 0};
  YRN_TimeVal send_timeout = kNoTimeout;
  YRN_TimeVal receive_timeout = kNoTimeout;
  std::vector<PendingEvent> pending{};  // the selects, then the parked calls from the oldest
  bool connect_reported = false;        // a non-blocking connect has answered 0
  uint16_t tls_port = 0;                // registered with the gateway

  uint32_t watched = 0;  // see watch_socket
  ReadySignal signal{};
};

struct VsockSocketTbl {
  // Descriptor d is in slot d - 1; the last slot stays empty.
  std::vector<PoolPtr<VsockSocket>, PoolAllocator<PoolPtr<VsockSocket>, kMemVsock>> slots;

  // The socket, or null.
  VsockSocket* find(int32_t fd) const { return covers(fd) ? slots[fd - 1].get() : nullptr; }
  bool covers(int32_t fd) const { return fd > 0 && static_cast<size_t>(fd) < slots.size(); }
};

// False when memory is short.
bool VSOCK_SocketTbl_Create(VsockSocketTbl& table);

// Closes every socket. No call may be blocked on one.
void VSOCK_SocketTbl_Delete(VsockSocketTbl& table);

// find() for a descriptor that the application named: one out of range is logged.
VsockSocket* VSOCK_SocketTbl_Get(const VsockSocketTbl& table, int32_t fd);

// Grows the table as needed: 0, kENoMem, or kEExist when the descriptor has a socket already.
int32_t VSOCK_SocketTbl_Insert(VsockSocketTbl& table, PoolPtr<VsockSocket> socket);

// Frees the socket, on which no call may be blocked. It leaves the stack's descriptor alone.
void VSOCK_SocketTbl_Remove(VsockSocketTbl& table, const VsockSocket& socket);

// Gives a new descriptor of the stack its socket and returns it. Else closes it and returns kENoMem
// or, after logging `refusal`, kEExist.
int32_t adopt_descriptor(VsockSocketTbl& table, int32_t fd, const char* refusal);

// Keeps the stack from ever sleeping on the descriptor: 0 or an error number.
int32_t make_non_blocking(int32_t fd);

}  // namespace yrn
