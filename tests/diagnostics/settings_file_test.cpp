#include "diagnostics/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "log/log.h"
#include "support/library/os_fixture.h"
#include "support/temp_dir.h"
#include "support/wire.h"
#include "traffic/capture.h"
#include "traffic/statistics.h"

namespace yrn {
namespace {

struct Case {
  std::string text;
  uint32_t level = 3;
  bool statistics = true;
  bool capture = false;
  bool makes_directory = false;
};

TEST(SettingsFile, GoodValuesAreTakenAndWrongOnesChangeNothing) {
  test::start_os();
  const std::string longest(kMaxDiagnosePath, 'd');
  const Case cases[] = {
      {""},
      {"LogLevel="},
      {"LogLevel=0"},
      {"LogLevel=5\nLogPath=\"d\""},
      {"LogLevel=  4", 4},
      {"; MyLogLevel=1\nLogLevel=2", 1},
      {"LogLevel=2 LogPath= \"d/e\"", 2, true, false, true},
      {"LogLevel=2 LogPath=\"d", 2},
      {"LogLevel=2 LogPath=\"", 2},
      {"LogLevel=2 LogPath=\"\"", 2},
      {"LogLevel=2 LogPath=\"" + longest + "\"", 2, true, false, true},
      {"LogLevel=2 LogPath=\"" + longest + "d\"", 2},
      {"LogLevel=9 StatisticSwitch=0", 3, false},
      {"StatisticSwitch=2"},
      {"StatisticSwitch=on"},
      {"CapFilePath=\"d\" CapSwitch=1", 3, true, true, true},
      {"CapSwitch=0 CapFilePath=\"d\"", 3, true, false, true},
      {"CapSwitch=-1 CapFilePath=\"d\""},
      {"CapSwitch=1"},
      {"CapSwitch=1 CapFilePath=\"/dev/null/d\""},
  };
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.text);
    const test::TempDir dir;
    std::filesystem::current_path(dir.path());
    g_ulSdkLogLevel = 3;
    g_ulStatisticSwitch = true;
    stop_capture();

    apply_settings(expected.text);
    EXPECT_EQ(g_ulSdkLogLevel, expected.level);
    EXPECT_EQ(statistics_on(), expected.statistics);
    EXPECT_EQ(Diagnose_API_CapPktEx(test::udp_packet({}, {})) == 0, expected.capture);
    EXPECT_EQ(!std::filesystem::is_empty(dir.path()), expected.makes_directory);
  }
}

}  // namespace
}  // namespace yrn
