// Which key belongs to an identity: the steady key, derived on the device, or one of the gateway's.
//
// The calls run in the caller's thread and may block on the gateway. They give 0 or kFsmRefused,
// and kFsmNoSteadyKey when the steady key is wanted before it has been set.

#pragma once

#include <cstdint>

#include "files/keys/user_key.h"

namespace yrn {

// Derives the steady key from the terminal and the account. A failure leaves the old one.
int32_t FSM_CalcSteadyKey();
int32_t FSM_GetSteadyKey(FsmKey& key);

// The key to write with: that of the identity, or a new one once the cached key has expired. The
// identity keeps its index and takes the key's cycle and center, which are 0 for the steady key.
int32_t FSM_GetEncodeKey(FsmKeyInfo& info, FsmKey& key);

// The key to read with. If the gateway has to be asked, the identity becomes the one it answers.
int32_t FSM_GetDecodeKey(FsmKeyInfo& info, FsmKey& key);

}  // namespace yrn
