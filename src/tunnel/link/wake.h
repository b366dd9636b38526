// Lets the CSWM task sleep while there is nothing to do, at no cost to those who give it work
// while it is awake.

#pragma once

namespace yrn {

// The task calls this before it looks for work. False when a pass has been asked for already.
bool announce_sleep();
// The task has found work, or its wait has ended.
void announce_awake();

// Between announce_sleep() and the wait, the task may spin for a while instead. Each is false when
// a pass has been asked for; the second ends the spin.
bool announce_spin();
bool announce_sleep_after_spin();
// Whether a pass has been asked for while the task spins.
bool is_pass_wanted();

// For work that the task finds by itself when it looks. Call it after the work is in place.
void wake_poll_if_asleep();

}  // namespace yrn
