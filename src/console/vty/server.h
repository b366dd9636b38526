// The VTY server: one task, "VTYS", owns every telnet socket on the library's own stack. It
// listens on port 23 and, while a serial line is redirected, on that line's reverse-telnet and raw
// ports; it binds each accepted connection to a free VTY line (or to the redirected line), runs
// what the client sends through the telnet machine, and frees the connection when it closes. One
// peer address holds at most two lines that have not logged in; a further connection from it is
// refused as a full server refuses one. The executive of a line writes its output through VTY_Trans
// in its own task.
//
// Nothing in the library's start-up starts the task; the console's starter does, outside the start
// chain, and its stop ends it. The tables belong to the task; other tasks read only the counters,
// which are atomic, and reach a driver record through the line that holds it.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "console/telnet/driver.h"
#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "net/socket/types.h"

namespace yrn {

inline constexpr uint16_t kVtyTelnetPort = 23;
inline constexpr uint32_t kVtyReversePortBase = 2000;
inline constexpr uint32_t kVtyRawPortBase = 4000;
inline constexpr size_t kVtyPortSlots = 1028;
inline constexpr size_t kVtyClientSlots = 2071;
inline constexpr uint32_t kVtyUserWord = 23;
inline constexpr uint32_t kVtyMemPort = 0x01800311;

// The events of the VTY task.
inline constexpr uint32_t kVtyEventRedirect = 0x1;
inline constexpr uint32_t kVtyEventSocket = kSockEventMessage;
inline constexpr uint32_t kVtyEventLineError = 0x200;
inline constexpr uint32_t kVtyEventLineReady = 0x400;  // a redirected line's driver can take more
inline constexpr uint32_t kVtyEventStop = 0x4000;      // the starter's stop

// The events that the VTY task writes to the task of a line's session.
inline constexpr uint32_t kVtySessionWritable = 0x10;
inline constexpr uint32_t kVtySessionClosed = 0x80;
inline constexpr uint32_t kVtySessionAbort = 0x1;

inline constexpr uint32_t kVtyLineErrorCode = 0x88FF;

// VTY_Trans.
inline constexpr uint32_t kVtyTransDone = 0;
inline constexpr uint32_t kVtyTransFailed = 1;
inline constexpr uint32_t kVtyTransBroken = 2;
inline constexpr uint32_t kVtySendFailuresMax = 30;

// A line whose client has gone holds its connection's record until its session has stopped, and a
// line at its login may be left at once. A telnet connection that finds every VTY line held, some
// of them so, waits this long at most for one of those to come free; the connections that wait
// take the lines in the order they came.
inline constexpr uint32_t kVtyLineWaitMs = 5000;

inline constexpr std::string_view kVtyAllUsed =
    "\r\nAll user interfaces are used, please try later!";

// The counts of listeners and of all connections. The limit of telnet users (g_ulMaxVtyUser) is
// the line table's, and the count of port-23 connections (g_ulTelnetUserNum) is the login's too.
extern std::atomic<uint32_t> g_ulVtyUserNum;
extern std::atomic<uint32_t> g_ulVtyListenNum;

struct VTY_PORT_S {
  uint32_t ulPort;
  int32_t lListenSocket;  // -1 while closed
  uint32_t ulKind;        // VtyPortKind
};
extern std::array<VTY_PORT_S*, kVtyPortSlots> g_pstVtyPortArray;

// Starts the VTY task and returns once it has made its port table and opened port 23, so that a
// redirect typed after the start finds its ports: 0, or 1 when it runs already or cannot be
// created. The stop asks it to close every listener and connection and joins it; nothing when it
// does not run.
uint32_t start_vty_task();
void stop_vty_task();
// The task's id while it runs, else kNoTask.
uint32_t vty_task_id();
// Wakes the task for a redirected line whose driver can take more of the bytes that wait for it.
void VTY_LineCanTakeMore();

void VTY_TaskEntry();
uint32_t VTY_InitVTY();
uint32_t VTY_InitPortArray();
int32_t VTY_CreateSocket(uint16_t port, int16_t type, bool bind);

// A message of the socket layer, as the VTY task reads it from its queue.
uint32_t VTY_DoTELAccept(const SOCK_ASYNMSG_S& message);
// 0 once the line has the connection; 1 on a silent failure; kLineNoneFree, with nothing sent,
// when no VTY line is free for a telnet connection; kLineNotInteractive or kLineBusy when the
// connection was refused with a message.
uint32_t VTY_InitTelDrv(VTYDRV& driver, const VTY_PORT_S& port, uint32_t peer_address,
                        int32_t socket);
uint32_t VTY_DoTELRead(const SOCK_ASYNMSG_S& message, uint32_t& bytes_read);
uint32_t VTY_DoTELClose(const SOCK_ASYNMSG_S& message);
uint32_t VTY_FreeDrv(uintptr_t driver);

// The transmit and ioctl operations of every VTY line.
uint32_t VTY_Transmit(uintptr_t driver, const uint8_t* data, uint32_t length);
uint32_t VTY_Trans(uintptr_t driver, const uint8_t* data, uint32_t length);
uintptr_t VTY_IoCtl(uintptr_t driver, uint32_t code, uintptr_t argument);

// Slots, or kVtyPortSlots / kVtyClientSlots when absent or full.
size_t VTY_FindListenPort(int32_t socket);
size_t VTY_AddClientSocket(int32_t socket);
size_t VTY_DelClientSocket(int32_t socket);
size_t VTY_FindClientSocket(int32_t socket);
int32_t VTY_GetMaxListenSocket();
int32_t VTY_GetMaxClientSocket();

// What the task has counted in the current minute, and the error counters of the idle check.
struct VtyStatistics {
  uint32_t accepts = 0;
  uint32_t reads = 0;
  uint32_t peer_closes = 0;
  uint32_t closes = 0;
  uint32_t writes = 0;
  uint32_t bytes_read = 0;
};
inline constexpr size_t kVtyIdleCounters = 15;
inline constexpr uint32_t kVtyIdlePassesMax = 500;
inline constexpr uint32_t kVtyStatisticsPasses = 600;

}  // namespace yrn
