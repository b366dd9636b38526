// How a line behaves as a terminal: its idle time-out, history size and screen length, the serial
// settings of asynchronous lines, which go to the port's device through the line's ioctl
// operation, and the redirect of a TTY or AUX line to its reverse-telnet and raw ports. Each
// handler runs in the task of the typing terminal and holds g_ulLineCfgSem from its pending text
// to its last line; a redirect hands the port work to the VTY task and does not wait for it.

#pragma once

#include <cstdint>

#include "console/plane/message.h"

namespace yrn {

// The device codes of the line's ioctl operation: the speed as a decimal text, then the settings,
// which are the LineSerialCode values themselves with argument 0.
inline constexpr uint32_t kLineIoSpeed = 201;

uint32_t LINE_CfgIdleTimeout(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgHistorySize(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgScreenLength(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgSpeed(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgFlowControl(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgParity(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgStopbits(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgDatabits(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgRedirect(CfgMsg* request, CfgMsg*& reply);

// Per-line setters (see LINE_ForEachInRange); the value is a uint32_t, for LINE_SetIdleTimeout
// two (minutes, then seconds). A serial setter whose device refuses, or whose line has no ioctl
// operation, writes its failure text and stops the walk.
uint32_t LINE_SetIdleTimeout(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetHistorySize(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetScreenLength(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetSpeed(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetFlowControl(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetParity(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetStopbits(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetDatabits(uint32_t index, uint32_t terminal, const void* value);
uint32_t LINE_SetRedirect(uint32_t index, uint32_t terminal, const void* value);

// Range checks: 0 pass, 1 refuse; a missing record refuses.
uint32_t LINE_CheckAsyncRange(uint32_t type, uint32_t first, uint32_t last);
uint32_t LINE_CheckTtyRange(uint32_t type, uint32_t first, uint32_t last);
uint32_t LINE_CheckAuxRange(uint32_t type, uint32_t first, uint32_t last);

// The slot of the line's reverse-telnet port in the VTY port table.
uint32_t LINE_GetRedirectIndex(uint32_t line);

}  // namespace yrn
