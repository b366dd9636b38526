// The text of the settings file.

#include <filesystem>

#include "diagnostics/settings_file.h"
#include "fuzz/harness.h"
#include "log/log.h"
#include "support/temp_dir.h"
#include "traffic/capture.h"

namespace yrn::test {
namespace {

void run(Input input) {
  // The text names directories to make. Without a slash, none can lie outside the scratch one.
  Bytes text = input.rest();
  std::ranges::replace(text, '/', '_');
  const TempDir scratch;
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(scratch.path());

  g_ulSdkLogLevel = YRN_LOG_DEBUG;
  apply_settings(text_of(text));
  expect(g_ulSdkLogLevel >= YRN_LOG_ERR && g_ulSdkLogLevel <= YRN_LOG_DEBUG, "the level is one");

  stop_capture();
  std::filesystem::current_path(home);
}

std::vector<Bytes> seeds() {
  return {
      to_bytes("LogLevel=3\r\nLogPath=\"log\"\r\nStatisticSwitch=1\r\n"
               "CapSwitch= 1\r\nCapFilePath=\"capture\"\r\n")};
}

}  // namespace

const FuzzTarget kFuzzTarget{seeds, nullptr, run};

}  // namespace yrn::test
