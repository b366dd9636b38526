// Keys from the gateway: the request, and the cache of the last one. The calls run in the caller's
// thread and give 0 or kFsmRefused; one that fails changes nothing.

#pragma once

#include <cstdint>

#include "files/keys/user_key.h"

namespace yrn {

// What a request asks for: the key of the present cycle, or that of the given identity.
enum class FsmKeyFlag : uint32_t { kNew = 1, kKnown = 2 };

// Blocks until the gateway has answered. Gives the key and its identity, and caches both.
int32_t FSM_GetOnlineKey(FsmKeyInfo& info, FsmKey& key, FsmKeyFlag flag);

// Fills the first kFsmKeyLength bytes, if the cached key is of this cycle. It may have expired.
int32_t FSM_GetCacheKey(uint32_t cycle, FsmKey& key);

// Also true before the first key has been fetched.
bool FSM_IsKeyExpired();

// Seconds since 1970.
uint32_t FSM_GetTime();

}  // namespace yrn
