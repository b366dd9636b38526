// The information center's commands typed on the configuration file's terminal of the running
// console, what they change, and the configuration lines that replay to the same settings in a
// fresh process.

#include "console/info_center/info_center.h"

#include <gtest/gtest.h>
#include <yrn/environment.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/cli/help.h"
#include "console/cli/views.h"
#include "console/cli/words.h"
#include "console/config_file/build_run.h"
#include "console/config_file/task.h"
#include "console/plane/registry.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/lines.h"
#include "log/channels.h"
#include "log/debug_switches.h"
#include "log/info_buffers.h"
#include "log/info_line.h"
#include "log/info_outputs.h"
#include "log/info_task.h"
#include "log/log_hosts.h"
#include "log/terminal_records.h"
#include "net/iface/interface.h"
#include "net/iface/lists.h"
#include "os/global_section.h"
#include "startup/console.h"
#include "support/library/debug_sink.h"
#include "support/library/os_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr const char* kReplayFile = "YRN_IC_REPLAY_FILE";

void start_console_on_999() {
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  ASSERT_EQ(start_console(), 0U);
  ASSERT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
}

void type(std::string_view line) {
  run_in_task([&] { cfm_run_line(*EXEC_GetCliState(kCfgFileTerminal), line); });
}

std::string build_run() {
  std::string text;
  EXPECT_EQ(IC_BuildRun(0, text), 0U);
  return text;
}

// The settings that the replay test makes, and the lines that they write.
const std::vector<std::string> kSettings = {
    "info-center channel 6 name spare",
    "info-center source default channel 0 log level errors debug state off",
    "info-center source SOCKET channel 2 trap state off",
    "info-center source CFM channel 5",
    "undo info-center source default channel 9",
    "info-center loghost 10.1.1.1 facility local3",
    "info-center loghost 10.1.1.2 channel 5 language chinese",
    "info-center loghost type linux",
    "info-center logbuffer size 512 channel 7",
    "undo info-center logbuffer",
    "info-center trapbuffer size 10",
    "undo info-center trapbuffer",
    "info-center timestamp log boot",
    "info-center timestamp debugging none",
    "info-center console channel 3",
    "info-center monitor channel logbuffer",
    "undo info-center enable",
};

constexpr std::string_view kLines =
    "\r\n info-center channel 6 name spare "
    "\r\n info-center source default channel 0 log level error debug state off"
    "\r\n info-center source SOCKET channel 2 trap state off"
    "\r\n info-center source CFM channel 5"
    "\r\n undo info-center source default channel 9"
    "\r\n info-center loghost type linux"
    "\r\n info-center loghost 10.1.1.1 facility local3"
    "\r\n info-center loghost 10.1.1.2 channel 5 language chinese"
    "\r\n info-center logbuffer channel 7 size 512"
    "\r\n undo info-center logbuffer"
    "\r\n info-center trapbuffer size 10"
    "\r\n undo info-center trapbuffer"
    "\r\n undo info-center enable"
    "\r\n info-center console channel 3"
    "\r\n info-center monitor channel 4"
    "\r\n info-center timestamp debugging none"
    "\r\n info-center timestamp log boot";

TEST(InfoCenterStart, LeavesTheDefaultsAndOneRowOnThePlane) {
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  const char* names[] = {"console",   "monitor",  "loghost",  "trapbuffer", "logbuffer",
                         "snmpagent", "channel6", "channel7", "channel8",   "channel9"};
  for (uint32_t channel = 0; channel < kIcChannels; ++channel) {
    EXPECT_EQ(IC_ChannelNoToName(channel), names[channel]);
    EXPECT_EQ(channel_masks(channel), (std::vector<IcMask>{IC_ChannelDefaultMask(channel)}));
  }
  EXPECT_EQ(console_channel(), 0U);
  EXPECT_EQ(monitor_channel(), 1U);
  std::vector<IcBufEntry> entries;
  walk_log_buffer([&](const IcBufEntry& entry) {
    entries.push_back(entry);
    return true;
  });
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].level, 7);
  EXPECT_STREQ(entries[0].module_name.data(), "IC");
  EXPECT_EQ(entries[0].mnemonic, "SYS_RESTART");
  EXPECT_EQ(trap_buffer_state().current, 0U);
  EXPECT_TRUE(terminal_records().empty());
  EXPECT_TRUE(registered_outputs().empty());
  for (const IcLogHost& host : log_hosts()) EXPECT_FALSE(host.in_use);
  CfgModule row{};
  ASSERT_TRUE(find_module_row(kCfgModuleInfoCenter, row));
  EXPECT_EQ(row.handler, &IC_CfgMsgProc);
  EXPECT_FALSE(find_module_row(kCfgModuleConfigFile, row));
  EXPECT_EQ(build_run(), "");
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_FALSE(find_module_row(kCfgModuleInfoCenter, row));
}

struct Case {
  std::string line;
  std::function<bool()> holds;
};

uint32_t english() { return kIcEnglish; }
void discard(const char* /*line*/) {}

uint32_t output_channel(std::string_view name) {
  for (const IcOutput& output : registered_outputs()) {
    if (output.name == name) return output.channel;
  }
  return kIcChannels;
}

TEST(InfoCenterCommands, SetAndUndoFromTheCommandLine) {
  start_console_on_999();
  ASSERT_EQ(IC_RegOutput("abc", "ABC output", english, 1, discard), 0U);
  ASSERT_EQ(IC_RegOutput("ab", "AB output", english, 1, discard), 0U);
  const std::vector<Case> cases = {
      {"info-center ab channel 5",
       [] { return output_channel("ab") == 5 && output_channel("abc") == 1; }},
      {"info-center abc channel trapb", [] { return output_channel("abc") == 3; }},
      {"undo info-center abc channel", [] { return output_channel("abc") == 1; }},
      {"info-center channel 6 name console", [] { return IC_ChannelNoToName(6) == "channel6"; }},
      {"info-center channel 6 name 6x", [] { return IC_ChannelNoToName(6) == "channel6"; }},
      {"info-center channel 6 name spare", [] { return IC_ChannelNoToName(6) == "spare"; }},
      {"undo info-center channel 6", [] { return IC_ChannelNoToName(6) == "channel6"; }},
      {"info-center channel 0 name x", [] { return IC_ChannelNoToName(0) == "x"; }},
      {"info-center channel 6 name console", [] { return IC_ChannelNoToName(6) == "console"; }},
      // The default name is another's now: the undo is refused.
      {"undo info-center channel 0", [] { return IC_ChannelNoToName(0) == "x"; }},
      {"undo info-center channel 6", [] { return IC_ChannelNoToName(6) == "channel6"; }},
      {"undo info-center channel 0", [] { return IC_ChannelNoToName(0) == "console"; }},
      {"info-center source SOCK channel loghost log level warnings trap state off",
       [] {
         const std::vector<IcMask> masks = channel_masks(2);
         return masks.size() == 2 && masks[0].kinds[0].level == 5 &&
                masks[0].kinds[1].state == kIcStateOff && masks[0].kinds[2].level == 8;
       }},
      {"undo info-center source SOCKET channel 2", [] { return channel_masks(2).size() == 1; }},
      {"info-center source default channel 4 debug state on level debugging",
       [] { return channel_masks(4)[0].kinds[2].state == kIcStateOn; }},
      {"undo info-center source default channel 4", [] { return channel_masks(4).empty(); }},
      {"info-center source default channel 4",
       [] { return channel_masks(4) == std::vector<IcMask>{IC_ChannelDefaultMask(4)}; }},
      {"info-center loghost 127.0.0.1", [] { return !log_hosts()[3].in_use; }},
      {"info-center loghost 224.0.0.1", [] { return !log_hosts()[3].in_use; }},
      {"info-center loghost 10.1.1.1 channel 5",
       [] { return log_hosts()[3].in_use && log_hosts()[3].channel == 5; }},
      {"info-center loghost 10.1.1.1 language chinese",
       [] { return log_hosts()[3].channel == 2 && log_hosts()[3].language == kIcChinese; }},
      {"info-center loghost 10.1.1.1 facility local3",
       [] { return log_hosts()[3].facility == 152 && log_hosts()[3].language == kIcEnglish; }},
      {"info-center loghost type unix", [] { return log_host_type() == LogHostType::kUnix; }},
      {"undo info-center loghost type", [] { return log_host_type() == LogHostType::kWindows; }},
      {"undo info-center loghost 10.1.1.1", [] { return !log_hosts()[3].in_use; }},
      {"info-center logbuffer size 3", [] { return log_buffer_state().actual_size == 3; }},
      {"info-center logbuffer channel logb", [] { return log_buffer_state().channel == 4; }},
      {"info-center logbuffer channel 5", [] { return log_buffer_state().channel == 5; }},
      {"undo info-center logbuffer", [] { return !log_buffer_state().enabled; }},
      {"info-center logbuffer channel 6",
       [] { return !log_buffer_state().enabled && log_buffer_state().channel == 6; }},
      {"info-center logbuffer", [] { return log_buffer_state().enabled; }},
      {"undo info-center logbuffer channel",
       [] { return log_buffer_state().channel == 4 && log_buffer_state().enabled; }},
      {"undo info-center logbuffer size", [] { return log_buffer_state().actual_size == 1024; }},
      {"info-center trapbuffer size 2 channel 8",
       [] { return trap_buffer_state().actual_size == 2 && trap_buffer_state().channel == 8; }},
      {"undo info-center trapbuffer channel", [] { return trap_buffer_state().channel == 3; }},
      {"undo info-center trapbuffer size", [] { return trap_buffer_state().actual_size == 1024; }},
      {"info-center timestamp log boot",
       [] { return timestamp_form(InfoKind::kLog) == TimestampForm::kBoot; }},
      {"undo info-center timestamp log",
       [] { return timestamp_form(InfoKind::kLog) == TimestampForm::kDate; }},
      {"info-center timestamp trap none",
       [] { return timestamp_form(InfoKind::kTrap) == TimestampForm::kNone; }},
      {"undo info-center timestamp trap",
       [] { return timestamp_form(InfoKind::kTrap) == TimestampForm::kDate; }},
      {"info-center console channel 5", [] { return console_channel() == 5; }},
      {"undo info-center console channel", [] { return console_channel() == 0; }},
      {"info-center monitor channel snmp", [] { return monitor_channel() == 5; }},
      {"undo info-center monitor channel", [] { return monitor_channel() == 1; }},
      {"undo info-center enable", [] { return !info_center_enabled(); }},
      {"info-center enable", [] { return info_center_enabled(); }},
      // No one answers the question on this terminal, which counts as an n.
      {"return", [] { return true; }},
      {"debugging all timeout 2", [] { return !debugging_all_pending(); }},
      {"reset logbuffer",
       [] { return log_buffer_state().current == 0 && log_buffer_state().dropped == 0; }},
      {"system-view", [] { return true; }},
  };
  for (const Case& c : cases) {
    type(c.line);
    EXPECT_TRUE(c.holds()) << c.line << " in " << EXEC_GetCmdMode(kCfgFileTerminal)->name;
  }
  EXPECT_EQ(build_run(), "\r\n info-center ab channel 5");
  type("undo info-center ab channel");
  EXPECT_EQ(build_run(), "");
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

TEST(InfoCenterCommands, DisplaysReachTheDebugSink) {
  start_console_on_999();
  const DebugSinkRecorder sink;
  type("display channel 4");
  type("display channel trapb");
  type("display logbuffer");
  type("display info-center statistics");
  std::string shown;
  for (const std::string& text : sink.taken()) shown += text;
  EXPECT_NE(shown.find("\r\nchannel number:4, channel name:logbuffer\r\n"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\r\nffff0000 default  Y      warning       N      debugging     N      "
                       "debugging    "),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\r\nchannel number:3, channel name:trapbuffer\r\n"), std::string::npos);
  EXPECT_NE(shown.find("\r\nLogging buffer configuration and contents:enabled\r\nAllowed max "
                       "buffer size : 1024\r\nActual buffer size : 1024\r\nChannel number : 4 , "
                       "Channel name : logbuffer\r\nDropped messages : 0\r\nOverwritten messages "
                       ": 0\r\nCurrent messages : 1\r\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\r\nInformation statistics data:\r\nModuleID   ModuleName   LogNumber  "
                       "TrapNumber  DebugNumber "),
            std::string::npos)
      << shown;
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

// The keywords that "?" right behind the partial word offers after the words, in the view type.
std::vector<std::string> offered(std::string_view view, std::string_view words_before,
                                 std::string_view partial) {
  std::vector<std::string> keywords;
  run_in_task([&] {
    CliVector* words = CLI_SplitLine(words_before);
    if (words == nullptr) words = CLI_VectorInit(1);
    CliVector* help = nullptr;
    uint32_t error_index = kCliNone;
    CLI_HelpPartialWord(*words, CLI_FindCmdTemplet(view)->index, partial, &help,
                        *EXEC_GetCliState(kCfgFileTerminal), error_index);
    CLI_FreeWordVec(words);
    if (help == nullptr) return;
    CLI_VectorForEach<CmdHelpItem>(
        *help, [&](const CmdHelpItem* item) { keywords.emplace_back(item->keyword); });
    CLI_FreeHelpList(help);
  });
  return keywords;
}

void no_switch() {}
void no_display(std::string&, uint32_t, uint32_t, uintptr_t&, uint32_t) {}
void sock_display(std::string& text, uint32_t, uint32_t, uintptr_t&, uint32_t) {
  text += "\r\nSOCK debugging switch is on";
}

TEST(InfoCenterCommands, WordsAreHelpedByWhatTheyMayName) {
  start_console_on_999();
  using Words = std::vector<std::string>;
  EXPECT_EQ(offered("system", "info-center logbuffer channel", "log"),
            (Words{"loghost", "logbuffer"}));
  EXPECT_EQ(offered("system", "info-center source", "cf"), (Words{"CFM"}));
  ASSERT_EQ(IC_RegDebugSwitch(0x3920000, "SOCKET", nullptr, no_switch, no_switch, no_display), 0U);
  ASSERT_EQ(IC_RegDebugSwitch(0x3990000, "SOCK", nullptr, no_switch, no_switch, sock_display), 0U);
  EXPECT_EQ(offered("cli_8f", "display debugging", "sock"), (Words{"socket", "sock"}));
  EXPECT_EQ(offered("cli_8f", "display debugging", "so"), (Words{"socket", "sock"}));
  EXPECT_EQ(offered("cli_8f", "display debugging", "x"), Words{});

  // The exact name is SOCK's; a prefix of both names is refused.
  const DebugSinkRecorder sink;
  type("display debugging sock");
  EXPECT_EQ(sink.taken(), Words{"\r\nSOCK debugging switch is on"});
  type("display debugging so");
  const Words refused = sink.taken();
  ASSERT_EQ(refused.size(), 2U);
  EXPECT_EQ(refused[1], "\r\n % Wrong parameter found at '^' position.");
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

// "display info-center" as its texts: 999 stops at the first paged write.
std::string info_center_shown() {
  std::string shown;
  for (const std::string& text : info_center_display(kIcEnglish)) shown += text;
  return shown;
}

// The source interface stands in "display info-center" while it is set, and in the saved text
// while its interface is there and not Temporary.
TEST(InfoCenterCommands, TheLogHostSourceIsShownAndSavedWhileItsInterfaceIsConfirmed) {
  start_console_on_999();
  type("interface loopback5");
  type("quit");
  type("info-center loghost 10.1.1.1");
  EXPECT_EQ(info_center_shown().find("source address"), std::string::npos);
  type("info-center loghost source LoopBack5");
  constexpr std::string_view kShownSource =
      "Log host:\r\n\tthe interface name of the source address:LoopBack5\r\n\t10.1.1.1, "
      "channel number 2";
  EXPECT_NE(info_center_shown().find(kShownSource), std::string::npos) << info_center_shown();
  EXPECT_NE(build_run().find("\r\n info-center loghost source LoopBack5"), std::string::npos);
  const auto set_temporary = [](bool temporary) {
    const GlobalSection section;
    IFNET_S* ifnet = IF_GetIfByName("LoopBack5");
    ASSERT_NE(ifnet, nullptr);
    ifnet->ulProperty =
        temporary ? ifnet->ulProperty | kIfTemporary : ifnet->ulProperty & ~kIfTemporary;
  };
  set_temporary(true);
  EXPECT_EQ(build_run().find("source"), std::string::npos) << build_run();
  EXPECT_NE(info_center_shown().find(kShownSource), std::string::npos);
  set_temporary(false);
  EXPECT_NE(build_run().find("\r\n info-center loghost source LoopBack5"), std::string::npos);
  type("undo info-center loghost source");
  EXPECT_EQ(info_center_shown().find("source address"), std::string::npos);
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

void show_interface(std::string& text, uint32_t, uint32_t if_index, uintptr_t&, uint32_t if_flag) {
  if (if_flag != 0 && if_index != 0) text += "\r\n  interface switch is on";
}

// "interface" of "display debugging" follows no module word, or one that debugs interfaces.
TEST(InfoCenterCommands, TheInterfaceWordFollowsOnlyAModuleWithInterfaceDebugging) {
  start_console_on_999();
  type("interface loopback5");
  type("quit");
  IF_SELECT_TYPE_S selection;
  selection.ulMode = 0x40;
  ASSERT_EQ(IC_RegDebugSwitch(0x3990000, "IFDBG", &selection, no_switch, no_switch, show_interface),
            0U);
  ASSERT_EQ(IC_RegDebugSwitch(0x3980000, "PLAIN", nullptr, no_switch, no_switch, sock_display), 0U);
  using Words = std::vector<std::string>;
  // Without a module word the keyword is offered for what begins it, and for nothing else.
  EXPECT_EQ(offered("cli_8f", "display debugging", "int"), Words{"interface"});
  EXPECT_EQ(offered("cli_8f", "display debugging", "ifd"), Words{"ifdbg"});

  const DebugSinkRecorder sink;
  type("display debugging ifdbg interface LoopBack5");
  EXPECT_EQ(sink.taken(), Words{"\r\n  interface switch is on"});
  type("display debugging plain interface LoopBack5");
  const Words refused = sink.taken();
  ASSERT_FALSE(refused.empty());
  EXPECT_NE(refused.back().find("found at '^' position"), std::string::npos) << refused.back();
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

// In the fresh process that the test below starts, it only types the lines of the file and
// writes down what they built; it answers true there.
bool replayed_here() {
  const char* file = std::getenv(kReplayFile);
  if (file == nullptr) return false;
  std::stringstream lines{read_file(file)};
  start_console_on_999();
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) type(line);
  }
  write_file(std::string(file) + ".out", build_run());
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  return true;
}

TEST(InfoCenterReplay, ConfigurationLinesReplayToTheSameText) {
  if (replayed_here()) return;
  start_console_on_999();
  for (const std::string& line : kSettings) type(line);
  const std::string text = build_run();
  EXPECT_EQ(text, kLines);
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);

  std::string replayed;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start + 2);
    replayed += text.substr(start + 2, end - start - 2) + "\n";
    start = end == std::string::npos ? text.size() : end;
  }
  const TempDir directory;
  const std::string file = directory / "lines";
  write_file(file, replayed);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const CommandResult child =
      run_command(std::string(kReplayFile) + "=" + file + " " + self +
                  " --gtest_filter=InfoCenterReplay.ConfigurationLinesReplayToTheSameText");
  ASSERT_EQ(child.status, 0) << child.output;
  EXPECT_EQ(read_file(file + ".out"), text);
}

}  // namespace
}  // namespace yrn::test
