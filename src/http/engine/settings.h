// What the application has set on an easy handle, as far as the engine must know it: libcurl has no
// way to read an option back.

#pragma once

#include <yrn/http_engine.h>

#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

namespace yrn {

// An option is an integer or a pointer, by its number; the other member is zero.
struct OptionValue {
  long number = 0;
  void* pointer = nullptr;

  const char* text() const { return static_cast<const char*>(pointer); }
};

// The option is a plain number because the five lie outside libcurl's enumeration.
OptionValue read_option_value(int32_t option, va_list arguments);
CURLcode set_in_libcurl(CURL* easy, int32_t option, OptionValue value);
bool is_tunnel_option(int32_t option);

// Those that curl_easy_reset keeps and curl_easy_duphandle drops.
struct TunnelSettings {
  bool enabled = false;
  int32_t type = 0;
};

// Those that shape a connection's socket.
struct SocketSettings {
  curl_opensocket_callback open = nullptr;
  void* open_data = nullptr;
  curl_sockopt_callback configure = nullptr;
  void* configure_data = nullptr;
  curl_closesocket_callback close = nullptr;
  void* close_data = nullptr;
  std::optional<std::string> interface;
  long local_port = 0;
  long local_port_range = 1;
};

struct ProxySettings {
  std::optional<std::string> proxy;
  std::optional<std::string> pre_proxy;
  std::optional<std::string> exceptions;
  long type = CURLPROXY_HTTP;
  long port = 0;
};

struct CookieSettings {
  std::vector<std::string> files;
  size_t files_loaded = 0;
  std::optional<std::string> jar;
  bool new_session = false;
};

struct Settings {
  // Takes note of the option if it is one of those below.
  void remember(int32_t option, OptionValue value);

  TunnelSettings tunnel;
  SocketSettings socket;
  ProxySettings proxy;
  CookieSettings cookies;

  std::optional<std::string> url;
  bool options_request = false;
  bool no_body = false;
  std::optional<std::string> custom_request;

  HttpCancelCallback cancel = nullptr;
  void* cancel_data = nullptr;

  bool verbose = false;
  char* error_buffer = nullptr;

  curl_write_callback write = nullptr;
  curl_write_callback write_header = nullptr;
  void* header_data = nullptr;
  bool deny = false;  // chooses the page of the deny answer; no option sets it

  CURLSH* share = nullptr;
  bool connect_only = false;
  long max_connections = 5;  // libcurl's default
};

inline const char* text_or_null(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

}  // namespace yrn
