// The interfaces' configuration text, saved from a terminal and replayed by a fresh process from
// the same device, comes back as the same text.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "console/config_file/commands.h"
#include "console/terminal/lines.h"
#include "net/iface/creators.h"
#include "support/library/board_ports.h"
#include "support/library/recording_terminal.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

// Only its presence is looked at, so the "=1" that the second test passes has no meaning of its
// own.
constexpr const char* kPortsVariable = "YRN_TEST_WITH_PORTS";
// An Ethernet, a Serial and an E1 port.
constexpr std::string_view kPorts[] = {"Ethernet0/1", "Serial0/2", "E1 0/0"};

// In the fresh process that a test starts, the same test only replays the device and writes
// down what that built; it answers true there.
bool replayed_here() {
  const char* device = std::getenv(kReplayDeviceVariable);
  // Without a device in the environment this is the process that types the commands, and the
  // caller goes on with its test.
  if (device == nullptr) return false;
  std::optional<BoardPorts> ports;
  // The ports have to stand before the terminal opens the device, in the same order as in the
  // typing process. The optional keeps them alive until the text is written.
  if (std::getenv(kPortsVariable) != nullptr) ports.emplace(kPorts);
  RecordingTerminal terminal(device);
  write_file(std::getenv(kReplayBuiltVariable), terminal.current_configuration());
  return true;
}

TEST(SavedInterfaces, AFreshProcessReplaysTheInterfaceSectionsToTheSameText) {
  // This has to come first: the fresh process runs this same body, and would otherwise type
  // everything again and start a process of its own.
  if (replayed_here()) return;
  const TempDir directory;
  const std::string device = directory / "device";
  std::string built;
  {
    // The inner block ends this terminal before another process opens the same device; only the
    // text outlives it.
    RecordingTerminal terminal(device);
    for (const char* line :
         {"interface loopback5", "description first loopback", "quit", "interface LoopBack6",
          "quit", "interface virtual-template 3", "mtu 1200", "description template",
          "broadcast-limit link 12", "quit", "interface virtual-ethernet 2", "mtu 1000", "quit",
          "interface null0", "description sink", "quit"}) {
      terminal.type(line);
    }
    // Every quit pairs with a line that enters a view, so a refused interface line would make its
    // quit leave the system view and show here.
    EXPECT_EQ(terminal.view(), "system");
    terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
    built = terminal.current_configuration();
  }
  // Equal texts alone would also pass if both lacked these sections. The names are expected in
  // their stored spelling: "interface virtual-template 3" is shown as Virtual-Template3.
  for (const char* expected :
       {"\r\ninterface LoopBack5\r\n description first loopback", "\r\ninterface LoopBack6",
        "\r\ninterface Virtual-Template3\r\n mtu 1200\r\n description template",
        "\r\ninterface Virtual-Ethernet2\r\n mtu 1000",
        "\r\ninterface NULL0\r\n description sink"}) {
    EXPECT_NE(built.find(expected), std::string::npos) << expected << "\n" << built;
  }
  EXPECT_EQ(built_in_fresh_process(device, directory / "built"), built);
}

TEST(SavedInterfaces, TheSettingsOfPortInterfacesAndChannelSetsReplayToTheSameText) {
  if (replayed_here()) return;
  const TempDir directory;
  const std::string device = directory / "device";
  std::string built;
  {
    const BoardPorts ports(kPorts);
    RecordingTerminal terminal(device);
    // The order matters: Serial0/0:1 can be entered only once channel-set 1 exists on E1 0/0.
    for (const char* line :
         {"interface ethernet0/1", "mtu 1200", "description uplink", "shutdown", "quit",
          "interface ethernet0/1.3", "description sub", "quit", "interface serial0/2", "mtu 1000",
          "quit", "controller e1 0/0", "channel-set 1 timeslot-list 1-2,5",
          "channel-set 2 timeslot-list 8-9", "quit", "interface serial0/0:1",
          "description first set", "mtu 900", "quit"}) {
      terminal.type(line);
    }
    EXPECT_EQ(terminal.view(), "system");
    terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
    built = terminal.current_configuration();
  }
  // The text has an order of its own: on Serial0/0:1 the description is typed before the MTU, but
  // mtu 900 is expected first.
  for (const char* expected :
       {"\r\ninterface Ethernet0/1\r\n mtu 1200\r\n description uplink\r\n shutdown",
        "\r\ninterface Ethernet0/1.3\r\n description sub", "\r\ninterface Serial0/2\r\n mtu 1000",
        "\r\ncontroller E1 0/0\r\n channel-set 1 timeslot-list 1-2,5\r\n channel-set 2 "
        "timeslot-list 8-9",
        "\r\ninterface Serial0/0:1\r\n mtu 900\r\n description first set"}) {
    EXPECT_NE(built.find(expected), std::string::npos) << expected << "\n" << built;
  }
  EXPECT_EQ(built_in_fresh_process(device, directory / "built", std::string(kPortsVariable) + "=1"),
            built);
}

}  // namespace
}  // namespace yrn::test
