// What the log may show of a request or a response.

#pragma once

#include <string>
#include <string_view>

namespace yrn {

// The URL with "***" for its user information, its query and a path that names a gateway session.
std::string masked_url(std::string_view url);

// The value, or "***" for a header that carries credentials or cookies.
const char* masked_header_value(const char* type, const char* value);

}  // namespace yrn
