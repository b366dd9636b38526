#include "http/engine/link_order.h"

#include <atomic>

#include "host/shared_library.h"
#include "http/engine/libcurl.h"
#include "log/log.h"

namespace yrn {
namespace {

std::atomic<bool> g_link_order_checked{false};

// One of the calls that the library stands in for. In a program that was linked the other way,
// it is libcurl that defines it first; a stub in the program itself is given the benefit of doubt.
bool reaches_libcurl_first() {
  const void* resolved = host::symbol_of_process("curl_easy_setopt");
  return resolved && is_in_libcurl(resolved);
}

}  // namespace

void report_link_order() {
  if (g_link_order_checked.load(std::memory_order_relaxed) || !log_enabled(LogLevel::kErr) ||
      !log_has_destination()) {
    return;
  }
  if (g_link_order_checked.exchange(true) || !reaches_libcurl_first()) return;
  ZANTO_ERR(
      "curl_easy_setopt of this program is libcurl's own: it was linked with -lcurl before "
      "-lyrnapi, so its curl_easy_* calls refuse the tunnel options and use the host's sockets. "
      "Link -lyrnapi first.");
}

}  // namespace yrn
