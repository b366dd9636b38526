// libcurl does not give a share's lock callbacks back, so they are noted as they are set.

#include "http/engine/forwarders.h"

#include <map>
#include <mutex>
#include <set>

#include "base/variable_arguments.h"
#include "host/immortal.h"
#include "http/engine/handle.h"

namespace yrn {
namespace {

struct ShareSettings {
  std::set<int> kinds{CURL_LOCK_DATA_SHARE};
  curl_lock_function lock = nullptr;
  curl_unlock_function unlock = nullptr;
  void* data = nullptr;
};

struct Shares {
  std::mutex mutex;
  std::map<CURLSH*, ShareSettings> settings;
};
Immortal<Shares> shares;

// Without callbacks when the kind is not shared; nothing when the handle has no share.
std::optional<ShareSettings> share_of(CURL* easy, curl_lock_data kind) {
  const EngineHandle* handle = find_handle(easy);
  if (!handle || !handle->settings().share) return std::nullopt;
  const std::lock_guard lock(shares->mutex);
  const auto entry = shares->settings.find(handle->settings().share);
  const bool shared = entry != shares->settings.end() && entry->second.kinds.contains(kind);
  return shared ? entry->second : ShareSettings();
}

}  // namespace

CURLSHcode yrn_http_share_setopt(CURLSH* share, int option, ...) {
  va_list list;
  va_start(list, option);
  VariableArguments arguments(list);
  va_end(list);

  const auto name = static_cast<CURLSHoption>(option);
  const bool takes_kind = name == CURLSHOPT_SHARE || name == CURLSHOPT_UNSHARE;
  const int kind = takes_kind ? arguments.next<int>() : 0;
  void* pointer = takes_kind ? nullptr : arguments.next<void*>();
  const CURLSHcode result =
      takes_kind ? curl_share_setopt(share, name, kind) : curl_share_setopt(share, name, pointer);
  if (result != CURLSHE_OK) return result;

  const std::lock_guard lock(shares->mutex);
  ShareSettings& settings = shares->settings[share];
  if (name == CURLSHOPT_SHARE) settings.kinds.insert(kind);
  if (name == CURLSHOPT_UNSHARE) settings.kinds.erase(kind);
  if (name == CURLSHOPT_LOCKFUNC) settings.lock = reinterpret_cast<curl_lock_function>(pointer);
  if (name == CURLSHOPT_UNLOCKFUNC)
    settings.unlock = reinterpret_cast<curl_unlock_function>(pointer);
  if (name == CURLSHOPT_USERDATA) settings.data = pointer;
  return CURLSHE_OK;
}

CURLSHcode yrn_http_share_cleanup(CURLSH* share) {
  const CURLSHcode result = curl_share_cleanup(share);
  const std::lock_guard lock(shares->mutex);
  if (result == CURLSHE_OK) shares->settings.erase(share);
  return result;
}

CURLSHcode yrn_http_share_lock(CURL* easy, curl_lock_data kind, curl_lock_access access) {
  const auto share = share_of(easy, kind);
  if (share && share->lock) share->lock(easy, kind, access, share->data);
  return share ? CURLSHE_OK : CURLSHE_INVALID;
}

CURLSHcode yrn_http_share_unlock(CURL* easy, curl_lock_data kind) {
  const auto share = share_of(easy, kind);
  if (share && share->unlock) share->unlock(easy, kind, share->data);
  return share ? CURLSHE_OK : CURLSHE_INVALID;
}

}  // namespace yrn
