#include "http/client/masking.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>

#include "http/client/url.h"

namespace yrn {
namespace {

constexpr const char* kMask = "***";
constexpr std::array kSecretHeaders{"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"};
// Below this, the gateway's paths hold the session identity, with which a tunnel can be resumed.
constexpr std::string_view kSessionPath = "/mdm/";

}  // namespace

std::string masked_url(std::string_view url) {
  std::string shown(url);
  if (const size_t query = url.find('?'); query != std::string_view::npos) {
    shown.replace(query + 1, std::string::npos, kMask);
  }
  if (const size_t path = shown.find(kSessionPath); path != std::string::npos) {
    shown.replace(path + kSessionPath.size(), std::string::npos, kMask);
  }
  const UrlParts parts = split_url(shown);
  if (const size_t at = parts.host.rfind('@'); at != std::string_view::npos) {
    shown.replace(parts.scheme.size(), at, kMask);
  }
  return shown;
}

const char* masked_header_value(const char* type, const char* value) {
  const auto is_type = [type](const char* name) { return curl_strequal(name, type) != 0; };
  return std::ranges::any_of(kSecretHeaders, is_type) ? kMask : value;
}

}  // namespace yrn
