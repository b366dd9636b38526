// An old gateway does not repeat the name in its answer, which can then be matched only by order:
// it is given one request at a time. The first answer that carries a name lifts that limit.
//
// Whoever takes a request off the list, under the mutex, is the one to call its callbacks.

#include "tunnel/manager/names.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "base/strings.h"
#include "host/immortal.h"
#include "log/log.h"
#include "os/error.h"
#include "os/kernel/timers.h"
#include "os/wait.h"
#include "tunnel/manager/context.h"
#include "tunnel/manager/control.h"

// A line for the debug file that passes the filter at a higher level.
#define DNS_TRACE(level, ...) \
  LOG_WITH_ID(sdk_log_id(LogModule::kCmtm, LogLevel::kDebug), LogLevel::level, __VA_ARGS__)

namespace yrn {
namespace {

static_assert(std::tuple_size_v<DnsResult> == YRN_DNS_MAX_ADDRESSES);

constexpr uint32_t kResponseTimeoutMs = 15000;
constexpr DnsResult kNoAddresses{};

struct DnsRequestCallback {
  DnsResultCallback function;
  void* data;

  bool operator==(const DnsRequestCallback&) const = default;
};

struct DnsRequest {
  uintptr_t id = 0;  // by which its timer finds it, or learns that it has ended
  std::string name;
  std::vector<DnsRequestCallback> callbacks;
  SockTimer timer;
};
using DnsRequests = std::list<DnsRequest>;

struct Resolver {
  std::mutex mutex;
  Condition gate;  // signalled when a request ends or the gateway turns out to be new
  DnsRequests requests;
  uintptr_t last_id = 0;
  bool old_gateway = true;
};
Immortal<Resolver> resolver;

DnsRequests::iterator find_request(const std::string& name) {
  return std::ranges::find_if(resolver->requests, [&name](const DnsRequest& request) {
    return VOS_StriCmp(request.name.c_str(), name.c_str()) == 0;
  });
}

void CMTM_ProcDNSCallback(const DnsRequest& request, const DnsResult& result) {
  for (const DnsRequestCallback& callback : request.callbacks) {
    const DnsResult own_copy = result;
    callback.function(own_copy.data(), callback.data);
  }
  CMTM_NOTICE("Total %zu callback!", request.callbacks.size());
}

void end_request(std::unique_lock<std::mutex> lock, DnsRequests::iterator request,
                 const DnsResult& result) {
  DnsRequests ended;
  ended.splice(ended.end(), resolver->requests, request);
  resolver->gate.unlock_and_notify_all(lock);
  CMTM_ProcDNSCallback(ended.front(), result);
}

void CMTM_DNSResponseTimeOut(uintptr_t id) {
  std::unique_lock lock(resolver->mutex);
  const auto request = std::ranges::find(resolver->requests, id, &DnsRequest::id);
  if (request == resolver->requests.end()) return;
  DNS_TRACE(kNotice, "CMTM_DNSResponseTimeOut! url=%s,self =0", request->name.c_str());
  end_request(std::move(lock), request, kNoAddresses);
}

void CMTM_AddDNSRequestCallback(DnsRequest& request, DnsRequestCallback callback) {
  if (std::ranges::count(request.callbacks, callback) != 0) {
    CMTM_NOTICE("Duplicate callback, not add to list!self =0");
    return;
  }
  request.callbacks.push_back(callback);
}

// A list of the one new request, its timer running; empty when there is no timer to be had.
DnsRequests CMTM_CreateDNSRequestNode(const std::string& name, DnsRequestCallback callback) {
  DnsRequests made(1);
  DnsRequest& request = made.front();
  request.id = ++resolver->last_id;
  request.name = name;
  request.callbacks = {callback};
  if (!request.timer.start(kResponseTimeoutMs, kTimerOnce, CMTM_DNSResponseTimeOut, request.id)) {
    CMTM_ERR("create Timer fail，iOldGatewayLock =%d,self =0", resolver->old_gateway);
    return {};
  }
  DNS_TRACE(kErr, "Create ok,g_pvOldGatewaySection =%p,iOldGatewayLock =%d,self =0",
            static_cast<void*>(&resolver->gate), resolver->old_gateway);
  return made;
}

// The caller holds the mutex throughout, so that not even an instant answer finds nothing recorded.
// A name that is already outstanding is asked for again, and the first answer serves both.
bool CMTM_AddDNSRequest(std::string_view wire_name, const std::string& name,
                        DnsRequestCallback callback) {
  const auto outstanding = find_request(name);
  DnsRequests made;
  if (outstanding == resolver->requests.end()) {
    made = CMTM_CreateDNSRequestNode(name, callback);
    if (made.empty()) return false;
  }
  if (send_control_message(MessageType::kDnsRequest, MMTP_API_EncoderDNSRequest(wire_name)) !=
      VOS_OK) {
    return false;
  }
  CMTM_NOTICE("Begin add DNS request, URL=%s, callback=%p, data=%p", name.c_str(),
              reinterpret_cast<void*>(callback.function), callback.data);
  if (made.empty()) CMTM_AddDNSRequestCallback(*outstanding, callback);
  resolver->requests.splice(resolver->requests.end(), made);
  return true;
}

uint32_t CMTM_ProcDNSResponse(const std::string& name, const DnsResult& result) {
  CMTM_NOTICE("Begin proc DNS response, URL=%s, ip=%u,self =0", name.c_str(), result[0]);
  std::unique_lock lock(resolver->mutex);
  if (name.empty()) {
    if (resolver->requests.empty()) {
      CMTM_NOTICE("invalid pstTmpRequest");
      return VOS_ERR;
    }
    end_request(std::move(lock), resolver->requests.begin(), result);
    return VOS_OK;
  }

  resolver->old_gateway = false;
  resolver->gate.notify_all();
  const auto request = find_request(name);
  if (request == resolver->requests.end()) {
    CMTM_ERR("Failure to proc DNS response: request not in list! url=%s, ip=%u", name.c_str(),
             result[0]);
    return VOS_ERR;
  }
  end_request(std::move(lock), request, result);
  CMTM_NOTICE("Proc DNS response successfully!, URL=%s, ip=%u", name.c_str(), result[0]);
  return VOS_OK;
}

}  // namespace

uint32_t CMTM_API_SendDNSRequestMsg(std::string_view name, DnsResultCallback callback, void* data) {
  if (name.size() > kMaxTlvLength || callback == nullptr) return VOS_ERR;

  // A caller may have counted the terminator. It is sent, but is no part of the name.
  const std::string text(field_text(name));
  DNS_TRACE(kNotice, "CMTM_API_SendDNSRequestMsg, URL=%s, callback=%p, data=%p,self =0",
            text.c_str(), reinterpret_cast<void*>(callback), data);
  if (text.empty()) {
    CMTM_ERR("Failure to add DNS request: illegal parameters!");
    return VOS_ERR;
  }

  std::unique_lock lock(resolver->mutex);
  wait_until(lock, resolver->gate, kNoDeadline,
             [] { return !resolver->old_gateway || resolver->requests.empty(); });
  // An end takes the login away before it clears the requests under this mutex: a request that
  // finds a login is cleared with the rest, and none is added once it has gone.
  if (tunnel().login == kNoLogin) {
    CMTM_ERR("Failure to add DNS request: the tunnel is ending or offline!");
    return VOS_ERR;
  }
  if (!CMTM_AddDNSRequest(name, text, {callback, data})) {
    CMTM_ERR("CMTM_AddDNSRequest err,pucURL =%s,self =0,GatewayLock =%d", text.c_str(),
             resolver->old_gateway);
    return VOS_ERR;
  }
  DNS_TRACE(kErr, "CMTM_AddDNSRequest ok,pucURL =%s,self =0,iOldGatewayLock =%d", text.c_str(),
            resolver->old_gateway);
  return VOS_OK;
}

uint32_t CMTM_ProcDNSResponseMsg(TlvReader tlvs) {
  const auto response = MMTP_API_DecoderDNSResponse(tlvs);
  if (!response) {
    CMTM_ERR("Failure to decode DNS response message!");
    return VOS_ERR;
  }
  DNS_TRACE(kErr, "CMTM_ProcDNSResponseMsg response message!aucURL =%s\n", response->name.c_str());
  const uint32_t result = CMTM_ProcDNSResponse(response->name, response->addresses);
  if (result != VOS_OK) CMTM_ERR("Failure to process DNS response!");
  return result;
}

void CMTM_ClearDNSRequest() {
  DnsRequests ended;
  std::unique_lock lock(resolver->mutex);
  ended.swap(resolver->requests);
  resolver->old_gateway = true;
  resolver->gate.unlock_and_notify_all(lock);

  for (const DnsRequest& request : ended) {
    CMTM_ERR("CMTM_ClearDNSRequest!");
    CMTM_ProcDNSCallback(request, kNoAddresses);
  }
}

void CMTM_ClearDNSUrlRequest(std::string_view name) {
  const std::lock_guard lock(resolver->mutex);
  const auto request = find_request(std::string(name));
  if (request == resolver->requests.end()) return;
  CMTM_ERR("CMTM_ClearDNSUrlRequest!");
  resolver->requests.erase(request);
  resolver->gate.notify_all();
}

bool CMTM_CheckDuplicateRequest(std::string_view name, DnsResultCallback callback, void* data) {
  if (name.empty() || callback == nullptr) {
    CMTM_ERR("Failure to check duplicate DNS request: illegal parameters!");
    return false;
  }
  const std::lock_guard lock(resolver->mutex);
  if (resolver->requests.empty()) return false;
  CMTM_ERR("pstTmpRequest invalid， it is err if old gateway");

  const auto request = find_request(std::string(name));
  if (request == resolver->requests.end()) return false;
  CMTM_AddDNSRequestCallback(*request, {callback, data});
  CMTM_NOTICE("Process duplicate DNS request successfully!, url=%s, callback=%p, data=%p",
              request->name.c_str(), reinterpret_cast<void*>(callback), data);
  return true;
}

}  // namespace yrn
