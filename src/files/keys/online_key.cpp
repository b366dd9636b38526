#include "files/keys/online_key.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/format.h"
#include "files/gateway_request.h"
#include "files/keys/key_reply.h"
#include "files/log.h"
#include "files/results.h"
#include "files/state.h"
#include "os/kernel/product.h"

namespace yrn {
namespace {

// The key service listens here whichever port the tunnel uses.
constexpr uint32_t kKeyServicePort = 443;
constexpr uint32_t kStatusOk = 200;

// Leaves ':' and '@' alone: they are harmless in a query, and hardware addresses hold the former.
std::string percent_encoded(std::string_view text) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:@";
  std::string encoded;
  for (const char letter : text) {
    if (kPlain.find(letter) != std::string_view::npos) {
      encoded += letter;
    } else {
      encoded += format_text("%%%02X", static_cast<uint8_t>(letter));
    }
  }
  return encoded;
}

std::string key_query(const FsmGateway& gateway, const FsmKeyInfo& info, FsmKeyFlag flag) {
  return format_text(
      "userkeyhandle.html?UserID=%d&SessionID=%d&TerminalID=%s&KeyIndex=%d&KeyCycle=%d"
      "&KeyCenter=%d&KeyFlag=%u&",
      gateway.usUserID, gateway.usSessionID, percent_encoded(gateway.aucTerminalID).c_str(),
      static_cast<int32_t>(info.index), static_cast<int32_t>(info.cycle),
      static_cast<int32_t>(info.center), static_cast<uint32_t>(flag));
}

uint32_t FSM_Conn_HttpGet(const std::string& host, uint32_t port, const std::string& url,
                          FsmConnBuf& reply) {
  const uint32_t result = ask_gateway({.host = host, .port = port, .url = url}, reply);
  if (!reply.had_handle) {
    DIAG_ERR("VelDorn conn HTTP get. Failed to create handle!");
  } else if (result != 0) {
    DIAG_ERR("VelDorn conn HTTP get. Response %u!", result);
  }
  return result;
}

bool FSM_Main_ConnectGW(const std::string& host, const std::string& query, FsmConnBuf& reply) {
  const std::string url =
      format_text("https://%s:%u/%s", host.c_str(), kKeyServicePort, query.c_str());
  const uint32_t result = FSM_Conn_HttpGet(host, kKeyServicePort, url, reply);
  if (result == 0 && reply.status == kStatusOk) return true;
  DIAG_ERR("Failed to connect gateway. %u, %u!", result, reply.status);
  return false;
}

// The key and the cycle that tags it change together, or a file could be given a key that the
// gateway knows under another cycle.
void cache_key(const KeyReply& reply, const FsmKey& key, uint32_t now) {
  const LockedFsmState state;
  state->aucUserKey = key;
  state->ulKeyIndex = reply.index.value_or(state->ulKeyIndex);
  state->ulKeyCycle = reply.cycle.value_or(state->ulKeyCycle);
  state->ulkeyCenter = reply.center.value_or(state->ulkeyCenter);
  state->ulExpireTime = reply.expire_time.value_or(state->ulExpireTime);
  state->ulApproachTime = now;
}

bool accept_reply(std::string_view text, const FsmGateway& gateway, FsmKeyInfo& info, FsmKey& key) {
  if (FSM_GetElementValue(text, "errorcode")) {
    DIAG_ERR("Veldorn login. Resp did contain %s!", "errorcode");
    return false;
  }
  const std::optional<KeyReply> reply = FSM_ParseUserKey(text);
  if (!reply) {
    DIAG_ERR("Veldorn login. Failed to parse userkey!");
    return false;
  }
  key = {};
  std::ranges::copy(reply->key, key.begin());
  info = {.index = reply->index.value_or(info.index),
          .cycle = reply->cycle.value_or(info.cycle),
          .center = reply->center.value_or(info.center)};
  const uint32_t now = FSM_GetTime();
  cache_key(*reply, key, now);
  FSM_DEBUG(
      "KeyIndex<0x%X>, KeyCenter<%u>, KeyCycle<%u>, TerminalID<%s>, ExpireTime<%u>, "
      "ApproachTime<%u>",
      info.index, info.center, info.cycle, gateway.aucTerminalID.c_str(),
      reply->expire_time.value_or(0), now);
  return true;
}

FsmUserKey cached_key() {
  const LockedFsmState state;
  return {state->ulKeyCycle, state->ulKeyIndex, state->ulkeyCenter, state->aucUserKey};
}

}  // namespace

int32_t FSM_GetOnlineKey(FsmKeyInfo& info, FsmKey& key, FsmKeyFlag flag) {
  const FsmGateway gateway = LockedFsmState()->gateway;
  FsmConnBuf reply;
  const bool fetched =
      FSM_Main_ConnectGW(gateway.aucGatewayAddr, key_query(gateway, info, flag), reply) &&
      accept_reply(field_text(reply.body), gateway, info, key);
  FSM_DEBUG("VelDorn get userkey end!");
  return fetched ? kFsmOk : kFsmRefused;
}

int32_t FSM_GetCacheKey(uint32_t cycle, FsmKey& key) {
  const FsmUserKey cached = cached_key();
  FSM_DEBUG("<%d>, g_index<%d>", static_cast<int32_t>(cycle), static_cast<int32_t>(cached.cycle));
  if (cycle != cached.cycle) {
    DIAG_ERR("MarPell api get cache key, iIndex is invalid!");
    return kFsmRefused;
  }
  const ByteView bytes = ByteView(cached.key).first(kFsmKeyLength);
  if (std::ranges::all_of(bytes, [](uint8_t byte) { return byte == 0; })) {
    DIAG_ERR("The Wrong CacheKeyInfo : <0 0 0 0>");
    return kFsmRefused;
  }
  std::ranges::copy(bytes, key.begin());
  return kFsmOk;
}

bool FSM_IsKeyExpired() {
  const uint32_t now = FSM_GetTime();
  const LockedFsmState state;
  return now > state->ulApproachTime + state->ulExpireTime;
}

uint32_t FSM_GetTime() {
  uint32_t seconds = 0;
  uint32_t microseconds = 0;
  VOS_GetTimeOfDay(seconds, microseconds);
  return seconds;
}

}  // namespace yrn
