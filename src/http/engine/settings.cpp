// Applications still use the options that libcurl has deprecated.
#define CURL_DISABLE_DEPRECATION

#include "http/engine/settings.h"

#include <type_traits>

#include "base/variable_arguments.h"
#include "http/engine/libcurl.h"

namespace yrn {
namespace {

static_assert(std::is_same_v<curl_off_t, long>);

// By their numbers libcurl would take all five for blobs.
bool takes_integer(int32_t option) {
  if (is_tunnel_option(option)) return option < CURLOPT_CANCELFUNCTION;
  return option < CURLOPTTYPE_OBJECTPOINT ||
         (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB);
}

void assign(long& field, OptionValue value) { field = value.number; }
void assign(bool& field, OptionValue value) { field = value.number != 0; }
void assign(int32_t& field, OptionValue value) { field = static_cast<int32_t>(value.number); }
void assign(std::optional<std::string>& field, OptionValue value) {
  field = value.pointer ? std::optional<std::string>(value.text()) : std::nullopt;
}
template <typename T>
void assign(T*& field, OptionValue value) {
  field = reinterpret_cast<T*>(value.pointer);
}

void add_cookie_file(CookieSettings& cookies, const char* name) {
  if (name) {
    cookies.files.emplace_back(name);
  } else {
    cookies.files.clear();
    cookies.files_loaded = 0;
  }
}

// Of the options that choose the method, the last one set holds.
bool chooses_other_method(int32_t option, OptionValue value) {
  switch (option) {
    case CURLOPT_HTTPGET:
      return value.number != 0;
    case CURLOPT_POST:
    case CURLOPT_POSTFIELDS:
    case CURLOPT_COPYPOSTFIELDS:
    case CURLOPT_HTTPPOST:
    case CURLOPT_MIMEPOST:
    case CURLOPT_PUT:
    case CURLOPT_UPLOAD:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool is_tunnel_option(int32_t option) {
  return option >= CURLOPT_MTM && option <= CURLOPT_CANCELDATA;
}

OptionValue read_option_value(int32_t option, va_list arguments) {
  VariableArguments list(arguments);
  if (!takes_integer(option)) return {.pointer = list.next<void*>()};
  const long number = list.next<long>();
  return {.number = is_tunnel_option(option) ? static_cast<int32_t>(number) : number};
}

CURLcode set_in_libcurl(CURL* easy, int32_t option, OptionValue value) {
  if (option < 0 || option >= CURLOPTTYPE_BLOB + CURLOPTTYPE_OBJECTPOINT) {
    return CURLE_UNKNOWN_OPTION;
  }
  const auto name = static_cast<CURLoption>(option);
  return takes_integer(option) ? libcurl().setopt(easy, name, value.number)
                               : libcurl().setopt(easy, name, value.pointer);
}

void Settings::remember(int32_t option, OptionValue value) {
  if (chooses_other_method(option, value)) {
    options_request = false;
    // libcurl takes these to ask for a body again.
    if (option == CURLOPT_HTTPGET || option == CURLOPT_HTTPPOST || option == CURLOPT_MIMEPOST ||
        value.number != 0) {
      no_body = false;
    }
    return;
  }
  // clang-format off
  switch (option) {
    case CURLOPT_MTM:                 return assign(tunnel.enabled, value);
    case CURLOPT_TUNNELTYPE:          return assign(tunnel.type, value);
    case CURLOPT_HTTPOPTIONS:         return assign(options_request, value);
    case CURLOPT_CANCELFUNCTION:      return assign(cancel, value);
    case CURLOPT_CANCELDATA:          return assign(cancel_data, value);
    case CURLOPT_OPENSOCKETFUNCTION:  return assign(socket.open, value);
    case CURLOPT_OPENSOCKETDATA:      return assign(socket.open_data, value);
    case CURLOPT_SOCKOPTFUNCTION:     return assign(socket.configure, value);
    case CURLOPT_SOCKOPTDATA:         return assign(socket.configure_data, value);
    case CURLOPT_CLOSESOCKETFUNCTION: return assign(socket.close, value);
    case CURLOPT_CLOSESOCKETDATA:     return assign(socket.close_data, value);
    case CURLOPT_INTERFACE:           return assign(socket.interface, value);
    case CURLOPT_LOCALPORT:           return assign(socket.local_port, value);
    case CURLOPT_LOCALPORTRANGE:      return assign(socket.local_port_range, value);
    case CURLOPT_PROXY:               return assign(proxy.proxy, value);
    case CURLOPT_PRE_PROXY:           return assign(proxy.pre_proxy, value);
    case CURLOPT_NOPROXY:             return assign(proxy.exceptions, value);
    case CURLOPT_PROXYTYPE:           return assign(proxy.type, value);
    case CURLOPT_PROXYPORT:           return assign(proxy.port, value);
    case CURLOPT_COOKIEFILE:          return add_cookie_file(cookies, value.text());
    case CURLOPT_COOKIEJAR:           return assign(cookies.jar, value);
    case CURLOPT_COOKIESESSION:       return assign(cookies.new_session, value);
    case CURLOPT_URL:                 return assign(url, value);
    case CURLOPT_NOBODY:              return assign(no_body, value);
    case CURLOPT_CUSTOMREQUEST:       return assign(custom_request, value);
    case CURLOPT_VERBOSE:             return assign(verbose, value);
    case CURLOPT_ERRORBUFFER:         return assign(error_buffer, value);
    case CURLOPT_WRITEFUNCTION:       return assign(write, value);
    case CURLOPT_HEADERFUNCTION:      return assign(write_header, value);
    case CURLOPT_HEADERDATA:          return assign(header_data, value);
    case CURLOPT_SHARE:               return assign(share, value);
    case CURLOPT_CONNECT_ONLY:        return assign(connect_only, value);
    case CURLOPT_MAXCONNECTS:         return assign(max_connections, value);
    default:                          return;
  }
  // clang-format on
}

}  // namespace yrn
