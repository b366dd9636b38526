// The stored copy of the application's register information. Any thread may read it.

#pragma once

#include <yrn/tunnel.h>

#include <cstdint>

#include "tunnel/link/proxy/settings.h"

namespace yrn {

// Checks the block, picks the gateway and stores the result. Gives 0 or 1; a bad proxy setting
// also sets the tunnel's error.
uint32_t CMTM_SetRegisterInfo(const TunnelRegisterInfo& info);

// A copy; all zero but for the status callback while the tunnel is offline. Read its texts with
// field_text(): they need not be terminated.
TunnelRegisterInfo register_info();

// Wipes everything but the status callback.
void clear_register_info();

ProxySettings CMTM_API_GetProxyInfo();
void CMTM_API_SetProxyType(ProxyType type);

// How the register request names the kind of login.
uint8_t CMTM_GetUserType(const TunnelRegisterInfo& info);

}  // namespace yrn
