// The saved sections of port interfaces whose board is absent while the saved configuration is
// replayed: the next save keeps them, and their settings take effect once the ports arrive, at
// the start or after the replay. Each phase runs in a fresh process of its own.
//
// A board that arrives after the replay, with nothing typed or shown before the next save: that
// save gives back the saved bytes, whenever it comes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "arrival_scenes.h"
#include "console/config_file/commands.h"
#include "console/config_file/sections.h"
#include "console/terminal/lines.h"
#include "net/iface/creators.h"
#include "net/iface/lists.h"
#include "os/global_section.h"
#include "support/library/board_ports.h"
#include "support/library/os_fixture.h"
#include "support/library/recording_line.h"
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

// With the board's ports there from the start, types the lines and saves to the device; gives the
// current configuration then.
std::string typed_and_saved(std::span<const std::string_view> ports, const std::string& device,
                            std::initializer_list<const char*> lines) {
  const BoardPorts board(ports);
  RecordingTerminal terminal(device);
  for (const char* line : lines) terminal.type(line);
  terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
  return terminal.current_configuration();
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
  const std::string built = typed_and_saved(
      kPorts, device,
      {"interface ethernet0/1", "mtu 1200", "description uplink", "shutdown", "quit",
       "interface serial0/2", "mtu 1000", "quit", "interface loopback5", "description lb", "quit"});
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

// --- A board that arrives after the replay ---

constexpr const char* kDelayVariable = "YRN_TEST_SAVE_DELAY_MS";  // unset: the board never comes
constexpr const char* kSettledVariable = "YRN_TEST_SETTLED_TEXT";

constexpr std::string_view kBoard[] = {"Ethernet0/1", "Serial0/2", "Ethernet0/3"};
constexpr std::string_view kBoardSections[] = {"Ethernet0/1", "Ethernet0/1.2", "Serial0/2",
                                               "Ethernet0/3"};

bool is_live(std::string_view name) {
  const GlobalSection hold;
  const CfmSection* section = CFM_FindSection(name);
  return section != nullptr && section->state == kSectionLive;
}

// The text of a device's bytes.
std::string saved_text(const std::string& bytes) {
  uint32_t length = 0;
  if (bytes.size() < sizeof length) return {};
  std::memcpy(&length, bytes.data(), sizeof length);
  return bytes.substr(sizeof length, length);
}

// In the fresh process: the replay without the board; then, with a delay, the board arrives and
// the library's clock moves on by the delay; then the save, whose text is written down. Once the
// board's sections are live, their text comes from the interfaces: it is written down too.
bool saved_after_arrival_here() {
  const char* device = std::getenv(kReplayDeviceVariable);
  if (device == nullptr) return false;
  std::optional<BoardPorts> board;
  RecordingTerminal terminal(device);
  if (const char* delay = std::getenv(kDelayVariable)) {
    board.emplace(kBoard).arrive();
    advance_clock(std::chrono::milliseconds(std::atoi(delay)));
  }
  terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
  write_file(std::getenv(kReplayBuiltVariable), saved_text(terminal.device()));
  if (board) {
    EXPECT_TRUE(eventually([] { return std::ranges::all_of(kBoardSections, is_live); }));
  }
  write_file(std::getenv(kSettledVariable), terminal.current_configuration());
  return true;
}

// Replays a copy of the device in a fresh process, whose own saves leave the device as it is, and
// gives what the process wrote down.
std::string from_copy_in_fresh_process(const TempDir& directory, const std::string& device,
                                       const std::string& more) {
  const std::string replayed = directory / "replayed";
  std::filesystem::copy_file(device, replayed, std::filesystem::copy_options::overwrite_existing);
  return built_in_fresh_process(replayed, directory / "built", more);
}

// With the board there, its ports, a sub-interface and the log-host source on it are set and
// saved to the device.
void save_board_settings(const std::string& device) {
  typed_and_saved(kBoard, device,
                  {"interface ethernet0/1", "mtu 1200", "description uplink", "shutdown", "quit",
                   "interface ethernet0/1.2", "description branch", "mtu 900", "quit",
                   "interface serial0/2", "timer hold 77", "quit", "interface ethernet0/3",
                   "description spare", "quit", "info-center loghost source Ethernet0/1.2"});
}

TEST(AbsentInterfaces, ABoardThatArrivesAfterTheReplayKeepsTheSavedBytesWheneverTheNextSaveComes) {
  if (saved_after_arrival_here()) return;
  const TempDir directory;
  const std::string device = directory / "device";
  save_board_settings(device);
  const std::string saved = saved_text(read_file(device));
  for (const std::string_view typed :
       {"\r\ninterface Ethernet0/1\r\n mtu 1200\r\n description uplink\r\n shutdown",
        "\r\ninterface Ethernet0/1.2\r\n mtu 900\r\n description branch",
        "\r\ninterface Serial0/2\r\n timer hold 77",
        "\r\ninterface Ethernet0/3\r\n description spare",
        "\r\n info-center loghost source Ethernet0/1.2"}) {
    ASSERT_NE(saved.find(typed), std::string::npos) << typed << "\n" << saved;
  }

  // Each process replays the first save's bytes; no delay leaves the board away.
  const char* const kDelaysMs[] = {nullptr, "0", "1500", "3000", "6000", "10000"};
  const std::string settled = directory / "settled";
  for (const char* delay : kDelaysMs) {
    std::string more = std::string(kSettledVariable) + "='" + settled + "'";
    if (delay != nullptr) more += std::string(" ") + kDelayVariable + "=" + delay;
    const std::string label = std::string("delay ") + (delay ? delay : "none");
    EXPECT_EQ(from_copy_in_fresh_process(directory, device, more), saved) << label;
    EXPECT_EQ(read_file(settled), saved) << label << ", settled";
    if (HasFailure()) break;  // a board that never settles costs the whole patience each time
  }
}

// --- A log-host source whose interface arrives and goes ---

// "at-once", "saved-first", or "no-board" for a replay without the board
constexpr const char* kDeletedVariable = "YRN_TEST_SOURCE_DELETED";

// In the fresh process: the replay without the board; then the board arrives, perhaps a save
// follows, and the source's sub-interface is deleted; the save after that is written down. Without
// the board, the replay is saved at once.
bool source_deleted_here() {
  const char* device = std::getenv(kReplayDeviceVariable);
  const char* deleted = std::getenv(kDeletedVariable);
  if (device == nullptr || deleted == nullptr) return false;
  RecordingTerminal terminal(device);
  std::optional<BoardPorts> board;
  const auto save = [&terminal] {
    terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
  };
  if (std::string_view(deleted) != "no-board") {
    board.emplace(kBoard).arrive();
    if (std::string_view(deleted) == "saved-first") save();
    terminal.type("undo interface ethernet0/1.2");
  }
  save();
  write_file(std::getenv(kReplayBuiltVariable), saved_text(terminal.device()));
  return true;
}

// A source that waited for its interface is a source like any other once the interface is there:
// deleted with it, its line goes, whether a save came between or not, and no later start finds it.
TEST(AbsentInterfaces, ASourceWhoseInterfaceArrivedGoesWithTheInterface) {
  if (source_deleted_here()) return;
  const TempDir directory;
  const std::string device = directory / "device";
  save_board_settings(device);
  const auto saved_after = [&](const char* scene) {
    return from_copy_in_fresh_process(directory, device,
                                      std::string(kDeletedVariable) + "=" + scene);
  };
  const std::string at_once = saved_after("at-once");
  EXPECT_EQ(at_once.find("loghost source"), std::string::npos) << at_once;
  EXPECT_EQ(at_once.find("Ethernet0/1.2"), std::string::npos) << at_once;
  EXPECT_EQ(saved_after("saved-first"), at_once);
  write_file(device, FileDevice::saved(at_once));
  EXPECT_EQ(saved_after("no-board"), at_once);
}

// --- Settings typed into ports right after they arrive ---

constexpr const char* kTypedDelayVariable = "YRN_TEST_TYPED_DELAY_MS";
constexpr int kArrivals = 20;

std::string port_name(int number) { return "Ethernet0/" + std::to_string(number); }

// The names of a board of kArrivals Ethernet ports, and views of them for its port records.
struct ManyPorts {
  std::vector<std::string> names;
  std::vector<std::string_view> views;
  ManyPorts() {
    for (int number = 1; number <= kArrivals; ++number) names.push_back(port_name(number));
    views.assign(names.begin(), names.end());
  }
};

// Types the lines in the port's view and goes back to the system view.
void configure(RecordingTerminal& terminal, const std::string& port,
               std::initializer_list<const char*> lines) {
  terminal.type("interface " + port);
  for (const char* line : lines) terminal.type(line);
  terminal.type("quit");
}

// In the fresh process: the replay without the board; then each port arrives in turn, the
// library's clock moves on by the delay, and the operator sets the port; the save at the end is
// written down.
bool typed_after_arrivals_here() {
  const char* device = std::getenv(kReplayDeviceVariable);
  const char* delay = std::getenv(kTypedDelayVariable);
  if (device == nullptr || delay == nullptr) return false;
  const ManyPorts ports;
  RecordingTerminal terminal(device);
  BoardPorts board(ports.views);
  for (int number = 1; number <= kArrivals; ++number) {
    EXPECT_NE(board.arrive(number - 1), nullptr) << port_name(number);
    advance_clock(std::chrono::milliseconds(std::atoi(delay)));
    configure(terminal, port_name(number),
              {"mtu 1300", "undo shutdown", "description typed-after-arrival"});
  }
  terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
  write_file(std::getenv(kReplayBuiltVariable), saved_text(terminal.device()));
  return true;
}

// Saves the twenty ports of a board with an MTU of 1200, a description, and shut down.
void save_ports_shut_down(const std::string& device) {
  const ManyPorts ports;
  const BoardPorts board(ports.views);
  RecordingTerminal terminal(device);
  for (const std::string& name : ports.names) {
    configure(terminal, name, {"mtu 1200", "description uplink", "shutdown"});
  }
  terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
}

// What the operator types into a port after it has arrived applies on top of its saved settings,
// however soon it comes: each delay's process sees twenty ports arrive.
TEST(AbsentInterfaces, SettingsTypedIntoAPortAfterItArrivesAreSaved) {
  if (typed_after_arrivals_here()) return;
  const TempDir directory;
  const std::string device = directory / "device";
  save_ports_shut_down(device);
  for (const char* delay : {"0", "500", "1000", "3000"}) {
    const std::string saved = from_copy_in_fresh_process(
        directory, device, std::string(kTypedDelayVariable) + "=" + delay);
    for (int number = 1; number <= kArrivals; ++number) {
      const std::string typed = "\r\ninterface " + port_name(number) +
                                "\r\n mtu 1300\r\n description typed-after-arrival\r\n#";
      EXPECT_NE(saved.find(typed), std::string::npos)
          << "delay " << delay << " ms, " << port_name(number) << "\n"
          << saved;
    }
    if (HasFailure()) break;
  }
}

// --- Settings typed from another session while ports arrive ---

constexpr const char* kTypedSeedVariable = "YRN_TEST_TYPED_SEED";  // a process's range of rounds
constexpr const char* kResavedVariable = "YRN_TEST_RESAVED";       // the start from the save
constexpr int kProcesses = 10;  // of kArrivals ports each: 200 arrivals in all

// A line that ran as typed answers its echo and the prompt of the view, nothing more.
bool ran(const std::string& line, const std::string& answer, const std::string& prompt) {
  return answer.starts_with(line) && answer.ends_with(prompt) &&
         answer.find_first_not_of("\r\n ", line.size()) == answer.size() - prompt.size();
}

// What a port's section holds when the session's lines ran or were refused.
std::string expected_section(int number, bool mtu, bool description, bool undo_shutdown) {
  std::string text = "\r\ninterface " + port_name(number);
  text += mtu ? "\r\n mtu 975" : "\r\n mtu 1200";
  text +=
      description ? "\r\n description one-" + std::to_string(number) : "\r\n description uplink";
  if (!undo_shutdown) text += "\r\n shutdown";
  return text + "\r\n#";
}

// In the fresh process: the replay without the board; then the ports arrive one by one, each from
// a thread of its own and half of them while another request holds the configuration-file task
// 300 ms, and at a random moment meanwhile, with the library's clock moved on by 0-3 s, an
// operator on a terminal line types into the port. The expected section of each port is written
// down after the save's text.
bool typed_while_arriving_here() {
  const char* device = std::getenv(kReplayDeviceVariable);
  const char* seed = std::getenv(kTypedSeedVariable);
  if (device == nullptr || seed == nullptr) return false;
  const ManyPorts ports;
  RecordingTerminal terminal(device);
  BoardPorts board(ports.views);
  set_line_setting(*LINE_GetLine(2), &Line::ulPrivilege, 3U);
  RecordingLine session(2);
  session.type("\r");
  EXPECT_TRUE(session.wait_for("<Brennix>")) << session.screen();
  answer_to(session, "system-view");
  std::mt19937 random(static_cast<uint32_t>(std::atoi(seed)));
  std::string expected;
  for (int number = 1; number <= kArrivals; ++number) {
    const bool held = random() % 2 == 0;
    HeldTurn turn;
    if (held) {
      turn.post(true);
      EXPECT_TRUE(turn.reached());
    }
    const auto start = std::chrono::steady_clock::now();
    std::thread arrival([&] { EXPECT_NE(board.arrive(number - 1), nullptr) << number; });
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (held ? 400'000 : 30'000)));
    advance_clock(std::chrono::milliseconds(random() % 3001));
    const std::string port = port_name(number);
    const std::string view = "[Brennix-" + port + "]";
    const std::string enter = "interface " + port;
    const bool entered = ran(enter, answer_to(session, enter), view);
    const auto typed = [&](const std::string& line) {
      const std::string answer = answer_to(session, line);
      EXPECT_TRUE(ran(line, answer, view) || answer.find(kBusyText) != std::string::npos)
          << line << answer;
      return ran(line, answer, view);
    };
    const bool mtu = entered && typed("mtu 975");
    const bool description = entered && typed("description one-" + std::to_string(number));
    const bool undo_shutdown = entered && typed("undo shutdown");
    if (entered) answer_to(session, "quit");
    if (held) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(300));
      turn.release();
    }
    arrival.join();
    if (held) {
      EXPECT_TRUE(turn.finished());
    }
    EXPECT_EQ(mtu_of(port), mtu ? 975U : 1200U) << port;
    expected += expected_section(number, mtu, description, undo_shutdown);
  }
  terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
  write_file(std::getenv(kReplayBuiltVariable), saved_text(terminal.device()) + '\0' + expected);
  return true;
}

// In the fresh process: a start from the save with the board there; what the next save writes.
bool resaved_here() {
  const char* device = std::getenv(kReplayDeviceVariable);
  if (device == nullptr || std::getenv(kResavedVariable) == nullptr) return false;
  const ManyPorts ports;
  const BoardPorts board(ports.views);
  RecordingTerminal terminal(device);
  terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
  write_file(std::getenv(kReplayBuiltVariable), saved_text(terminal.device()));
  return true;
}

// Whatever an operator types into an arriving port from another session, once the port's view
// takes it, is in effect and in the save, or was refused with the busy text; the save starts
// again as the same bytes.
// Each instance runs half the processes, each process its own seed.
class TypedWhilePortsArrive : public testing::TestWithParam<int> {};

TEST_P(TypedWhilePortsArrive, SettingsTypedFromAnotherSessionWinOrAreRefused) {
  if (typed_while_arriving_here() || resaved_here()) return;
  const TempDir directory;
  const std::string device = directory / "device";
  save_ports_shut_down(device);
  for (int process = GetParam(); process < GetParam() + kProcesses / 2; ++process) {
    const std::string written = from_copy_in_fresh_process(
        directory, device, std::string(kTypedSeedVariable) + "=" + std::to_string(process));
    const size_t end = written.find('\0');
    ASSERT_NE(end, std::string::npos) << written;
    const std::string saved = written.substr(0, end);
    const std::string expected = written.substr(end + 1);
    for (size_t at = 0; at < expected.size();) {
      const size_t next = expected.find("\r\n#", at) + 3;
      const std::string section = expected.substr(at, next - at);
      EXPECT_NE(saved.find(section), std::string::npos) << "seed " << process << "\n"
                                                        << section << "\n"
                                                        << saved;
      at = next;
    }
    const std::string resaved = directory / "resaved";
    write_file(resaved, FileDevice::saved(saved));
    EXPECT_EQ(
        built_in_fresh_process(resaved, directory / "built", std::string(kResavedVariable) + "=1"),
        saved)
        << "seed " << process;
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(AbsentInterfaces, TypedWhilePortsArrive,
                         testing::Values(0, kProcesses / 2));

}  // namespace
}  // namespace yrn::test
