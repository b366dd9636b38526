#include "http/engine/libcurl.h"

#include "host/shared_library.h"

namespace yrn {
namespace {

// The address of one of libcurl's functions may be that of a stub in the program; the address of
// one of its texts is certain to lie in libcurl.
const void* address_in_libcurl() { return curl_easy_strerror(CURLE_OK); }

template <typename Function>
void look_up(Function& function, const char* name) {
  function = reinterpret_cast<Function>(host::symbol_beside(address_in_libcurl(), name));
}

Libcurl look_up_all() {
  Libcurl calls{};
  look_up(calls.init, "curl_easy_init");
  look_up(calls.setopt, "curl_easy_setopt");
  look_up(calls.perform, "curl_easy_perform");
  look_up(calls.getinfo, "curl_easy_getinfo");
  look_up(calls.send, "curl_easy_send");
  look_up(calls.recv, "curl_easy_recv");
  look_up(calls.reset, "curl_easy_reset");
  look_up(calls.duphandle, "curl_easy_duphandle");
  look_up(calls.cleanup, "curl_easy_cleanup");
  look_up(calls.add_handle, "curl_multi_add_handle");
  look_up(calls.info_read, "curl_multi_info_read");
  return calls;
}

}  // namespace

const Libcurl& libcurl() {
  static const Libcurl calls = look_up_all();
  return calls;
}

bool is_in_libcurl(const void* code) { return host::in_same_library(code, address_in_libcurl()); }

}  // namespace yrn
