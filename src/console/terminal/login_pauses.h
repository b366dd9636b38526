// The pause that a refused password costs the address it came from. Every password prompt of a
// telnet session waits until its address's pause is over, so a client gains nothing by hanging up
// and calling again, or by calling on several lines at once, while its line is free the moment it
// goes. Any session's task calls these; the table is under its own lock, LoginPauses::mutex in
// login_pauses.cpp, held for a look at the table and never across a wait.

#pragma once

#include <cstdint>
#include <string_view>

namespace yrn {

// What each refused password costs its address.
inline constexpr uint32_t kLoginFailurePauseMs = 2000;

// The library's milliseconds at which the address's last pause ends; 0 when none is known.
uint64_t login_pause_end_ms(std::string_view address);
// A password from the address was refused at `now_ms`: the address waits until the pause is over.
void charge_login_pause(std::string_view address, uint64_t now_ms);

}  // namespace yrn
