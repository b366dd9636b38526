// The URLs that callers give: "/path", "host/path" or "scheme://host/path".

#pragma once

#include <optional>
#include <string_view>

namespace yrn {

struct UrlParts {
  std::string_view scheme;  // with its "://"
  std::string_view host;    // with user and port
  std::string_view path;    // with query and fragment
};

// Any of the parts may be empty.
UrlParts split_url(std::string_view url);

// Nothing for a URL without a path.
std::optional<UrlParts> HTTP_ParseUrl(std::string_view url);

// Whether the text is four dotted numbers below 256 and nothing else.
bool HTTP_IsIpV4Address(const char* text);

}  // namespace yrn
