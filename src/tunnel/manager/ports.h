// Tells the gateway which local ports carry TLS. A request is remembered until its answer comes, so
// that it can be sent again after a resume. Any thread; results are 0 or 1.

#pragma once

#include <cstdint>

#include "tunnel/protocol/tlv.h"

namespace yrn {

enum class PortAction : uint16_t { kRegister = 0, kUnregister = 1 };

// Fail for port 0, and when the request cannot be queued; it then waits for the next resume.
uint32_t CMTM_API_RegisterPort(uint16_t port);
uint32_t CMTM_API_UnRegisterPort(uint16_t port);

// Ends the pending action, whatever the gateway's result.
uint32_t CMTM_ProcPortRegisterResponseMsg(TlvReader tlvs, PortAction action);

// Sends the pending requests in the order in which their ports were first named.
uint32_t CMTM_ReSendRegisterRequest();

void CMTM_ClearPortRegisterActions();

}  // namespace yrn
