// The calls of libcurl that must know the tunnel options. They take the place of libcurl's for the
// whole process, for libcurl's calls to itself too, and hand a handle that is not attached straight
// on, keeping only its cookie files. The parentheses round some names keep libcurl's macros off
// them.

#include "http/engine/curl_calls.h"

#include "http/engine/cookie_files.h"
#include "http/engine/handle.h"
#include "http/engine/libcurl.h"
#include "http/engine/link_order.h"

// libcurl has fixed these signatures, with an enumeration before the variable arguments.
#pragma GCC diagnostic ignored "-Wvarargs"

namespace yrn {
namespace {

CURLcode outcome_of_io(CURL* easy, CURLcode result) try {
  if (result == CURLE_OK || result == CURLE_AGAIN) return result;
  EngineHandle* handle = find_attached_handle(easy);
  return handle ? handle->report_failure(result) : result;
} catch (const std::bad_alloc&) {
  return result;
}

}  // namespace

CURLcode set_option(CURL* easy, int32_t option, va_list arguments) try {
  if (!easy) return CURLE_BAD_FUNCTION_ARGUMENT;
  const OptionValue value = read_option_value(option, arguments);
  if (is_tunnel_option(option)) report_link_order();
  if (EngineHandle* handle = find_handle(easy)) return handle->set_option(option, value);
  // libcurl makes some handles for itself, and never hands those to curl_easy_cleanup.
  if (!is_tunnel_option(option) && !is_cookie_file_option(option)) {
    return set_in_libcurl(easy, option, value);
  }
  return add_handle(easy).set_option(option, value);
} catch (const std::bad_alloc&) {
  return CURLE_OUT_OF_MEMORY;
}

extern "C" {

CURL* curl_easy_init() {
  CURL* easy = libcurl().init();
  // Each cache of connections has a handle of libcurl's own, whose end would go unnoticed here.
  if (!easy || is_in_libcurl(__builtin_return_address(0))) return easy;
  try {
    add_handle(easy);
    return easy;
  } catch (const std::bad_alloc&) {
    libcurl().cleanup(easy);
    return nullptr;
  }
}

CURL* curl_easy_duphandle(CURL* easy) {
  CURL* copy = libcurl().duphandle(easy);
  const EngineHandle* source = find_handle(easy);
  if (!copy || !source) return copy;
  try {
    Settings settings = source->settings();
    settings.tunnel = {};
    settings.share = nullptr;
    settings.cookies.files_loaded = 0;
    EngineHandle& handle = add_handle(copy, std::move(settings));
    if (source->attached()) handle.attach();
    return copy;
  } catch (const std::bad_alloc&) {
    libcurl().cleanup(copy);
    return nullptr;
  }
}

void curl_easy_reset(CURL* easy) {
  libcurl().reset(easy);
  if (EngineHandle* handle = find_handle(easy)) handle->after_reset();
}

void curl_easy_cleanup(CURL* easy) {
  const auto handle = take_handle(easy);
  try {
    if (handle) handle->before_cleanup();
  } catch (const std::bad_alloc&) {
    // The jar stays as it was.
  }
  libcurl().cleanup(easy);
}

CURLcode(curl_easy_setopt)(CURL* easy, CURLoption option, ...) {
  va_list arguments;
  va_start(arguments, option);
  const CURLcode result = set_option(easy, option, arguments);
  va_end(arguments);
  return result;
}

CURLcode(curl_easy_getinfo)(CURL* easy, CURLINFO info, ...) try {
  va_list arguments;
  va_start(arguments, info);
  void* result = va_arg(arguments, void*);
  va_end(arguments);

  EngineHandle* handle = find_attached_handle(easy);
  if (handle && result && handle->answer(info, result)) return CURLE_OK;
  return libcurl().getinfo(easy, info, result);
} catch (const std::bad_alloc&) {
  return CURLE_OUT_OF_MEMORY;
}

CURLcode curl_easy_perform(CURL* easy) try {
  EngineHandle* handle = find_handle(easy);
  if (handle && handle->attached()) return handle->perform();
  if (handle) handle->load_cookies();
  return libcurl().perform(easy);
} catch (const std::bad_alloc&) {
  return CURLE_OUT_OF_MEMORY;
}

CURLcode curl_easy_send(CURL* easy, const void* buffer, size_t length, size_t* sent) {
  return outcome_of_io(easy, libcurl().send(easy, buffer, length, sent));
}

CURLcode curl_easy_recv(CURL* easy, void* buffer, size_t length, size_t* received) {
  return outcome_of_io(easy, libcurl().recv(easy, buffer, length, received));
}

CURLcode curl_easy_disconnect(CURL* easy) {
  EngineHandle* handle = find_handle(easy);
  if (!handle || handle->performing()) return CURLE_OK;
  handle->close_connections();

  // A connection in another's cache can only be made dead, for libcurl to find it so.
  curl_socket_t socket = CURL_SOCKET_BAD;
  libcurl().getinfo(easy, CURLINFO_ACTIVESOCKET, &socket);
  if (socket != CURL_SOCKET_BAD) host::shut_down(socket, HostShutdown::kBoth);
  return CURLE_OK;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) try {
  EngineHandle* handle = find_handle(easy);
  if (handle && handle->attached()) {
    if (handle->performing()) return CURLM_ADDED_ALREADY;
    handle->close_connections();
    if (const CURLcode refusal = handle->begin_transfer()) {
      return refusal == CURLE_OUT_OF_MEMORY ? CURLM_OUT_OF_MEMORY : CURLM_BAD_EASY_HANDLE;
    }
  } else if (handle) {
    handle->load_cookies();
  }
  return libcurl().add_handle(multi, easy);
} catch (const std::bad_alloc&) {
  return CURLM_OUT_OF_MEMORY;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* remaining) {
  CURLMsg* message = libcurl().info_read(multi, remaining);
  if (!message || message->msg != CURLMSG_DONE) return message;
  try {
    EngineHandle* handle = find_attached_handle(message->easy_handle);
    if (handle) message->data.result = handle->end_transfer(message->data.result);
  } catch (const std::bad_alloc&) {
    // libcurl's result stands.
  }
  return message;
}

}  // extern "C"
}  // namespace yrn
