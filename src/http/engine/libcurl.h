// libcurl's own versions of the calls that curl_calls.cpp stands in for.

#pragma once

#include <curl/curl.h>

#include <string_view>

namespace yrn {

struct Libcurl {
  decltype(&curl_easy_init) init;
  decltype(&curl_easy_setopt) setopt;
  decltype(&curl_easy_perform) perform;
  decltype(&curl_easy_getinfo) getinfo;
  decltype(&curl_easy_send) send;
  decltype(&curl_easy_recv) recv;
  decltype(&curl_easy_reset) reset;
  decltype(&curl_easy_duphandle) duphandle;
  decltype(&curl_easy_cleanup) cleanup;
  decltype(&curl_multi_add_handle) add_handle;
  decltype(&curl_multi_info_read) info_read;
};

const Libcurl& libcurl();

// For a return address: whether the call came from libcurl itself.
bool is_in_libcurl(const void* code);

// Whether `text` begins with `prefix`, by libcurl's rule for letters in any case.
inline bool begins_in_any_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         (prefix.empty() || curl_strnequal(text.data(), prefix.data(), prefix.size()) != 0);
}

}  // namespace yrn
