#include "files/keys/key_tools.h"

#include <optional>

#include "files/keys/key_service.h"
#include "files/log.h"
#include "files/results.h"
#include "files/state.h"

namespace yrn {
namespace {

int32_t tool_code(int32_t failure) {
  return failure == kFsmNoSteadyKey ? failure : kFsmKeyServiceFailed;
}

int32_t FSM_Tool_GetEncodeKey(FsmKeyInfo info, FsmUserKey& record) {
  FsmKey key{};
  if (const int32_t failure = FSM_GetEncodeKey(info, key)) {
    DIAG_ERR("FSM_Tool_GetEncodeKey => [ERROR] FSM_GetEncodeKey");
    return tool_code(failure);
  }
  record = key_record(info, key);
  return kFsmOk;
}

int32_t FSM_Tool_GetDecodeKey(FsmKeyInfo info, FsmUserKey& record) {
  FsmKey key{};
  if (const int32_t failure = FSM_GetDecodeKey(info, key)) {
    DIAG_ERR("FSM_Tool_GetDecodeKey => [ERROR] FSM_GetDecodeKey");
    return tool_code(failure);
  }
  // A reply without an index must not make the next tail name the steady key.
  if (info.index == kFsmSteadyKeyIndex) info.index = record.index;
  record = key_record(info, key);
  return kFsmOk;
}

std::optional<uint32_t> key_index_for(FsmFolderType type) {
  if (type == FsmFolderType::kShared) return kFsmSharedKeyIndex;
  if (type == FsmFolderType::kOffline || FSM_Tool_IsOfflineMode()) return kFsmSteadyKeyIndex;
  if (type == FsmFolderType::kOnline) return kFsmUserKeyIndex;
  return std::nullopt;
}

}  // namespace

bool FSM_Tool_IsOfflineMode() { return !LockedFsmState()->ulOnlineFlag; }

int32_t FSM_Tool_ApplyKey(FsmFolderType type, FsmUserKey& record) {
  const std::optional<uint32_t> index = key_index_for(type);
  if (!index) {
    DIAG_ERR("FSM_Tool_ApplyKey => [ERROR] dirtype<%d>", static_cast<int32_t>(type));
    return kFsmUnknownFolderType;
  }
  FSM_DEBUG("FSM_Tool_ApplyKey => [START]: apply key index<0x%X>", *index);
  if (const int32_t failure = FSM_Tool_GetEncodeKey({.index = *index}, record)) {
    DIAG_ERR("FSM_Tool_ApplyKey => [ERROR]: apply key[%d]", failure);
    return failure;
  }
  FSM_DEBUG("FSM_Tool_ApplyKey => [END]: apply key cycle<%u>, index<0x%X>, center<%u>",
            record.cycle, record.index, record.center);
  return kFsmOk;
}

int32_t FSM_Tool_AchieveKey(FsmUserKey& record) {
  if (record.cycle == kFsmNoIdentity) {
    DIAG_ERR("FSM_Tool_AchieveKey => error index(1)");
    return kFsmHostFailed;
  }
  const int32_t result = FSM_Tool_GetDecodeKey(identity_of(record), record);
  if (result != kFsmOk) DIAG_ERR("FSM_Tool_AchieveKey => [ERROR]: achieve key[%d]", result);
  return result;
}

int32_t FSM_Tool_FileAchieveKey(const FsmKeyInfo& identity, FsmFileContext& context) {
  context.key = key_record(identity);
  return FSM_Tool_AchieveKey(context.key);
}

int32_t FSM_Tool_UpdateKey(FsmFileContext& context) {
  if (context.key.index == kFsmSteadyKeyIndex) {
    DIAG_ERR("FSM_Tool_UpdateKey => don't update key because of zero index");
    return kFsmKeyIsSteady;
  }
  // A file that was opened before the layer went offline would get the steady key under an online
  // index, and could never be opened online again.
  if (FSM_Tool_IsOfflineMode()) {
    context.newest_key = context.key;
    return kFsmOk;
  }
  return FSM_Tool_GetEncodeKey(identity_of(context.key), context.newest_key);
}

}  // namespace yrn
