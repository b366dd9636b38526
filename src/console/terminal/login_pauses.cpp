// The pauses of the addresses whose passwords were refused. Runs in the sessions' tasks, each
// call under the table's mutex, LoginPauses::mutex_.
//
// The table is small and bounded: an entry whose pause is over is free for another address. A
// live pause never gives way, since with addresses taken in turn the one that ends first is the
// one that comes back next; while every entry is live, the addresses that the table does not hold
// share one pause, which a fresh address waits out too. The spacing of all refusals keeps the
// table from filling: fewer than its entries are refused within one pause.

#include "console/terminal/login_pauses.h"

#include <algorithm>
#include <cstring>

namespace yrn {
namespace {

// Within one pause, the spacing lets through one refusal for each spacing and one for each line
// already at its prompt.
static_assert(kLoginFailurePauseMs / kLoginRefusalSpacingMs + kLineVtyCount <
                  LoginPauses::kPausedAddresses,
              "the spacing leaves the table room for every address refused within one pause");

LoginPauses g_pauses;

template <typename Entries>
auto* entry_of(Entries& entries, std::string_view address) {
  const auto found =
      std::ranges::find_if(entries, [address](const auto& entry) { return entry.names(address); });
  return found == entries.end() ? nullptr : &*found;
}

}  // namespace

bool LoginPauses::AddressPause::names(std::string_view other) const {
  return std::string_view(address.data(), strnlen(address.data(), address.size())) == other;
}

uint64_t LoginPauses::pause_end_locked(std::string_view address) const {
  const AddressPause* entry = entry_of(entries_, address);
  return entry != nullptr ? entry->end_ms : unheld_end_ms_;
}

uint64_t LoginPauses::pause_end_ms(std::string_view address) const {
  const std::lock_guard lock(mutex_);
  return pause_end_locked(address);
}

uint64_t LoginPauses::prompt_end_ms(std::string_view address) const {
  const std::lock_guard lock(mutex_);
  return std::max(pause_end_locked(address), next_refusal_ms_);
}

void LoginPauses::charge(std::string_view address, uint64_t now_ms) {
  const std::lock_guard lock(mutex_);
  const uint64_t end = now_ms + kLoginFailurePauseMs;
  next_refusal_ms_ = std::max(next_refusal_ms_, now_ms) + kLoginRefusalSpacingMs;
  AddressPause* entry = entry_of(entries_, address);
  if (entry == nullptr) {
    const auto unused = std::ranges::find_if(
        entries_, [now_ms](const AddressPause& known) { return known.end_ms <= now_ms; });
    if (unused == entries_.end()) {
      unheld_end_ms_ = std::max(unheld_end_ms_, end);
      return;
    }
    entry = &*unused;
    entry->address.fill('\0');
    address.copy(entry->address.data(), entry->address.size() - 1);
  }
  entry->end_ms = std::max(entry->end_ms, end);
}

uint64_t login_pause_end_ms(std::string_view address) { return g_pauses.prompt_end_ms(address); }

void charge_login_pause(std::string_view address, uint64_t now_ms) {
  g_pauses.charge(address, now_ms);
}

}  // namespace yrn
