// The key record of a new file, of a stored one, and of one that is being closed.
//
// The calls may block on the gateway. They give kFsmKeyServiceFailed when it has no key for them,
// and kFsmNoSteadyKey when the steady key is wanted and not set; the record is then untouched.

#pragma once

#include <cstdint>

#include "files/handle.h"
#include "files/keys/user_key.h"
#include "files/secure_folders.h"

namespace yrn {

// The steady key has no successor.
inline constexpr int32_t kFsmKeyIsSteady = 4;

bool FSM_Tool_IsOfflineMode();

// For new content in a folder of this type. Online, kUnsecured gives kFsmUnknownFolderType.
int32_t FSM_Tool_ApplyKey(FsmFolderType type, FsmUserKey& record);

// For the identity in the record. That of a caller's key gives kFsmHostFailed.
int32_t FSM_Tool_AchieveKey(FsmUserKey& record);

// Gives the context the key that a tail names.
int32_t FSM_Tool_FileAchieveKey(const FsmKeyInfo& identity, FsmFileContext& context);

// Fills the context's newest key, which is of a later cycle than its own if that has expired.
int32_t FSM_Tool_UpdateKey(FsmFileContext& context);

}  // namespace yrn
