// Sends MMTP messages to the gateway, ahead of the data that is waiting. Any thread may call.
// Results are 0 or 1, and a failure is logged.

#pragma once

#include <cstdint>

#include "tunnel/manager/tunnel_lock.h"
#include "tunnel/protocol/header.h"
#include "tunnel/protocol/messages.h"

namespace yrn {

// Puts the header, with the session and the next serial number, in front of `body` and queues it.
uint32_t send_control_message(MessageType type, const TlvWriter& body = {});

uint32_t CMTM_SendRegisterTunnelRequestMsg();
uint32_t CMTM_API_SendResumeTunnelRequestMsg();
uint32_t CMTM_SendTunnelCloseRequestMsg();
uint32_t CMTM_SendTunnelCloseResponseMsg();
uint32_t CMTM_SendSwitchTunnelMsg(TunnelMode mode);

// Tells the gateway of a new mode and takes it on; nothing happens when it is the current one.
uint32_t CMTM_API_SwitchMode(const TunnelLock& lock, TunnelMode mode);

}  // namespace yrn
