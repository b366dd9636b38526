// Name resolution by the gateway. A request is made in the caller's thread and ended by its answer
// (CSWM task), its time-out (SOCK task) or the end of the tunnel. Callbacks run with no lock of the
// tunnel held. Results are 0 or 1.

#pragma once

#include <yrn/tunnel.h>

#include <cstdint>
#include <string_view>

#include "tunnel/protocol/tlv.h"

namespace yrn {

// After a result of 0 the callback comes exactly once. Waits for its turn at an old gateway.
uint32_t CMTM_API_SendDNSRequestMsg(std::string_view name, DnsResultCallback callback, void* data);

uint32_t CMTM_ProcDNSResponseMsg(TlvReader tlvs);

// Ends every request with no address, and takes the next gateway for an old one.
void CMTM_ClearDNSRequest();

// Forgets the request for a name without calling anyone back.
void CMTM_ClearDNSUrlRequest(std::string_view name);

// Adds the callback to an outstanding request for the name; false when there is none.
bool CMTM_CheckDuplicateRequest(std::string_view name, DnsResultCallback callback, void* data);

}  // namespace yrn
