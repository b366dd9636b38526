// The interfaces' configuration text, saved from a terminal and replayed by a fresh process from
// the same device, comes back as the same text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/config_file/commands.h"
#include "console/terminal/lines.h"
#include "support/library/recording_terminal.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

constexpr const char* kDeviceVariable = "YRN_TEST_SAVED_DEVICE";
constexpr const char* kBuiltVariable = "YRN_TEST_BUILT_TEXT";
constexpr const char* kFreshProcessTest = "SavedInterfaces.DISABLED_FreshProcessReplaysTheDevice";

// Run only by the test below, in a process of its own.
TEST(SavedInterfaces, DISABLED_FreshProcessReplaysTheDevice) {
  const char* device = std::getenv(kDeviceVariable);
  ASSERT_NE(device, nullptr);
  RecordingTerminal terminal(device);
  write_file(std::getenv(kBuiltVariable), terminal.current_configuration());
}

TEST(SavedInterfaces, AFreshProcessReplaysTheInterfaceSectionsToTheSameText) {
  const TempDir directory;
  const std::string device = directory / "device";
  std::string built;
  {
    RecordingTerminal terminal(device);
    for (const char* line :
         {"interface loopback5", "description first loopback", "quit", "interface LoopBack6",
          "quit", "interface virtual-template 3", "mtu 1200", "description template",
          "broadcast-limit link 12", "quit", "interface virtual-ethernet 2", "mtu 1000", "quit",
          "interface null0", "description sink", "quit"}) {
      terminal.type(line);
    }
    EXPECT_EQ(terminal.view(), "system");
    terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
    built = terminal.current_configuration();
  }
  for (const char* expected :
       {"\r\ninterface LoopBack5\r\n description first loopback", "\r\ninterface LoopBack6",
        "\r\ninterface Virtual-Template3\r\n mtu 1200\r\n description template",
        "\r\ninterface Virtual-Ethernet2\r\n mtu 1000",
        "\r\ninterface NULL0\r\n description sink"}) {
    EXPECT_NE(built.find(expected), std::string::npos) << expected << "\n" << built;
  }
  const std::string program = std::filesystem::canonical("/proc/self/exe").string();
  const std::string replayed = directory / "built";
  must_run(std::string(kDeviceVariable) + "='" + device + "' " + kBuiltVariable + "='" + replayed +
           "' '" + program +
           "' --gtest_also_run_disabled_tests --gtest_filter=" + kFreshProcessTest);
  EXPECT_EQ(read_file(replayed), built);
}

}  // namespace
}  // namespace yrn::test
