// Lets any thread end the gateway poll's wait in VOS_Select. There is one such channel, and both
// of its ends are the same descriptor. Wake-ups that are not yet taken merge into one.

#pragma once

#include <cstdint>

namespace yrn {

// Open the channel unless it is open, and give its receiving and its sending end, or -1.
int VOS_CreateLocalServerSocket();
int VOS_CreateLocalClientSocket();

// Closes the channel. Senders may be at work meanwhile, but no poll may be waiting on it.
void VOS_CloseLocalSocket();

// The descriptor to wait on, readable while a wake-up is pending; -1 while the channel is closed.
int VOS_GetLocalWakeSocket();

// Each gives 0, or 1 when the channel is closed or broken. None blocks.
uint32_t VOS_LocalWakeCheck();
uint32_t VOS_LocalWakeSend();
uint32_t VOS_LocalWakeRecv();

}  // namespace yrn
