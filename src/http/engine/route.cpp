#include "http/engine/route.h"

#include <netinet/in.h>

#include <algorithm>
#include <sstream>

#include "base/bytes.h"
#include "base/numbers.h"
#include "host/owned.h"
#include "http/engine/libcurl.h"

namespace yrn {
namespace {

// The stand-in addresses are those of the reserved network 240.0.0.0/8.
constexpr uint32_t kStandInNetwork = 0xF0000000;
constexpr uint32_t kStandInHostBits = 0x00FFFFFF;
constexpr const char* kRelayProxy = "socks5h://240.0.0.0:1";
constexpr long kDefaultProxyPort = 1080;

class Url {
 public:
  explicit Url(const char* text)
      : valid_(set(CURLUPART_URL, text, CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME)) {}

  explicit operator bool() const { return valid_; }

  bool set(CURLUPart part, const char* text, unsigned flags = CURLU_NON_SUPPORT_SCHEME) {
    return curl_url_set(url_.get(), part, text, flags) == CURLUE_OK;
  }

  // Empty when the part is missing.
  std::string get(CURLUPart part) const {
    char* text = nullptr;
    curl_url_get(url_.get(), part, &text, 0);
    const Owned<char, curl_free> owned(text);
    return text ? text : "";
  }

 private:
  Owned<CURLU, curl_url_cleanup> url_{curl_url()};
  bool valid_;
};

bool is_in_domain(std::string_view host, std::string_view domain) {
  if (domain.starts_with('.')) domain.remove_prefix(1);
  if (domain.empty() || host.size() < domain.size()) return false;
  const size_t start = host.size() - domain.size();
  return begins_in_any_case(host.substr(start), domain) && (start == 0 || host[start - 1] == '.');
}

// `network` is an address, perhaps with "/" and the length of the prefix.
bool is_in_network(uint32_t address, const std::string& network) {
  constexpr uint32_t kAddressBits = 32;
  const size_t slash = network.find('/');
  const auto base = host::parse_inet_address(network.substr(0, slash).c_str());
  uint32_t prefix = kAddressBits;
  if (slash != std::string::npos) VOS_StrToUint(network.c_str() + slash + 1, prefix);
  return base && prefix <= kAddressBits &&
         uint64_t{swap32(address ^ *base)} >> (kAddressBits - prefix) == 0;
}

// CURLOPT_NOPROXY cannot be left to libcurl, which would go round the relay as well.
bool is_excepted(const char* url, std::string exceptions) {
  if (exceptions == "*") return true;
  const std::string host = Url(url).get(CURLUPART_HOST);
  const auto address = host::parse_inet_address(host.c_str());
  std::ranges::replace(exceptions, ',', ' ');
  std::istringstream entries(exceptions);
  for (std::string entry; entries >> entry;) {
    if (address ? is_in_network(*address, entry) : is_in_domain(host, entry)) return true;
  }
  return false;
}

// The scheme under which a SOCKS proxy resolves names itself; null for another kind of proxy.
const char* socks_scheme(const std::string& proxy, long type) {
  if (proxy.find("://") != std::string::npos && begins_in_any_case(proxy, "socks")) {
    return begins_in_any_case(proxy, "socks5") ? "socks5h" : "socks4a";
  }
  if (begins_in_any_case(proxy, "https://")) return nullptr;
  if (type == CURLPROXY_SOCKS5 || type == CURLPROXY_SOCKS5_HOSTNAME) return "socks5h";
  if (type == CURLPROXY_SOCKS4 || type == CURLPROXY_SOCKS4A) return "socks4a";
  return nullptr;
}

// Each proxy gets a stand-in of its own, so that libcurl does not reuse another's connections.
bool go_by_socks_proxy(Route& route, const std::string& proxy, const char* scheme, long port) {
  Url url(proxy.c_str());
  if (!url) return false;
  if (const std::string given = url.get(CURLUPART_PORT); !given.empty()) port = std::stol(given);
  if (port == 0) port = kDefaultProxyPort;
  route.socks_proxy = {url.get(CURLUPART_HOST), static_cast<uint16_t>(port)};

  const uint32_t hash = std::hash<std::string>()(route.socks_proxy->host) % kStandInHostBits + 1;
  if (!url.set(CURLUPART_SCHEME, scheme) ||
      !url.set(CURLUPART_HOST, VOS_IpAddrToStr(kStandInNetwork | hash).c_str())) {
    return false;
  }
  route.pre_proxy = url.get(CURLUPART_URL);
  return !route.pre_proxy.empty();
}

}  // namespace

std::optional<Route> plan_route(const ProxySettings& settings, const char* url) {
  Route route{kRelayProxy};
  if (settings.exceptions && is_excepted(url, *settings.exceptions)) return route;

  const std::string proxy = settings.proxy.value_or("");
  const char* scheme = proxy.empty() ? nullptr : socks_scheme(proxy, settings.type);
  if (!scheme) route.http_proxy = proxy;

  std::string socks = scheme ? proxy : "";
  if (const std::string pre_proxy = settings.pre_proxy.value_or(""); !pre_proxy.empty()) {
    socks = pre_proxy;
    scheme = socks_scheme(pre_proxy, CURLPROXY_SOCKS4);
  }
  if (socks.empty()) return route;
  if (!scheme || !go_by_socks_proxy(route, socks, scheme, settings.port)) return std::nullopt;
  return route;
}

bool leads_to_relay(const curl_sockaddr& address) {
  const auto target = load<sockaddr_in>(&address.addr);
  return address.family == AF_INET && address.socktype == SOCK_STREAM &&
         (swap32(target.sin_addr.s_addr) & ~kStandInHostBits) == kStandInNetwork;
}

}  // namespace yrn
