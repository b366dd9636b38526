#include "files/keys/key_service.h"

#include <openssl/evp.h>

#include <string>

#include "files/keys/online_key.h"
#include "files/log.h"
#include "files/results.h"
#include "files/state.h"

namespace yrn {
namespace {

std::string steady_key_source(const FsmGateway& gateway) {
  const std::string& terminal = gateway.aucTerminalID;
  const std::string& account = gateway.aucUserAccount;
  const std::string& filler = terminal.size() <= account.size() ? account : terminal;
  return terminal + account + filler.substr(0, terminal.size());
}

bool is_gateways(const FsmKeyInfo& info) {
  return info.index != kFsmSteadyKeyIndex && LockedFsmState()->ulOnlineFlag;
}

int32_t FSM_GenerateSeed(FsmKeyInfo& fresh, FsmKey& key) {
  fresh = {.index = kFsmUserKeyIndex};
  if (FSM_GetOnlineKey(fresh, key, FsmKeyFlag::kNew) != kFsmOk) {
    DIAG_ERR("Veldorn fail to generate seed!");
    return kFsmRefused;
  }
  FSM_DEBUG("MarPell api generate seed , --------------------------end");
  return kFsmOk;
}

int32_t FSM_GetSeed(FsmKeyInfo& info, FsmKey& key) {
  const bool is_new = info.cycle == 0 && info.center == 0;
  const int32_t result =
      FSM_GetOnlineKey(info, key, is_new ? FsmKeyFlag::kNew : FsmKeyFlag::kKnown);
  if (result != kFsmOk) DIAG_ERR("Veldorn fail to get seed!");
  return result;
}

int32_t FSM_GetRemoteKeyByIndex(FsmKeyInfo& info, FsmKey& key) {
  FSM_DEBUG("FSM_GetCacheKey <%d>, <%p>", static_cast<int32_t>(info.index),
            static_cast<void*>(key.data()));
  if (FSM_GetCacheKey(info.cycle, key) == kFsmOk) return kFsmOk;
  const int32_t result = FSM_GetSeed(info, key);
  if (result == kFsmOk) FSM_DEBUG("got the key of index <%d>", static_cast<int32_t>(info.index));
  return result;
}

int32_t FSM_GetRemoteEncodeKey(const FsmKeyInfo& info, FsmKeyInfo& fresh, FsmKey& key) {
  if (!FSM_IsKeyExpired()) {
    fresh = info;
    return FSM_GetRemoteKeyByIndex(fresh, key);
  }
  const int32_t result = FSM_GenerateSeed(fresh, key);
  if (result == kFsmOk) FSM_DEBUG("got a new key of index <%d>", static_cast<int32_t>(fresh.index));
  return result;
}

}  // namespace

int32_t FSM_CalcSteadyKey() {
  const std::string source = steady_key_source(LockedFsmState()->gateway);
  FsmKey key{};
  if (EVP_Digest(source.data(), source.size(), key.data(), nullptr, EVP_sha1(), nullptr) != 1) {
    DIAG_ERR("%s-->%d: SHA1 return pcTemp is NULL.\n", __FILE__, __LINE__);
    return kFsmRefused;
  }
  LockedFsmState()->aucSteadyKey = key;
  return kFsmOk;
}

int32_t FSM_GetSteadyKey(FsmKey& key) {
  const LockedFsmState state;
  if (!state->ulSteadyKeySet) return kFsmNoSteadyKey;
  key = state->aucSteadyKey;
  return kFsmOk;
}

int32_t FSM_GetEncodeKey(FsmKeyInfo& info, FsmKey& key) {
  FsmKeyInfo fresh;
  const bool online = is_gateways(info);
  if (online) FSM_DEBUG("encode key: use <%d> index key", static_cast<int32_t>(info.index));
  const int32_t result = online ? FSM_GetRemoteEncodeKey(info, fresh, key) : FSM_GetSteadyKey(key);
  if (result == kFsmOk) info = {.index = info.index, .cycle = fresh.cycle, .center = fresh.center};
  return result;
}

int32_t FSM_GetDecodeKey(FsmKeyInfo& info, FsmKey& key) {
  return is_gateways(info) ? FSM_GetRemoteKeyByIndex(info, key) : FSM_GetSteadyKey(key);
}

}  // namespace yrn
