// The error numbers of the TCP/IP stack. They are negative and follow the BSD numbering up to
// -55; -56 is the stack's own, and from there on every BSD number lies one lower.

#pragma once

#include <cstdint>

namespace yrn {

inline constexpr int32_t kEPerm = -1;  // also the failure that has no number of its own
inline constexpr int32_t kEIntr = -4;
inline constexpr int32_t kENoExec = -8;  // an asynchronous socket has no message queue
inline constexpr int32_t kEBadF = -9;
inline constexpr int32_t kENoMem = -12;
inline constexpr int32_t kEAccess = -13;
inline constexpr int32_t kEExist = -17;
inline constexpr int32_t kENoDev = -19;
inline constexpr int32_t kENotDir = -20;
inline constexpr int32_t kEIsDir = -21;
inline constexpr int32_t kEInval = -22;
inline constexpr int32_t kEMFile = -24;
inline constexpr int32_t kEPipe = -32;
inline constexpr int32_t kEWouldBlock = -35;
inline constexpr int32_t kEInProgress = -36;
inline constexpr int32_t kEAlready = -37;
inline constexpr int32_t kENotSock = -38;
inline constexpr int32_t kEDestAddrReq = -39;
inline constexpr int32_t kEMsgSize = -40;
inline constexpr int32_t kEProtoType = -41;
inline constexpr int32_t kENoProtoOpt = -42;
inline constexpr int32_t kEProtoNoSupport = -43;
inline constexpr int32_t kEOpNotSupp = -45;
inline constexpr int32_t kEAfNoSupport = -47;
inline constexpr int32_t kEAddrInUse = -48;
inline constexpr int32_t kEAddrNotAvail = -49;
inline constexpr int32_t kENetDown = -50;
inline constexpr int32_t kENetUnreach = -51;
inline constexpr int32_t kEConnAborted = -53;
inline constexpr int32_t kEConnReset = -54;
inline constexpr int32_t kENoBufs = -55;
inline constexpr int32_t kEQueueFull = -56;  // an asynchronous message found its queue full
inline constexpr int32_t kEIsConn = -57;
inline constexpr int32_t kENotConn = -58;
inline constexpr int32_t kEShutdown = -59;
inline constexpr int32_t kETooManyRefs = -60;
inline constexpr int32_t kETimedOut = -61;
inline constexpr int32_t kEConnRefused = -62;
inline constexpr int32_t kEHostDown = -65;
inline constexpr int32_t kEHostUnreach = -66;
inline constexpr int32_t kERestart = -84;  // callers see it as kEIntr

inline constexpr int32_t kEWaitFailed = -90;    // a wait for a task event timed out or failed
inline constexpr int32_t kEWakeFailed = -91;    // a task event could not be written
inline constexpr int32_t kEBadMode = -99;       // a port block has an unknown delivery mode
inline constexpr int32_t kETableCreate = -101;  // a descriptor table could not be made
inline constexpr int32_t kETableDelete = -102;  // the task has no descriptor table to delete
inline constexpr int32_t kENoSetOwn = -105;     // a socket's owner cannot be set
inline constexpr int32_t kENoGetOwn = -106;     // the owner was asked without a descriptor
inline constexpr int32_t kECantTcb = -107;      // the calling task has no descriptor table
inline constexpr int32_t kENoFioAsync = -108;   // registration without a descriptor or a queue
inline constexpr int32_t kEUio = -108;          // a transfer names an unknown kind of memory
inline constexpr int32_t kENoProto = -109;      // module ioctl for a protocol that is not there
inline constexpr int32_t kENoMg = -110;         // module ioctl with an unknown handler number
inline constexpr int32_t kEBlocking = -111;     // another call already waits on the socket
inline constexpr int32_t kESndBufHiWat = -114;  // the send buffer has no capacity
inline constexpr int32_t kEMoreControl = -120;  // TCP takes no control data
inline constexpr int32_t kEVoidInpcb = -121;    // the socket's connection is gone
inline constexpr int32_t kEVoidTcpcb = -122;

// The answers of a call that would have had to wait.
constexpr bool is_unfinished(int32_t result) {
  return result == kEWouldBlock || result == kEInProgress || result == kEAlready;
}

// A protocol may answer with a positive number; callers always get it negated.
constexpr int32_t as_socket_error(int32_t result) { return result > 0 ? -result : result; }

// The error as a caller is told it.
constexpr int32_t restart_as_interrupt(int32_t error) {
  return error == kERestart ? kEIntr : error;
}

}  // namespace yrn
