// Hands each control message from the gateway to its handler. Runs in the CSWM task.

#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace yrn {

// Gives 1 for a message that cannot be read, has an unknown type or finds no tunnel to act on;
// otherwise 0, whatever its handler makes of it.
uint32_t CMTM_ProcMmtpCtrlMsg(ByteView message);

}  // namespace yrn
