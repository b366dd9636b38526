#include "http/engine/resolve.h"

#include <yrn/tunnel.h>

#include "base/bytes.h"
#include "http/engine/log_lines.h"

namespace yrn {
namespace {

constexpr std::chrono::seconds kResolveLimit{20};

// Shared by the asker and the callback, since either may be the first to leave.
struct AsyncResolveParam {
  std::weak_ptr<Alarm> alarm;
  std::atomic<uint32_t> ulIpAddr{0};
  std::atomic<bool> resolved{false};
};
using SharedParam = std::shared_ptr<AsyncResolveParam>;

void Curl_yrn_tunnel_dns_callback(const uint32_t* addresses, void* data) {
  const std::unique_ptr<SharedParam> share(static_cast<SharedParam*>(data));
  AsyncResolveParam& param = **share;
  param.ulIpAddr = addresses[0];
  param.resolved = true;
  if (const auto alarm = param.alarm.lock()) alarm->ring();
}

uint32_t Curl_yrn_resolve(const std::string& host, const std::shared_ptr<Alarm>& alarm,
                          std::vector<std::string>& errors) {
  const auto param = std::make_shared<AsyncResolveParam>();
  param->alarm = alarm;

  auto* callbacks_share = new SharedParam(param);
  if (const uint32_t refusal = YRN_API_ParseURL(host.c_str(), host.size(),
                                                Curl_yrn_tunnel_dns_callback, callbacks_share)) {
    delete callbacks_share;
    errors.push_back("invoke yrn to resolve dns failed! err<" + std::to_string(refusal) + ">");
    return 0;
  }
  // Counted from here: the call may have waited for its turn, behind names that got no answer.
  const Deadline deadline = MonotonicClock::now() + kResolveLimit;
  while (!param->resolved && !alarm->hung_up()) {
    if (!alarm->sleep(deadline)) {
      errors.emplace_back("dns resolved timeout!");
      break;
    }
  }
  return param->ulIpAddr;
}

}  // namespace

std::optional<uint32_t> Curl_yrn_getaddrinfo(const std::string& host,
                                             const std::shared_ptr<Alarm>& alarm, bool verbose,
                                             std::vector<std::string>& errors) {
  if (host.empty()) return std::nullopt;
  const auto dotted = host::parse_inet_address(host.c_str());
  if (dotted && *dotted != UINT32_MAX) return swap32(*dotted);

  const auto start = MonotonicClock::now();
  const uint32_t address = Curl_yrn_resolve(host, alarm, errors);
  const auto cost = std::chrono::floor<std::chrono::milliseconds>(MonotonicClock::now() - start);
  Curl_infof(verbose, "resolve dns finished! cost time<%ld>ms, url<%s>", cost.count(),
             host.c_str());
  return address != 0 ? std::optional(address) : std::nullopt;
}

}  // namespace yrn
