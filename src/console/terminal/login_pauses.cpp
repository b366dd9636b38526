// The pauses of the addresses whose passwords were refused. Runs in the sessions' tasks, each
// call under the table's mutex, LoginPauses::mutex.
//
// The table is small and bounded: an entry whose pause is over is free for another address, and
// when every entry is still in use the one whose pause ends first gives way.

#include "console/terminal/login_pauses.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "console/terminal/lines.h"

namespace yrn {
namespace {

constexpr size_t kPausedAddresses = 32;

struct AddressPause {
  std::array<char, kLinePeerAddrSize> address{};
  uint64_t end_ms = 0;

  bool names(std::string_view other) const {
    return std::string_view(address.data(), strnlen(address.data(), address.size())) == other;
  }
};

struct LoginPauses {
  std::mutex mutex;
  std::array<AddressPause, kPausedAddresses> entries{};
};
LoginPauses g_pauses;

}  // namespace

uint64_t login_pause_end_ms(std::string_view address) {
  const std::lock_guard lock(g_pauses.mutex);
  const auto found = std::ranges::find_if(
      g_pauses.entries, [address](const AddressPause& entry) { return entry.names(address); });
  return found == g_pauses.entries.end() ? 0 : found->end_ms;
}

void charge_login_pause(std::string_view address, uint64_t now_ms) {
  const std::lock_guard lock(g_pauses.mutex);
  auto entry = std::ranges::find_if(
      g_pauses.entries, [address](const AddressPause& known) { return known.names(address); });
  if (entry == g_pauses.entries.end()) {
    entry = std::ranges::min_element(g_pauses.entries, {}, &AddressPause::end_ms);
    entry->address.fill('\0');
    address.copy(entry->address.data(), entry->address.size() - 1);
    entry->end_ms = 0;
  }
  entry->end_ms = std::max(entry->end_ms, now_ms + kLoginFailurePauseMs);
}

}  // namespace yrn
