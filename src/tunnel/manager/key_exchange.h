// The data keys that the gateway hands out. Runs in the CSWM task.

#pragma once

#include <cstdint>

#include "tunnel/protocol/messages.h"

namespace yrn {

// Gives 0, or 1 for a key that fails its check; the keys in use then stay.
uint32_t install_data_key(const ExchangeCipherInfo& cipher);

// Installs a new key, and tells the gateway whether it was taken.
void CMTM_ProcExchangeCipherMsg(TlvReader tlvs);

}  // namespace yrn
