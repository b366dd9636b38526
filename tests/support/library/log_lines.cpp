/*
 * Keeps the log's lines in one list under a mutex, since the callback may run in any thread, until
 * a test takes them.
 */
#include "support/library/log_lines.h"

#include <mutex>

#include "host/immortal.h"
#include "log/log.h"

namespace yrn::test {
namespace {

struct Collected {
  std::mutex mutex;
  std::vector<std::string> messages;
};
Immortal<Collected> g_collected;

void keep_line(const char* text, uint32_t length, uint32_t /*level*/) {
  // Leaves out the last character, the newline; the message is what follows the first "]:" of the
  // header.
  const std::string_view line(text, length - 1);
  const std::lock_guard lock(g_collected->mutex);
  g_collected->messages.emplace_back(line.substr(line.find("]:") + 2));
}

}  // namespace

void collect_log_lines() {
  Diagnose_InitLog();
  Diagnose_SetLogCallback(keep_line);
}

std::vector<std::string> take_log_messages() {
  const std::lock_guard lock(g_collected->mutex);
  return std::exchange(g_collected->messages, {});
}

}  // namespace yrn::test
