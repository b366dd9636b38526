// The command line's device settings and their start-up values.

#include "console/cli/device_settings.h"

#include <cstring>

namespace yrn {
namespace {

constexpr char kDefaultSysname[] = "Brennix";

}  // namespace

CliDeviceSettings& cli_device_settings() {
  static CliDeviceSettings settings{};
  return settings;
}

std::mutex& cli_device_settings_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::string CLI_GetSysname() {
  const std::lock_guard lock(cli_device_settings_mutex());
  return cli_device_settings().sysname;
}

void CLI_ResetDeviceSettings() {
  const std::lock_guard lock(cli_device_settings_mutex());
  CliDeviceSettings& settings = cli_device_settings();
  std::memcpy(settings.sysname, kDefaultSysname, sizeof kDefaultSysname);
  for (uint32_t level = 0; level < kPrivilegeLevels; ++level) {
    settings.clear_passwords[level].fill('\0');
    settings.cipher_passwords[level].fill('\0');
    settings.password_forms[level] = kPasswordCipher;
  }
  for (uint32_t kind = 0; kind < kHeaderKinds; ++kind) {
    settings.headers[kind].clear();
    settings.header_files[kind].fill('\0');
  }
}

}  // namespace yrn
