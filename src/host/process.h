// The process that the library is a guest in.

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace yrn {

// The full path of the running program.
std::optional<std::string> program_path();

uint32_t host_process_id();

// Flushes the console and ends the process. Exit handlers do not run, since other threads still
// use what they would destroy.
[[noreturn]] void end_process(int status);

}  // namespace yrn
