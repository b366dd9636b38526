// The pauses that refused passwords cost the telnet logins. Every password prompt of a telnet
// session waits until its address's pause is over, so a client gains nothing by hanging up and
// calling again, or by calling on several lines at once, while its line is free the moment it
// goes. Each refusal also moves on a moment that every telnet prompt waits for, whatever its
// address, so that a client with many addresses gains nothing by taking them in turn. Any session's
// task calls these; the table is under its own lock, LoginPauses::mutex_, held for a look at the
// table and never across a wait.

#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "console/terminal/lines.h"

namespace yrn {

// What each refused password costs its address.
inline constexpr uint32_t kLoginFailurePauseMs = 2000;
// What each refused password, from any address, costs every telnet login: refusals over all
// addresses come no closer together, but for those of lines already at their prompts.
inline constexpr uint32_t kLoginRefusalSpacingMs = 200;

// The addresses whose pauses are known, and the moment of the next refusal over all of them.
class LoginPauses {
 public:
  static constexpr size_t kPausedAddresses = 32;

  // The library's milliseconds at which the address's last pause ends: 0 or a moment gone by when
  // it has none.
  uint64_t pause_end_ms(std::string_view address) const;
  // The library's milliseconds until which a password prompt for the address waits: its pause,
  // and the spacing of the refusals before it.
  uint64_t prompt_end_ms(std::string_view address) const;
  // A password from the address was refused at `now_ms`: the address waits until the pause is
  // over, and every address for one more spacing.
  void charge(std::string_view address, uint64_t now_ms);

 private:
  struct AddressPause {
    std::array<char, kLinePeerAddrSize> address{};
    uint64_t end_ms = 0;

    bool names(std::string_view other) const;
  };

  uint64_t pause_end_locked(std::string_view address) const;

  mutable std::mutex mutex_;
  std::array<AddressPause, kPausedAddresses> entries_{};
  // The pause of the addresses that a table full of live pauses could not hold.
  uint64_t unheld_end_ms_ = 0;
  uint64_t next_refusal_ms_ = 0;
};

// The table of the telnet sessions: the moment until which a password prompt for the address
// waits, and the charge of a refusal.
uint64_t login_pause_end_ms(std::string_view address);
void charge_login_pause(std::string_view address, uint64_t now_ms);

}  // namespace yrn
