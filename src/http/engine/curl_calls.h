// The calls of libcurl that the library stands in for are declared in <curl/curl.h>.

#pragma once

#include <curl/curl.h>

#include <cstdarg>
#include <cstdint>

namespace yrn {

// curl_easy_setopt, for a caller that has taken the variable arguments itself.
CURLcode set_option(CURL* easy, int32_t option, va_list arguments);

}  // namespace yrn
