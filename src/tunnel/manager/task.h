// The CMTM task, which does the parts of the tunnel's life that block: connecting, trying the UDP
// channel, and a destroy that the data path asks for.

#pragma once

#include <cstdint>

#include "tunnel/manager/context.h"

namespace yrn {

enum class IpcType : uint8_t {
  kExit = 0,
  kCreateTunnel = 1,
  kDetectUdp = 2,
  kOpenTlsReceive = 3,  // to the CSWM task, which waits for it before its first poll
  kWrongAddress = 4,
};

// A message between the tunnel's tasks.
struct CmtmIpcMsg {
  IpcType type;
  LoginId login;  // the tunnel that it is about, if any
};

// Gives 0 or 1 and never waits, so it may be called inside the global section.
uint32_t CMTM_SendIpcMsg(IpcType type, uint32_t destination, LoginId login = kNoLogin);

// Wakes the CMTM, CSWM and DIAG tasks once the exit flag is set.
void CMTM_API_NotifyTasksExit();

void CMTM_TaskEntry();
void CMTM_TaskEntryExit();

}  // namespace yrn
