// libcurl's calls under the library's own names.

// Forms are made by calls that libcurl has deprecated.
#define CURL_DISABLE_DEPRECATION

#include <yrn/http_engine.h>

#include <vector>

#include "base/scope_exit.h"
#include "base/variable_arguments.h"
#include "http/engine/curl_calls.h"
#include "http/engine/handle.h"
#include "http/engine/link_order.h"

namespace yrn {
namespace {

bool is_form_length(CURLformoption option) {
  return option == CURLFORM_NAMELENGTH || option == CURLFORM_CONTENTSLENGTH ||
         option == CURLFORM_BUFFERLENGTH || option == CURLFORM_CONTENTLEN;
}

// Variable arguments cannot be passed on, but libcurl takes the same options from an array, in
// which a length stands in the place of a pointer. An array may not hold another.
std::vector<curl_forms> collect_form_options(VariableArguments arguments) {
  std::vector<curl_forms> options;
  for (;;) {
    const int number = arguments.next<int>();
    if (number == CURLFORM_END) break;
    if (number <= CURLFORM_NOTHING || number >= CURLFORM_LASTENTRY) {
      options.push_back({CURLFORM_LASTENTRY});  // for libcurl to refuse
      break;
    }
    const auto option = static_cast<CURLformoption>(number);
    if (option == CURLFORM_ARRAY) {
      const auto* entry = arguments.next<const curl_forms*>();
      if (!entry) options.push_back({CURLFORM_COPYNAME, nullptr});  // refused as CURL_FORMADD_NULL
      for (; entry && entry->option != CURLFORM_END; ++entry) options.push_back(*entry);
    } else if (is_form_length(option)) {
      options.push_back({option, reinterpret_cast<const char*>(arguments.next<long>())});
    } else {
      options.push_back({option, arguments.next<const char*>()});
    }
  }
  options.push_back({CURLFORM_END});
  return options;
}

}  // namespace

extern "C" {

CURLcode yrn_global_init(uint32_t flags) {
  report_link_order();
  return curl_global_init(flags);
}

void yrn_global_cleanup() { curl_global_cleanup(); }

CURL* yrn_http_initHandle() {
  CURL* easy = curl_easy_init();
  if (easy) find_handle(easy)->attach();
  return easy;
}

void yrn_http_cleanupHandle(CURL* easy) { curl_easy_cleanup(easy); }

int32_t yrn_http_setopt(CURL* easy, int32_t option, ...) {
  if (!easy) return YRN_HTTP_MISUSED;
  va_list arguments;
  va_start(arguments, option);
  const CURLcode result = set_option(easy, option, arguments);
  va_end(arguments);
  return result;
}

int32_t yrn_http_perform(CURL* easy) {
  if (!easy) return YRN_HTTP_MISUSED;
  return curl_easy_perform(easy);
}

int32_t yrn_http_getinfo(CURL* easy, CURLINFO info, void* result) {
  if (!easy) return YRN_HTTP_MISUSED;
  return curl_easy_getinfo(easy, info, result);
}

CURLcode yrn_http_send(CURL* easy, const void* buffer, size_t length, size_t* sent) {
  return easy ? curl_easy_send(easy, buffer, length, sent) : CURLE_BAD_FUNCTION_ARGUMENT;
}

CURLcode yrn_http_recv(CURL* easy, void* buffer, size_t length, size_t* received) {
  return easy ? curl_easy_recv(easy, buffer, length, received) : CURLE_BAD_FUNCTION_ARGUMENT;
}

void yrn_http_disconnect(CURL* easy) { curl_easy_disconnect(easy); }

CURLFORMcode yrn_http_formadd(curl_httppost** first, curl_httppost** last, ...) try {
  va_list arguments;
  va_start(arguments, last);
  const ScopeExit end([&] { va_end(arguments); });
  const auto options = collect_form_options(VariableArguments(arguments));
  return curl_formadd(first, last, CURLFORM_ARRAY, options.data(), CURLFORM_END);
} catch (const std::bad_alloc&) {
  return CURL_FORMADD_MEMORY;
}

void yrn_http_formfree(curl_httppost* form) { curl_formfree(form); }

curl_slist* yrn_http_slist_append(curl_slist* list, const char* text) {
  return curl_slist_append(list, text);
}

void yrn_http_slist_free(curl_slist* list) { curl_slist_free_all(list); }

CURLMcode yrn_http_multi_cleanup(CURLM* multi) { return curl_multi_cleanup(multi); }

const char* yrn_http_strerror(int32_t code) {
  if (code == YRN_HTTP_MISUSED) return "YRN client misused,please check the Environment of YRN";
  return curl_easy_strerror(code >= 0 && code < CURL_LAST ? static_cast<CURLcode>(code)
                                                          : CURL_LAST);
}

}  // extern "C"
}  // namespace yrn
