// The engine's verbose and error lines, which go to the SDK log and nowhere else.

#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace yrn {

// A verbose line: nothing unless `verbose`, the handle's CURLOPT_VERBOSE, is set.
[[gnu::format(printf, 2, 3)]] void Curl_infof(bool verbose, const char* format, ...);

// An error line. It is also copied to the application's buffer of CURL_ERROR_SIZE bytes, if there
// is one and it is still empty.
void Curl_failf(char* error_buffer, const std::string& line);

// One of libcurl's own verbose lines without the secrets that some of them quote: cookie values,
// the headers of an HTTP/2 request, and the user and query of a URL.
std::string without_secrets(std::string_view line);

}  // namespace yrn
