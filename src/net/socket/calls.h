// The socket calls of the stack, for the tasks that use it.
//
// Descriptors belong to tasks: a number means nothing in another task unless SOCK_PassFd has
// copied it there. A call runs in its caller, takes the global section itself and gives it up
// while it sleeps. A negative result is an error number (errors.h); every call with a descriptor
// answers kECantTcb when the task has none at all, and kEInval (or kEBadF, where stated) when it
// does not have this one. Addresses are SockAddrIn records and need not be aligned.

#pragma once

#include <cstdint>
#include <span>

#include "net/socket/errors.h"
#include "net/socket/protocol.h"
#include "net/socket/types.h"

namespace yrn {

// Starts the socket layer; the internet domain's initialisation.
void SOCK_DomInit();

// ---- Connections ----

// A new descriptor, the lowest that is free.
int32_t SOCK_Socket(int32_t family, int32_t type, int32_t protocol);

int32_t SOCK_Bind(int32_t fd, const void* address, int32_t length);

// Undoes the bind of an IS-IS socket; it leaves any other alone.
int32_t SOCK_UnBind(int32_t fd, const void* address, int32_t length);

int32_t SOCK_Listen(int32_t fd, int32_t backlog);

// The descriptor of the oldest completed connection; with none, kEWouldBlock when non-blocking and
// kEInProgress when asynchronous. `address` may be null; at most `*length` bytes are written.
int32_t SOCK_Accept(int32_t fd, void* address, int32_t* length);

// A socket that does not block answers kEInProgress. Called again it answers kEAlready, then
// kEIsConn or, once, the reason why the attempt failed.
int32_t SOCK_Connect(int32_t fd, const void* address, int32_t length);

int32_t SOCK_Shutdown(int32_t fd, int32_t how);

// Frees the descriptor (kEBadF when it is free); the socket closes with its last one.
int32_t SOCK_Close(int32_t fd);

// Both close every descriptor of the calling task; the first tells when it had none.
int32_t SOCK_CloseTask();
int32_t SOCK_ReleaseTask();

// Gives `target_task` a descriptor for the same socket and returns it: its lowest free one with
// `new_number`, else the same number (kEInval when that is taken).
int32_t SOCK_PassFd(uint32_t source_task, uint32_t target_task, int32_t fd, bool new_number);

// ---- Data. Each returns the bytes moved; a receive returns 0 at the end of a stream. ----
// kMsgWaitAll counts only for a receive that may sleep and does not peek.

int32_t SOCK_Recv(int32_t fd, void* buffer, int32_t length, uint16_t flags);
int32_t SOCK_RecvFrom(int32_t fd, void* buffer, int32_t length, uint16_t flags, void* address,
                      int32_t* address_length);
int32_t SOCK_RecvMsg(int32_t fd, SockMsgHdr& message, uint16_t flags);
int32_t SOCK_Send(int32_t fd, const void* buffer, int32_t length, uint16_t flags);
int32_t SOCK_SendTo(int32_t fd, const void* buffer, int32_t length, uint16_t flags,
                    const void* address, uint16_t address_length);
int32_t SOCK_SendMsg(int32_t fd, const SockMsgHdr& message, uint16_t flags);

// These four answer kEBadF for a free descriptor.
int32_t SOCK_Read(int32_t fd, void* buffer, int32_t length);
int32_t SOCK_Readv(int32_t fd, const SockIovec* iov, int32_t count);
int32_t SOCK_Write(int32_t fd, const void* buffer, int32_t length);
int32_t SOCK_Writev(int32_t fd, const SockIovec* iov, int32_t count);

// ---- Readiness ----

// Waits until a descriptor from 1 to `width` of one of the sets (each may be null) is ready, and
// leaves only the ready ones in them: 1, or 0 when the time ran out. A null time-out waits without
// limit and {0, 0} only looks. kEBadF for a free descriptor, kEBlocking when none can be watched.
int32_t SOCK_Select(int32_t width, SockFdSet* read, SockFdSet* write, SockFdSet* except,
                    const SockTime* timeout);

// The conditions of SOCK_Watch, with the meaning they have for SOCK_Select.
inline constexpr uint32_t kReadable = 0x1;
inline constexpr uint32_t kWritable = 0x2;
inline constexpr uint32_t kExceptional = 0x4;

// For a task that serves many sockets and must not scan them. Returns those of the conditions that
// hold now, and watches for the others, in addition to any watched for already. When one comes
// true the whole watch ends, the descriptor joins the task's ready set and the task gets
// kSockEventSelect. A socket is watched through one descriptor at a time, the last that asked.
int32_t SOCK_Watch(int32_t fd, uint32_t conditions);

// Takes the calling task's ready set. A descriptor that was closed meanwhile is not in it.
SockFdSet SOCK_TakeReady();

// ---- Options and queries. Those that fill a buffer write at most `*length` bytes. ----

int32_t SOCK_SetSockOpt(int32_t fd, int32_t level, uint32_t option, const void* value,
                        int32_t length);
int32_t SOCK_GetSockOpt(int32_t fd, int32_t level, uint32_t option, void* value, int32_t* length);
int32_t SOCK_GetSockName(int32_t fd, void* address, int32_t* length);
int32_t SOCK_GetPeerName(int32_t fd, void* address, int32_t* length);

// Descriptor 0 stands for none, for the commands that need no socket; a bad one gives kEBadF.
int32_t SOCK_Ioctl(int32_t fd, uint32_t command, void* argument);

// The commands of SOCK_Fcntl, and the file flags that they get and set.
inline constexpr int32_t kFcntlGetFlags = 1;
inline constexpr int32_t kFcntlSetFlags = 2;
inline constexpr int32_t kFcntlGetOwner = 3;

inline constexpr uint8_t kFileReadable = 0x1;
inline constexpr uint8_t kFileWritable = 0x2;
inline constexpr uint8_t kFileAsync = 0x4;  // resumes the socket's last kFioAsync registration
inline constexpr uint8_t kFileNonBlocking = 0x8;

int32_t SOCK_Fcntl(int32_t fd, int32_t command, uint32_t& argument);

inline constexpr int32_t kConnectionOpen = 0;
inline constexpr int32_t kConnectionReceiveShut = 1;
inline constexpr int32_t kConnectionSendShut = 2;

// One of the three above, or kENotConn.
int32_t SOCK_GetConnState(int32_t fd);

// 1 or 0: whether the next byte is at the out-of-band mark; whether the socket is asynchronous.
int32_t SOCK_AtMark(int32_t fd);
int32_t SOCK_IsAsync(int32_t fd);

// The interface on which the datagram last read came in; kEOpNotSupp for a stream.
int32_t SOCK_GetRcvIfWord(int32_t fd, uint32_t& word);

// The local address of the route to `address`, both in network byte order; 0 without a route.
uint32_t SOCK_GetRouteWord(uint32_t address);

// The first word of the name stands for the network; the rest go to the protocols.
int32_t SOCK_SysCtl(std::span<const int32_t> name, const SysCtlValues& values);

}  // namespace yrn
