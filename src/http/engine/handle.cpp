// The table of handles, and a handle's options.

#include "http/engine/handle.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "host/immortal.h"
#include "http/engine/cookie_files.h"
#include "http/engine/libcurl.h"
#include "http/engine/log_lines.h"

namespace yrn {
namespace {

struct Handles {
  std::mutex mutex;
  std::unordered_map<CURL*, std::unique_ptr<EngineHandle>> by_easy;
};

// Made at its first use: another library's constructor may call libcurl before ours have run.
Handles& handles() {
  static Immortal<Handles> table;
  return *table;
}

// Stands in for the application's debug callback, and for standard error.
int log_verbose_line(CURL* /*easy*/, curl_infotype type, char* text, size_t size,
                     void* /*data*/) try {
  if (type == CURLINFO_TEXT) Curl_infof(true, "%s", without_secrets({text, size}).c_str());
  return 0;
} catch (const std::bad_alloc&) {
  return 0;
}

// An empty name starts libcurl's cookie engine and reads nothing.
CURLcode start_cookie_engine(CURL* easy) { return libcurl().setopt(easy, CURLOPT_COOKIEFILE, ""); }

// These lead a transfer to the relay. Set in the middle of one, they must wait for the next.
bool steers_to_relay(int32_t option) {
  constexpr std::array kOptions{CURLOPT_PRE_PROXY,      CURLOPT_PROXY,
                                CURLOPT_NOPROXY,        CURLOPT_OPENSOCKETFUNCTION,
                                CURLOPT_OPENSOCKETDATA, CURLOPT_CLOSESOCKETFUNCTION};
  return std::ranges::count(kOptions, option) != 0;
}

CURLcode pass_on(CURL* easy, int32_t option, OptionValue value) {
  switch (option) {
    case CURLOPT_COOKIEFILE:
      return value.pointer ? start_cookie_engine(easy) : set_in_libcurl(easy, option, value);
    case CURLOPT_COOKIEJAR:
      return start_cookie_engine(easy);
    case CURLOPT_SOCKOPTFUNCTION:
    case CURLOPT_SOCKOPTDATA:
    case CURLOPT_DEBUGFUNCTION:
    case CURLOPT_ERRORBUFFER:
      return CURLE_OK;
    default:
      return is_tunnel_option(option) ? CURLE_OK : set_in_libcurl(easy, option, value);
  }
}

}  // namespace

EngineHandle& add_handle(CURL* easy, Settings settings) {
  auto handle = std::make_unique<EngineHandle>(easy, std::move(settings));
  const std::lock_guard lock(handles().mutex);
  handles().by_easy[easy].swap(handle);
  return *handles().by_easy[easy];
}

EngineHandle* find_handle(CURL* easy) {
  const std::lock_guard lock(handles().mutex);
  const auto entry = handles().by_easy.find(easy);
  return entry != handles().by_easy.end() ? entry->second.get() : nullptr;
}

EngineHandle* find_attached_handle(CURL* easy) {
  EngineHandle* handle = find_handle(easy);
  return handle && handle->attached() ? handle : nullptr;
}

std::unique_ptr<EngineHandle> take_handle(CURL* easy) {
  const std::lock_guard lock(handles().mutex);
  auto entry = handles().by_easy.extract(easy);
  return entry ? std::move(entry.mapped()) : nullptr;
}

void EngineHandle::attach() {
  if (std::exchange(attached_, true)) return;
  take_over_options();
}

void EngineHandle::take_over_options() {
  libcurl().setopt(easy_, CURLOPT_DEBUGFUNCTION, log_verbose_line);
  libcurl().setopt(easy_, CURLOPT_ERRORBUFFER, libcurl_error_.data());
  // Without this, a transfer that is stopped or times out waits for the host's resolver first.
  libcurl().setopt(easy_, CURLOPT_QUICK_EXIT, 1L);
}

CURLcode EngineHandle::set_option(int32_t option, OptionValue value) {
  if (is_tunnel_option(option)) attach();
  if (!tunnelled_ || !steers_to_relay(option)) {
    const CURLcode result = attached_ || is_cookie_file_option(option)
                                ? pass_on(easy_, option, value)
                                : set_in_libcurl(easy_, option, value);
    if (result != CURLE_OK) return result;
  }
  settings_.remember(option, value);

  if (option == CURLOPT_HTTPOPTIONS) {
    libcurl().setopt(easy_, CURLOPT_HTTPGET, 1L);
    libcurl().setopt(easy_, CURLOPT_NOBODY, long{settings_.no_body});
  }
  if (option == CURLOPT_COOKIELIST) obey_cookie_command(value.text());
  return CURLE_OK;
}

void EngineHandle::obey_cookie_command(const char* command) {
  if (curl_strequal(command, "FLUSH")) save_cookies();
  if (curl_strequal(command, "RELOAD")) load_cookie_files(easy_, settings_.cookies);
}

void EngineHandle::save_cookies() {
  if (save_cookie_jar(easy_, settings_.cookies)) return;
  Curl_infof(settings_.verbose, "WARNING: failed to save cookies in %s\n",
             text_or_null(settings_.cookies.jar));
}

void EngineHandle::after_reset() {
  settings_ = {.tunnel = settings_.tunnel, .share = settings_.share};
  tunnelled_ = false;
  response_code_.reset();
  if (attached_) take_over_options();
}

void EngineHandle::load_cookies() { load_cookie_files(easy_, settings_.cookies); }

void EngineHandle::before_cleanup() {
  if (attached_) close_connections();
  save_cookies();
}

}  // namespace yrn
