#include "diagnostics/settings_file.h"

#include <gmock/gmock.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "log/log.h"
#include "support/descriptor.h"
#include "support/library/log_lines.h"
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

TEST(SettingsFile, SaysADirectoryExistedOnlyWhenItDid) {
  test::start_os();
  const test::TempDir dir;
  std::filesystem::current_path(dir.path());
  test::collect_log_lines();
  const std::string text = "LogLevel=3 LogPath=\"logs\" CapSwitch=0 CapFilePath=\"captures\"";
  const char* const log_existed = "The path is already existed.";
  const char* const capture_existed = "Cap file path has already existed.";
  apply_settings(text);
  EXPECT_THAT(test::take_log_messages(),
              testing::AllOf(testing::Contains(" Log path is effective."),
                             testing::Not(testing::Contains(log_existed)),
                             testing::Not(testing::Contains(capture_existed))));
  apply_settings(text);
  EXPECT_THAT(test::take_log_messages(),
              testing::AllOf(testing::Contains(log_existed), testing::Contains(capture_existed)));
}

// The mask of each close of the file while `action` runs.
std::vector<uint32_t> closes_of(const std::string& path, const std::function<void()>& action) {
  const test::Fd watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  EXPECT_GE(inotify_add_watch(watch.get(), path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
  action();
  std::vector<uint32_t> masks;
  alignas(inotify_event) std::array<char, 4096> events;
  for (ssize_t length = 0; (length = read(watch.get(), events.data(), events.size())) > 0;) {
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
      masks.push_back(event->mask);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return masks;
}

TEST(SettingsFile, IsOnlyReadAndOnlyUpToByte1023) {
  test::start_os();
  const test::TempDir dir;
  const std::string path = dir / "YRN_Client_Cfg.ini";
  test::write_file(path, "LogLevel=2" + std::string(1000, ' ') + "StatisticSwitch=0");
  g_ulSdkLogLevel = 3;
  g_ulStatisticSwitch = true;
  read_settings_file(dir / "missing");
  EXPECT_EQ(g_ulSdkLogLevel, 3U);

  EXPECT_THAT(closes_of(path, [&] { read_settings_file(path); }),
              testing::ElementsAre(IN_CLOSE_NOWRITE));
  EXPECT_EQ(g_ulSdkLogLevel, 2U);
  EXPECT_TRUE(statistics_on());
}

}  // namespace
}  // namespace yrn
