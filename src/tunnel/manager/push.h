// Messages that the gateway pushes to the application. The calls that register for them are not
// exported.

#pragma once

#include <cstdint>

#include "tunnel/protocol/header.h"
#include "tunnel/protocol/tlv.h"

namespace yrn {

// Receives the message's first TLV and the number that it holds. Runs in the CSWM task.
using PushCallback = void (*)(const EncoderTLVInfo* first, uint32_t tlv_count);

// Each gives 0, or 1 for null. A callback can be replaced but not removed.
uint32_t YRN_API_RegisterProcessFuction(PushCallback callback);
uint32_t YRN_API_SetKestramorMsgCallback(PushCallback callback);

// Gives 1 when someone is listening and the message has no TLV to hand over, else 0.
uint32_t deliver_push(MessageType type, TlvReader tlvs);

}  // namespace yrn
