// A configuration typed on terminal 999 and saved, then replayed from the same device by a fresh
// process: the current configuration comes back byte for byte, every password as its cipher, a
// saved line too long for the command line is reported instead of run, and a damaged device says
// what it refused or cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "base/password_cipher.h"
#include "console/cli/device_settings.h"
#include "console/config_file/commands.h"
#include "console/terminal/lines.h"
#include "support/library/recording_terminal.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

// What the fresh process is told by its parent.
constexpr const char* kDeviceVariable = "YRN_TEST_SAVED_DEVICE";
// This and the next two variables name files for the results, because the fresh process shares no
// memory with its parent.
constexpr const char* kBuiltVariable = "YRN_TEST_BUILT_TEXT";
constexpr const char* kDisplayVariable = "YRN_TEST_DISPLAY_TEXT";
constexpr const char* kCommandLogVariable = "YRN_TEST_COMMAND_LOG";

// Adds no separator, so a message that was displayed in several pieces can still be found as one
// string.
std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += text;
  return all;
}

// The tests search saved text for the result, so they rely on the same password giving the same
// cipher each time. The returned string is a copy and outlives the local array.
std::string cipher_of(const char* password) {
  PasswordCipherText cipher{};
  EXPECT_TRUE(VOS_PasswordEncrypt(password, cipher));
  return cipher.data();
}

// Starts the running test again in a fresh process on the device, and gives what its replay built
// and displayed.
struct Replayed {
  // The current configuration as the fresh process builds it after its replay, to be compared with
  // the text from before the save.
  std::string built;
  std::string display;
  // The command log of the fresh process, its entries joined into one string.
  std::string command_log;
};
// The parent's half of the exchange: it names three files in the test's directory, runs the child
// to its end and only then reads them. The directory must outlive the call, and the terminal that
// wrote the device should be gone before it.
Replayed replay_in_fresh_process(const TempDir& directory, const std::string& device) {
  // The link is resolved here because in the command started below, /proc/self would stand for
  // another process.
  const std::string program = std::filesystem::canonical("/proc/self/exe").string();
  const std::string built = directory / "built";
  const std::string display = directory / "display";
  const std::string command_log = directory / "command_log";
  // Variables written in front of a command are set for that command alone. The parent's own
  // environment stays without them, so replayed_here() goes on answering false in the parent. The
  // filter limits the child to the running test.
  must_run(std::string(kDeviceVariable) + "='" + device + "' " + kBuiltVariable + "='" + built +
           "' " + kDisplayVariable + "='" + display + "' " + kCommandLogVariable + "='" +
           command_log + "' '" + program + "' --gtest_filter=" + current_test_name());
  return {read_file(built), read_file(display), read_file(command_log)};
}

// In the fresh process that a test starts, the same test only replays the device and writes
// down what that built and displayed; it answers true there.
bool replayed_here() {
  // The presence of this variable is what tells the child from the parent. The other three are
  // read without a check, since replay_in_fresh_process() sets the four together.
  const char* device = std::getenv(kDeviceVariable);
  if (device == nullptr) return false;
  // Creating the terminal on the device runs the replay, so the results can be written at once.
  RecordingTerminal terminal(device);
  write_file(std::getenv(kBuiltVariable), terminal.current_configuration());
  write_file(std::getenv(kDisplayVariable), joined(terminal.display()));
  write_file(std::getenv(kCommandLogVariable), joined(RecordingTerminal::command_log()));
  return true;
}

// Typed in the system view, where the replay leaves terminal 999.
const char* const kTyped[] = {
    "sysname edge-router-7",
    "header shell information %Welcome to edge 7\x1b\x19"
    "Authorised users only\x1b\x19"
    "Call the NOC on 4711%",
    "super password level 1 simple Alpha1!",
    "command-privilege level 3 view system sysname",
    "command-privilege level 1 view shell display version",
};

TEST(SaveAndReplay, AFreshProcessReplaysTheSavedConfigurationToTheSameText) {
  // Each test in this group starts with this line. In the child it does the replay and ends the
  // test; without it the child would run the whole body and start a further process in turn.
  if (replayed_here()) return;
  const TempDir directory;
  const std::string device = directory / "device";
  const std::string level_2 = cipher_of("Bravo22");
  const std::string level_3 = cipher_of("Charlie333");
  std::string built;
  {
    // The terminal lives only in this block, so it is closed before the fresh process opens the
    // same device.
    RecordingTerminal terminal(device);
    for (const char* line : kTyped) terminal.type(line);
    terminal.type("super password level 2 cipher " + level_2);
    // The same command in abbreviated form, which must be stored just like the full one.
    terminal.type("super pass lev 3 c " + level_3);
    EXPECT_EQ(terminal.view(), "system");
    terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
    built = terminal.current_configuration();
    // The bytes on the device are checked too, so a wrong save shows up here and not only as a
    // difference after the replay.
    EXPECT_EQ(terminal.device(), FileDevice::saved(built));
  }
  // The last text joins two commands and so fixes their order as well as their presence.
  for (const char* expected : {"\r\n sysname edge-router-7",
                               "\r\n header shell information %Welcome to edge 7\x1b\x19"
                               "Authorised users only\x1b\x19"
                               "Call the NOC on 4711%",
                               "\r\n command-privilege level 3 view system sysname"
                               "\r\n command-privilege level 1 view shell display version"}) {
    EXPECT_NE(built.find(expected), std::string::npos) << expected << "\n" << built;
  }
  // Every password is stored as a cipher, the one given in clear too.
  size_t passwords = 0;
  for (size_t at = built.find("password"); at != std::string::npos;
       at = built.find("password", at + 1)) {
    // The piece runs from the word \"password\" to the end of its line, so the cipher keyword has
    // to stand on that same line.
    const std::string line = built.substr(at, built.find("\r\n", at) - at);
    EXPECT_NE(line.find(" cipher "), std::string::npos) << line;
    ++passwords;
  }
  // One for each of the levels 1, 2 and 3; without the count, a configuration that had lost its
  // passwords would pass the loop.
  EXPECT_EQ(passwords, 3U);
  // The keyword \"simple\" is searched for as well, since it would introduce a password stored in
  // clear.
  for (const char* clear : {"Alpha1!", "Bravo22", "Charlie333", "simple"}) {
    EXPECT_EQ(built.find(clear), std::string::npos) << clear;
  }
  EXPECT_NE(built.find("level 2 cipher " + level_2), std::string::npos);

  const Replayed replayed = replay_in_fresh_process(directory, device);
  // Equality of the whole text covers settings that the searches above don't name.
  EXPECT_EQ(replayed.built, built);
  EXPECT_EQ(replayed.display.find("fails to recover"), std::string::npos) << replayed.display;
  // The replay logs each line that it ran, the passwords masked.
  EXPECT_NE(replayed.command_log.find("sysname edge-router-7"), std::string::npos);
  // The command itself is logged with its cipher replaced by stars, which shows that the line was
  // run and not just left out of the log.
  EXPECT_NE(replayed.command_log.find("level 2 cipher ******"), std::string::npos);
  for (const std::string& cipher : {level_2, level_3}) {
    EXPECT_EQ(replayed.command_log.find(cipher), std::string::npos) << replayed.command_log;
    EXPECT_EQ(replayed.display.find(cipher), std::string::npos) << replayed.display;
  }
}

// Every setting of the user-interface view typed over the VTY lines: the section holds each one,
// the password as its cipher only, and a fresh process makes the same section of it.
TEST(SaveAndReplay, UserInterfaceSettingsComeBackTheSameFromAFreshProcess) {
  // In the fresh process the test ends here, after the replay.
  if (replayed_here()) return;
  const TempDir directory;
  const std::string device = directory / "device";
  // The first line enters the view and the last one leaves it; the settings between them are valid
  // only inside that view.
  const char* const typed[] = {
      "user-interface vty 0 4",
      "authentication-mode password",
      "set authentication password simple Vty!Pass9",
      "user privilege level 2",
      "idle-timeout 3 30",
      "history-command max-size 40",
      "screen-length 60",
      "protocol inbound telnet",
      "speed 19200",
      "quit",
  };
  std::string built;
  {
    RecordingTerminal terminal(device);
    for (const char* line : typed) terminal.type(line);
    EXPECT_EQ(terminal.view(), "system");
    terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
    built = terminal.current_configuration();
  }
  // The section is searched for as one string up to its closing \"#\", so the order of its lines
  // counts and nothing may stand between them. The order differs from the typed one: the privilege
  // level comes first. The authentication mode was typed but has no line of its own here.
  const std::string expected =
      "\r\nuser-interface vty 0 4"
      "\r\n user privilege level 2"
      "\r\n set authentication password cipher " +
      cipher_of("Vty!Pass9") +
      "\r\n history-command max-size 40"
      "\r\n idle-timeout 3 30"
      "\r\n screen-length 60"
      "\r\n protocol inbound telnet"
      "\r\n#";
  EXPECT_NE(built.find(expected), std::string::npos) << built;
  // The clear password and its keyword must be gone from the whole configuration, not just from
  // this section.
  EXPECT_EQ(built.find("Vty!Pass9"), std::string::npos);
  EXPECT_EQ(built.find("simple"), std::string::npos);
  // A VTY line is no serial line: the speed is refused and not kept.
  EXPECT_EQ(built.find("speed"), std::string::npos);

  const Replayed replayed = replay_in_fresh_process(directory, device);
  // The comparison includes the cipher, so the password must come through the replay without being
  // encrypted a second time.
  EXPECT_EQ(replayed.built, built);
  EXPECT_EQ(replayed.display.find("fails to recover"), std::string::npos) << replayed.display;
}

// Lines that set what the configuration keeps, with values drawn at random: odd bytes in names
// and banners, passwords of every length, privileges of commands in several views.
std::vector<std::string> random_settings(uint32_t seed) {
  // The seed alone decides the sequence within one build, so a failing list of lines can be drawn
  // again.
  std::mt19937 random(seed);
  // Both limits are included, so an index into an array needs its size minus one as the upper
  // limit.
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  // Draws exactly the given number of bytes. Of 20 draws, one on average gives a byte from 128 to
  // 255, one gives 27 or 25, and the rest give printable characters including the blank. A byte
  // equal to avoid is thrown away and drawn again, which is why the loop goes by the size reached
  // and not by a count.
  const auto text = [&](int length, char avoid) {
    std::string drawn;
    while (static_cast<int>(drawn.size()) < length) {
      const int kind = pick(0, 19);
      char c = static_cast<char>(kind == 0   ? pick(128, 255)
                                 : kind == 1 ? (pick(0, 1) ? 27 : 25)
                                             : pick(32, 126));
      if (c != avoid) drawn += c;
    }
    return drawn;
  };
  // The draws below index this array with 0 to 4 and the next one with 0 to 7, so those limits
  // must change along with the arrays.
  const char* const views[] = {"system", "shell", "hidecmd", "sys", "user-interface"};
  const char* const commands[] = {"sysname", "display clock",   "super password", "header shell",
                                  "quit",    "display version", "system-view",    "undo sysname"};
  std::vector<std::string> lines;
  // Forty lines, each from one of five equally likely kinds. Later lines can overwrite or remove
  // what earlier ones set, so the saved text holds the outcome of the sequence.
  for (int i = 0; i < 40; ++i) {
    switch (pick(0, 4)) {
      case 0:
        // Zero is never drawn by text(), so passing it as the character to avoid excludes nothing.
        lines.push_back("sysname " + text(pick(1, 34), '\0'));
        break;
      case 1: {
        // The banner's closing mark is itself drawn at random and handed to text() as the
        // character to avoid. The mark thus stands only at the two ends, and the banner cannot be
        // closed early by its own text. Starting at 33 keeps the blank from being the mark.
        const char quit = static_cast<char>(pick(33, 126));
        lines.push_back(std::string("header ") + (pick(0, 1) ? "shell" : "login") +
                        " information " + quit + text(pick(0, 200), quit) + quit);
        break;
      }
      case 2: {
        std::string password;
        // Characters from 33 to 126 leave out the blank, so the password stays a single word on
        // the command line.
        for (int n = pick(1, 20); n > 0; --n) password += static_cast<char>(pick(33, 126));
        // The clear form is typed at its full length of up to 20 characters, while the cipher form
        // is made from the first 16 at most: a draw of 20 loses its last four before it is
        // encrypted.
        lines.push_back("super password level " + std::to_string(pick(1, 3)) +
                        (pick(0, 1) ? " simple " + password
                                    : " cipher " + cipher_of(password.substr(0, 16).c_str())));
        break;
      }
      case 3:
        lines.push_back("command-privilege level " + std::to_string(pick(0, 3)) + " view " +
                        views[pick(0, 4)] + " " + commands[pick(0, 7)]);
        break;
      default:
        // Removals belong to the mix so that the save also has to leave out settings that existed
        // earlier.
        lines.push_back(pick(0, 1) ? "undo super password level " + std::to_string(pick(1, 3))
                                   : std::string("undo header login"));
        break;
    }
  }
  return lines;
}

TEST(SaveAndReplay, RandomSettingsComeBackTheSameFromAFreshProcess) {
  if (replayed_here()) return;
  const TempDir directory;
  const std::string device = directory / "device";
  std::string built;
  {
    RecordingTerminal terminal(device);
    // The seed is fixed, so this test types the same lines on each run. No line's own result is
    // checked, because some may be refused.
    for (const std::string& line : random_settings(20261229)) terminal.type(line);
    terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
    built = terminal.current_configuration();
  }
  const Replayed replayed = replay_in_fresh_process(directory, device);
  // Only the two configurations are compared: whatever the typed lines led to must come back
  // unchanged.
  EXPECT_EQ(replayed.built, built);
}

// Settings of every module whose commands the starter installs, drawn at random: the command
// line's, the information center's with every part of its text (channel names, sources, log hosts
// and their source, buffers, switches, outputs), the hotkeys', the stack's, the interfaces' and
// the user interface's. Lines that a module refuses are part of the mix.
// One line or more of each module first, which the text then holds, among them a channel named as
// another's default and two channels that swap their names.
const char* const kEveryModule[] = {
    "info-center channel 6 name spare",
    "info-center channel 0 name channel6",
    "info-center channel 1 name x",
    "info-center channel 2 name monitor",
    "info-center channel 1 name loghost",
    "interface loopback1",
    "description uplink to core",
    "quit",
    "info-center loghost source LoopBack1",
    "info-center loghost 10.1.1.1 channel 6",
    "hotkey CTRL_T display users",
    "sysname edge",
    "tcp window 16",
    "ip host gateway 192.168.1.1",
    "user-interface vty 0 4",
    "screen-length 40",
    "quit",
};

// Returns lines that are meant to be typed one after the other from the system view. The small
// helpers draw parts of a line, the table further down draws whole commands from them, and the
// loop at the end picks from the table.
std::vector<std::string> every_module_settings(uint32_t seed) {
  std::mt19937 random(seed);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const auto number = [&](int low, int high) { return std::to_string(pick(low, high)); };
  // Needs at least one word: an empty list would ask pick() for a range from 0 to -1, which the
  // distribution does not allow.
  const auto one_of = [&](std::initializer_list<const char*> words) {
    return std::string(*(words.begin() + pick(0, static_cast<int>(words.size()) - 1)));
  };
  // One draw in four gives a name and the others a number from 0 to 9. The names may or may not
  // belong to a channel at that moment, which depends on the renaming lines drawn before.
  const auto channel = [&] {
    return pick(0, 3) == 0 ? one_of({"console", "logb", "spare", "channel6", "monitor"})
                           : number(0, 9);
  };
  const auto severity = [&] {
    return one_of({"emergencies", "alerts", "critical", "errors", "warnings", "notifications",
                   "informational", "debugging"});
  };
  // For log, trap and debug in turn, adds a state, a level, both or nothing, with equal chances. A
  // full part reads \" log state on level errors\", with the state in front of the level. The
  // result may be empty, and otherwise starts with its own blank, so it can be appended directly
  // to a command.
  const auto kinds = [&] {
    std::string parts;
    for (const char* kind : {"log", "trap", "debug"}) {
      switch (pick(0, 3)) {
        case 0:
          parts += std::string(" ") + kind + " state " + one_of({"on", "off"});
          break;
        case 1:
          parts += std::string(" ") + kind + " level " + severity();
          break;
        case 2:
          parts +=
              std::string(" ") + kind + " state " + one_of({"on", "off"}) + " level " + severity();
          break;
        default:
          break;
      }
    }
    return parts;
  };
  // Only nine addresses are possible, so the same host is likely to be set again or removed by a
  // later line.
  const auto host = [&] { return "10.1." + number(1, 3) + "." + number(1, 3); };
  const auto buffer = [&] { return one_of({"logbuffer", "trapbuffer"}); };
  // One to twelve lower-case letters, so the result is a single word.
  const auto word = [&] {
    std::string drawn;
    for (int n = pick(1, 12); n > 0; --n) drawn += static_cast<char>('a' + pick(0, 25));
    return drawn;
  };
  using Draw = std::function<std::vector<std::string>()>;
  // Each entry returns a list of lines and not one line, because some settings live in a view of
  // their own. Such an entry brings the line that enters the view and the quit that leaves it, so
  // the next draw starts in the system view again. The entries are picked with equal chances, and
  // the loop below takes their number from the table itself.
  const std::vector<Draw> draws = {
      [&] {
        // The names include mixed case and ones that look like other channels' names, so renames
        // can collide with each other.
        return std::vector<std::string>{"info-center channel " + number(0, 9) + " name " +
                                        one_of({"spare", "console", "channel6", "loghost",
                                                "Monitor", "alpha", "CHANNEL9", "x1"})};
      },
      [&] { return std::vector<std::string>{"undo info-center channel " + number(0, 9)}; },
      [&] {
        return std::vector<std::string>{"info-center source " +
                                        one_of({"default", "SOCKET", "CFM", "IC", "CMD"}) +
                                        " channel " + channel() + kinds()};
      },
      [&] {
        return std::vector<std::string>{"undo info-center source " +
                                        one_of({"default", "SOCKET", "CFM"}) + " channel " +
                                        channel()};
      },
      [&] {
        // The three options are drawn independently but appended in this fixed order, so the
        // command may carry none of them, some or all three.
        std::string line = "info-center loghost " + host();
        if (pick(0, 1)) line += " channel " + channel();
        if (pick(0, 1)) line += " language " + one_of({"english", "chinese"});
        if (pick(0, 1)) line += " facility local" + number(0, 7);
        return std::vector<std::string>{line};
      },
      [&] { return std::vector<std::string>{"undo info-center loghost " + host()}; },
      [&] {
        // One draw in four removes the setting. Elsewhere in the table the share of removals is a
        // third or a half.
        return std::vector<std::string>{pick(0, 3) == 0
                                            ? std::string("undo info-center loghost type")
                                            : "info-center loghost type " +
                                                  one_of({"windows", "linux", "unix", "other"})};
      },
      [&] {
        return std::vector<std::string>{pick(0, 2) == 0
                                            ? std::string("undo info-center loghost source")
                                            : "info-center loghost source LoopBack" + number(0, 3)};
      },
      [&] {
        std::string line = "info-center " + buffer();
        if (pick(0, 1)) line += " channel " + channel();
        if (pick(0, 1)) line += " size " + number(0, 1024);
        return std::vector<std::string>{line};
      },
      [&] {
        // With the empty word the line ends after the buffer's name and undoes the command without
        // naming an option.
        return std::vector<std::string>{"undo info-center " + buffer() +
                                        one_of({"", " channel", " size"})};
      },
      [&] {
        const std::string which = one_of({"log", "trap", "debugging"});
        return std::vector<std::string>{pick(0, 2) == 0 ? "undo info-center timestamp " + which
                                                        : "info-center timestamp " + which + " " +
                                                              one_of({"none", "date", "boot"})};
      },
      [&] {
        const std::string terminal = one_of({"console", "monitor"});
        return std::vector<std::string>{pick(0, 2) == 0
                                            ? "undo info-center " + terminal + " channel"
                                            : "info-center " + terminal + " channel " + channel()};
      },
      [&] {
        return std::vector<std::string>{pick(0, 1) ? "info-center enable"
                                                   : "undo info-center enable"};
      },
      [&] {
        // The spelling varies between upper, lower and mixed case, so the same key can be reached
        // in more than one way.
        const std::string key = one_of({"CTRL_G", "ctrl_l", "CTRL_O", "CTRL_T", "Ctrl_U"});
        return std::vector<std::string>{
            pick(0, 2) == 0 ? "undo hotkey " + key
                            : "hotkey " + key + " " +
                                  one_of({"display users", "display clock", "display version",
                                          "undo debug all", "display current-configuration"})};
      },
      [&] { return std::vector<std::string>{"sysname " + word()}; },
      [&] {
        return std::vector<std::string>{"super password level " + number(1, 3) + " simple " +
                                        word() + number(0, 99)};
      },
      [&] {
        return std::vector<std::string>{"command-privilege level " + number(0, 3) +
                                        " view system " + one_of({"sysname", "hotkey"})};
      },
      [&] { return std::vector<std::string>{pick(0, 1) ? "parser cache" : "undo parser cache"}; },
      [&] {
        return std::vector<std::string>{pick(0, 2) == 0 ? std::string("undo tcp window")
                                                        : "tcp window " + number(1, 32)};
      },
      [&] {
        // The two timers have different ranges, and both ends of each range can be drawn.
        return std::vector<std::string>{pick(0, 1) ? "tcp timer syn-timeout " + number(2, 600)
                                                   : "tcp timer fin-timeout " + number(76, 3600)};
      },
      [&] {
        return std::vector<std::string>{pick(0, 2) == 0
                                            ? "undo ip host " + word()
                                            : "ip host " + word() + " 192.168." + number(0, 255) +
                                                  "." + number(1, 254)};
      },
      [&] {
        // Three lines that belong together: enter the interface, give it one setting, leave it.
        return std::vector<std::string>{
            "interface loopback" + number(0, 3),
            pick(0, 1) ? "description " + word() + " " + word() : "timer hold " + number(0, 32767),
            "quit"};
      },
      [&] {
        // The whole group runs inside the user-interface view and sets or removes the password at
        // the end, so each time it is drawn it replaces the values of an earlier group.
        return std::vector<std::string>{"user-interface vty 0 4",
                                        "history-command max-size " + number(0, 256),
                                        "screen-length " + number(0, 512),
                                        "idle-timeout " + number(0, 35791) + " " + number(0, 59),
                                        "user privilege level " + number(0, 3),
                                        pick(0, 1)
                                            ? "set authentication password simple " + word()
                                            : std::string("undo set authentication password"),
                                        "quit"};
      },
  };
  std::vector<std::string> lines;
  // Eighty draws of one, three or seven lines each give between 80 and 560 lines.
  for (int i = 0; i < 80; ++i) {
    // The list returned by the draw lives until this loop ends, so its strings can be moved out
    // one by one.
    for (std::string& line :
         draws[static_cast<size_t>(pick(0, static_cast<int>(draws.size()) - 1))]()) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

TEST(SaveAndReplay, EveryInstalledModulesSettingsComeBackTheSameFromAFreshProcess) {
  if (replayed_here()) return;
  // A seed can be given from outside to repeat an earlier run. Text that does not start with a
  // number is read by strtoul as 0, and without the variable each run draws a new seed. The fresh
  // process has already returned above and draws none.
  const char* given = std::getenv("YRN_TEST_SEED");
  const uint32_t seed = given != nullptr ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10))
                                         : std::random_device{}();
  // The seed goes to the output on each run and into the trace of each failure, since the lines
  // could not be drawn again without it.
  std::cout << "seed " << seed << " (YRN_TEST_SEED=" << seed << " draws the same lines)\n";
  SCOPED_TRACE("seed " + std::to_string(seed));
  const TempDir directory;
  const std::string device = directory / "device";
  std::string built;
  {
    RecordingTerminal terminal(device);
    for (const char* line : kEveryModule) terminal.type(line);
    // Taken before the random lines are typed, because those may rename, overwrite or undo what
    // the fixed lines set.
    const std::string first = terminal.current_configuration();
    // Channel 6 must come before channel 0 in the text: channel 0 takes the name channel6, which
    // is free only after channel 6 has been renamed. The other texts show that the configuration
    // uses its own spelling, with \"interface loopback1\" coming back as LoopBack1, and that the
    // user-interface section lists a privilege level that was not typed.
    for (const char* line :
         {"\r\n info-center channel 6 name spare \r\n info-center channel 0 name channel6 ",
          "\r\n info-center loghost source LoopBack1", "\r\n hotkey CTRL_T display users",
          "\r\n sysname edge", "\r\n tcp window 16", "\r\n ip host gateway 192.168.1.1",
          "\r\ninterface LoopBack1\r\n description uplink to core",
          "\r\nuser-interface vty 0 4\r\n user privilege level 0\r\n screen-length 40"}) {
      EXPECT_NE(first.find(line), std::string::npos) << line << "\n" << first;
    }
    for (const std::string& line : every_module_settings(seed)) terminal.type(line);
    // The groups leave the views they enter, so the terminal has to end where it began.
    EXPECT_EQ(terminal.view(), "system");
    terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
    built = terminal.current_configuration();
  }
  const Replayed replayed = replay_in_fresh_process(directory, device);
  EXPECT_EQ(replayed.built, built);
  // Typed lines may be refused, but a line that was saved must be accepted by the replay.
  EXPECT_EQ(replayed.display.find("fails to recover"), std::string::npos) << replayed.display;
}

TEST(SaveAndReplay, ASavedLineTooLongForTheCommandLineIsReportedAndNotRun) {
  // Only the replay of the device is wanted in the fresh process.
  if (replayed_here()) return;
  const TempDir directory;
  const std::string device = directory / "device";
  // A banner entered on a terminal with a session may run to 1024 characters: its stored line
  // is longer than a typed line may be.
  const std::string banner(300, 'b');
  std::string built;
  {
    RecordingTerminal terminal(device);
    terminal.type("sysname kept");
    // The banner is put straight into the settings, because no typed line could carry it.
    terminal.run([&] { cli_device_settings().headers[kHeaderLogin] = banner; });
    terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
    built = terminal.current_configuration();
  }
  // The text before the banner has 26 characters and the closing mark is one more, so with 300
  // letters the stored line measures 327, the number that the report must give.
  const std::string stored_line = "header login information %" + banner + "%";
  // If the long line were missing from the saved text, the checks after the replay would prove
  // nothing, so the test stops here.
  ASSERT_NE(built.find("\r\n " + stored_line), std::string::npos);

  const Replayed replayed = replay_in_fresh_process(directory, device);
  // One unusable line must not cost the rest: the name from the same device is still set.
  EXPECT_NE(replayed.built.find("\r\n sysname kept"), std::string::npos);
  EXPECT_EQ(replayed.built.find("header login"), std::string::npos) << replayed.built;
  // The line is measured without its leading blank, and its text is not shown.
  EXPECT_EQ(replayed.display.find(banner), std::string::npos);
  EXPECT_NE(replayed.display.find("A saved line of " + std::to_string(stored_line.size()) +
                                  " characters fails to recover configuration"),
            std::string::npos)
      << replayed.display;
}

// The device of a sound save, and the same device damaged three ways. The start prints what it
// refused or cut where it prints its " OK!", and never a password.
TEST(SaveAndReplay, ADamagedDeviceSaysWhatItRefusedOrCut) {
  if (replayed_here()) return;
  const TempDir directory;
  const std::string device = directory / "device";
  const std::string cipher = cipher_of("Bravo22");
  {
    RecordingTerminal terminal(device);
    terminal.type("sysname uplink-to-core-router");
    terminal.type("super password level 2 cipher " + cipher);
    terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
  }
  // The raw bytes of the device, length word included, read after the terminal has closed. The
  // damaged versions are made from copies of it.
  const std::string sound = read_file(device);
  const size_t name_at = sound.find("uplink-to-core-router");
  const size_t cipher_at = sound.find(cipher);
  // Both positions enter the arithmetic below, so the test cannot go on without them.
  ASSERT_NE(name_at, std::string::npos);
  ASSERT_NE(cipher_at, std::string::npos);

  // The device begins with the length of the saved text. This gives a copy of the sound bytes with
  // only that word replaced, written in the byte order of the machine.
  auto with_length = [&](uint32_t length) {
    std::string bytes = sound;
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
  };
  std::string flipped = sound;
  // Changes the fourth character of the cipher: an 'A' becomes 'B' and anything else becomes 'A',
  // so the byte always differs and the length of the text stays the same.
  flipped[cipher_at + 3] = flipped[cipher_at + 3] == 'A' ? 'B' : 'A';
  const std::string kStart = " \r\nZEP is initializing configuration, please wait...";
  const std::string kOk = " OK!\r\n";
  const std::string kEnter = " \r\nPress ENTER to get started.\r\n";
  // One state of the device and what the start has to make of it.
  struct Row {
    const char* damage;
    std::string bytes;
    std::vector<std::string> said;  // in the display, in this order
    // Whether the sysname line takes effect, which tells a lost configuration from one where a
    // single other line failed.
    bool sysname_kept;
  };
  // 0x80000 is 524288, one more than the largest length accepted. For the cut, six characters of
  // the name are kept and the size of the length word is subtracted, because name_at counts from
  // the start of the device and the length from the start of the text. The text then ends after
  // \"sysname uplink\", 14 characters, yet the message gives the 29 of the complete line. The
  // flipped cipher costs only its own command.
  const Row rows[] = {
      {"none", sound, {kStart, kOk, kEnter}, true},
      {"length word 0x80000",
       with_length(0x80000),
       {kStart,
        "\r\nThe saved configuration is refused: its length word says 524288 bytes, more than "
        "the 524287 that a saved text may hold. The system starts without it, and the next "
        "save replaces it.",
        kEnter},
       false},
      {"length word cut inside the sysname",
       with_length(static_cast<uint32_t>(name_at + 6 - kSavedLengthBytes)),
       {kStart,
        "\r\nA saved line of " + std::to_string(std::strlen("sysname uplink-to-core-router")) +
            " characters fails to recover configuration: the length word ends inside it.",
        kOk, kEnter},
       false},
      {"a byte of the cipher flipped",
       flipped,
       {kStart, "\r\nCommand super password level 2 cipher ****** fails to recover configuration.",
        kOk, kEnter},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.damage);
    // The device is written anew for each row, so one row's damage never carries over to the next.
    write_file(device, row.bytes);
    const Replayed replayed = replay_in_fresh_process(directory, device);
    // Each search starts behind the text found before it, which checks the order as well as the
    // presence.
    size_t at = 0;
    for (const std::string& text : row.said) {
      at = replayed.display.find(text, at);
      EXPECT_NE(at, std::string::npos) << text << "\n in \n" << replayed.display;
      // Adding a size to npos would wrap round to a small position and let the next search start
      // from there.
      if (at == std::string::npos) break;
      at += text.size();
    }
    // Only the sound device has to start without a word of trouble; the damaged ones are expected
    // to report something.
    if (row.bytes == sound) {
      for (const char* word : {"fail", "refused", "past its length word"}) {
        EXPECT_EQ(replayed.display.find(word), std::string::npos) << replayed.display;
      }
    }
    // The loop above can only prove that a text is there. This also proves that \" OK!\" is absent
    // where the row does not list it, as for the refused configuration.
    EXPECT_EQ(replayed.display.find(kOk) != std::string::npos,
              std::find(row.said.begin(), row.said.end(), kOk) != row.said.end());
    // Searches for the cipher from its fifth character on. The flipped version differs in the
    // fourth, so this tail is common to both and finds either one.
    EXPECT_EQ(replayed.display.find(cipher.substr(4)), std::string::npos) << replayed.display;
    EXPECT_EQ(replayed.built.find("sysname uplink-to-core-router") != std::string::npos,
              row.sysname_kept)
        << replayed.built;
    // A name cut off by the length word must not be applied in its short form.
    EXPECT_EQ(replayed.built.find("sysname uplink\r\n"), std::string::npos);
  }
  // The cut configuration also names what it left unread past the length word.
  write_file(device, rows[2].bytes);
  // Row 2 is the cut device, written again because the loop left the flipped one in place.
  const Replayed cut = replay_in_fresh_process(directory, device);
  EXPECT_NE(cut.display.find("The saved configuration goes on past its length word: "),
            std::string::npos)
      << cut.display;
}

}  // namespace
}  // namespace yrn::test
