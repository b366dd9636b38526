// With a sandbox name set, every host path is moved below the sandbox root and that name, where the
// directories of the real tree are mirrored as they are needed.

#pragma once

#include <string>
#include <string_view>

namespace yrn {

inline constexpr std::string_view kFsmSandboxRoot = "/mnt/sdcard/sandbox";

// What precedes every host path; empty without a sandbox name.
std::string sandbox_prefix();

// Mirrors the directories above a real path. False, and logged, if that fails or the path does not
// exist.
bool FSM_Tool_UpdateSandbox(const std::string& path);

}  // namespace yrn
