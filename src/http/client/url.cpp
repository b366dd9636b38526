#include "http/client/url.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/scan.h"
#include "http/client/log.h"

namespace yrn {
namespace {

// A "://" further on belongs to the path or the query, and must not choose the host.
size_t scheme_length(std::string_view url) {
  constexpr std::string_view kSchemeEnd = "://";
  const size_t colon = url.find(kSchemeEnd);
  return colon < url.find_first_of("/?#") ? colon + kSchemeEnd.size() : 0;
}

}  // namespace

UrlParts split_url(std::string_view url) {
  const size_t host = scheme_length(url);
  const size_t path = std::min(url.find('/', host), url.size());
  return {url.substr(0, host), url.substr(host, path - host), url.substr(path)};
}

std::optional<UrlParts> HTTP_ParseUrl(std::string_view url) {
  const HttpTrace trace;
  const UrlParts parts = split_url(url);
  if (parts.path.empty()) {
    HTTP_ERROR("url not contain absolute path !");
    return std::nullopt;
  }
  return parts;
}

bool HTTP_IsIpV4Address(const char* text) {
  constexpr int32_t kNumbers = 4;
  const HttpTrace trace;
  uint32_t a = 0, b = 0, c = 0, d = 0, consumed = 0;
  return VOS_sscanf(text, "%u.%u.%u.%u%n", &a, &b, &c, &d, &consumed) == kNumbers &&
         std::max({a, b, c, d}) <= UINT8_MAX && consumed == std::strlen(text);
}

}  // namespace yrn
