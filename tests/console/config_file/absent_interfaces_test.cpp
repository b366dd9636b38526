// The saved sections of port interfaces whose board is absent while the saved configuration is
// replayed: the next save keeps them, and their settings take effect once the ports arrive, at
// the start or after the replay. Each phase runs in a fresh process of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/config_file/commands.h"
#include "console/terminal/lines.h"
#include "net/iface/creators.h"
#include "net/iface/lists.h"
#include "os/global_section.h"
#include "support/library/board_ports.h"
#include "support/library/recording_terminal.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr const char* kPortsVariable = "YRN_TEST_PORTS";  // "start", "late" or unset

constexpr std::string_view kEthernet =
    "\r\ninterface Ethernet0/1\r\n mtu 1200\r\n description uplink\r\n shutdown";
constexpr std::string_view kSerial = "\r\ninterface Serial0/2\r\n mtu 1000";

constexpr std::string_view kPorts[] = {"Ethernet0/1", "Serial0/2"};

uint32_t mtu_of(std::string_view name) {
  const GlobalSection hold;
  const IFNET_S* ifnet = IF_GetIfByName(name);
  return ifnet != nullptr ? ifnet->if_ulMtu : 0;
}

// In the fresh process that the test starts, the same test replays the device with the ports as
// the variable says, saves when it replayed without them, and writes down the current
// configuration; it answers true there.
bool replayed_here() {
  const char* device = std::getenv(kReplayDeviceVariable);
  if (device == nullptr) return false;
  const std::string ports = std::getenv(kPortsVariable) ? std::getenv(kPortsVariable) : "";
  std::optional<BoardPorts> board;
  if (ports == "start") board.emplace(kPorts);
  RecordingTerminal terminal(device);
  if (ports.empty()) terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
  if (ports == "late") {
    board.emplace(kPorts).arrive();
    EXPECT_TRUE(eventually([&] { return mtu_of("Ethernet0/1") == 1200; }));
    EXPECT_TRUE(eventually([&] {
      const std::string text = terminal.current_configuration();
      return text.find(kEthernet) != std::string::npos && text.find(kSerial) != std::string::npos;
    }));
  }
  write_file(std::getenv(kReplayBuiltVariable), terminal.current_configuration());
  return true;
}

TEST(AbsentInterfaces, ASectionWhosePortIsAbsentIsSavedAgainAndTakesEffectWhenThePortArrives) {
  if (replayed_here()) return;
  const TempDir directory;
  const std::string device = directory / "device";
  std::string built;
  {
    const BoardPorts ports(kPorts);
    RecordingTerminal terminal(device);
    for (const char* line : {"interface ethernet0/1", "mtu 1200", "description uplink", "shutdown",
                             "quit", "interface serial0/2", "mtu 1000", "quit",
                             "interface loopback5", "description lb", "quit"}) {
      terminal.type(line);
    }
    terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
    built = terminal.current_configuration();
  }
  for (const std::string_view expected : {kEthernet, kSerial}) {
    ASSERT_NE(built.find(expected), std::string::npos) << expected << "\n" << built;
  }

  // Replayed without the board and saved again, the device still holds both sections.
  built_in_fresh_process(device, directory / "built");
  const std::string bytes = read_file(device);
  uint32_t length = 0;
  ASSERT_GE(bytes.size(), sizeof length);
  std::memcpy(&length, bytes.data(), sizeof length);
  const std::string saved = bytes.substr(sizeof length, length);
  for (const std::string_view kept : {"\r\ninterface Ethernet0/1", "mtu 1200", "description uplink",
                                      "shutdown", "\r\ninterface Serial0/2", "mtu 1000"}) {
    EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
  }

  // With the board at the start, or arriving after the replay, the settings are those typed.
  EXPECT_EQ(
      built_in_fresh_process(device, directory / "built", std::string(kPortsVariable) + "=start"),
      built);
  EXPECT_EQ(
      built_in_fresh_process(device, directory / "built", std::string(kPortsVariable) + "=late"),
      built);
}

}  // namespace
}  // namespace yrn::test
