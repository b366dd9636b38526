// The console's starter and its stop. Nothing in the library's own start-up calls the starter:
// tests do, once the environment runs, and VOS_EnvExit calls the stop through a slot that the
// starter fills.

#pragma once

#include <cstdint>

namespace yrn {

// The command line's build-run row of the command privileges, the last of "post-system".
inline constexpr uint32_t kBuildRunCmdPrivilege = 0x1500005;

// Registers the section types and the commands, gives the start-up views their sections and
// starts the configuration-file task on terminal 999, which replays the saved configuration from
// the storage device. 0; 1 when it ran already or a step failed (the others run all the same).
uint32_t start_console();

// Ends and joins the configuration-file task and frees terminal 999's state and the
// command-privilege records. Nothing when the starter did not run.
void stop_console();

}  // namespace yrn
