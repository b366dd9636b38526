// The settings that the command line keeps for the whole device: the system name shown in every
// prompt, the super passwords of the privilege levels and the three login banners. CLI_CmdInit
// sets them in the start-up task; the command handlers change them in the task that runs a line,
// and every terminal's prompt reads the name: each access after the start-up holds
// cli_device_settings_mutex(), which is never held across terminal output or a prompt.

#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace yrn {

inline constexpr size_t kSysnameMax = 30;
inline constexpr size_t kSuperPasswordSize = 25;
inline constexpr uint32_t kPrivilegeLevels = 16;
inline constexpr size_t kHeaderFileNameSize = 129;

enum HeaderKind : uint32_t { kHeaderShell = 0, kHeaderIncoming = 1, kHeaderLogin = 2 };
inline constexpr uint32_t kHeaderKinds = 3;

enum PasswordForm : uint32_t { kPasswordSimple = 0, kPasswordCipher = 1 };

struct CliDeviceSettings {
  char sysname[kSysnameMax + 1];
  std::array<std::array<char, kSuperPasswordSize>, kPrivilegeLevels> clear_passwords;
  std::array<std::array<char, kSuperPasswordSize>, kPrivilegeLevels> cipher_passwords;
  std::array<uint32_t, kPrivilegeLevels> password_forms;
  std::array<std::string, kHeaderKinds> headers;  // growable: a banner may hold many lines
  std::array<std::array<char, kHeaderFileNameSize>, kHeaderKinds> header_files;
};

CliDeviceSettings& cli_device_settings();
std::mutex& cli_device_settings_mutex();

// A copy of the system name, taken under the lock.
std::string CLI_GetSysname();

// The start-up values: "Brennix", no passwords shown in cipher form, no banners.
void CLI_ResetDeviceSettings();

}  // namespace yrn
