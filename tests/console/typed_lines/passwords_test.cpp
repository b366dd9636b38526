// Passwords typed on terminal 999 or replayed from their stored cipher form, in full or
// abbreviated commands, reach the module that keeps them and nothing else: not the command log,
// the display output with the verbose records on, the log files or the information items that
// those files keep.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/password_cipher.h"
#include "console/config_file/commands.h"
#include "console/terminal/lines.h"
#include "log/info_center.h"
#include "log/log.h"
#include "support/library/recording_terminal.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

std::string cipher_of(const char* password) {
  PasswordCipherText cipher{};
  EXPECT_TRUE(VOS_PasswordEncrypt(password, cipher));
  return cipher.data();
}

// The lines of the text that set a password, without their leading blank.
std::vector<std::string> password_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = text.find("\r\n "); at != std::string::npos; at = text.find("\r\n ", at + 1)) {
    const size_t end = text.find("\r\n", at + 2);
    const std::string line = text.substr(at + 3, end - at - 3);
    if (line.find("password") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST(Passwords, NeverReachTheLogTheDisplayOrTheLogFiles) {
  const TempDir directory;
  const std::string logs = directory / "logs";
  std::filesystem::create_directory(logs);
  const std::string stored = cipher_of("Stored55");
  // A saved password line that is too long to run is reported at the start.
  FileDevice(directory / "device")
      .fill(FileDevice::saved("\r\n#\r\n super password level 1 cipher " + stored +
                              std::string(260, ' ') + "x\r\n#\r\nreturn"));
  const std::vector<std::string> secrets = {
      "Secret99",          "Hidden42", "Cipher77", "Short1", cipher_of("Cipher77"),
      cipher_of("Short1"), stored};
  std::vector<std::string> shown;
  std::vector<std::string> logged;
  {
    RecordingTerminal terminal(directory / "device");
    set_log_directory(logs.c_str());
    IC_SetOutputLogPath(logs.c_str());
    shown = terminal.display();
    ASSERT_EQ(terminal.view(), "system");  // where the replay left 999
    terminal.type("_hidecmd");
    terminal.type("_debugging cmdline config-message");
    terminal.type("quit");
    ASSERT_EQ(terminal.view(), "system");
    const std::string typed[] = {
        "super password level 3 simple Secret99",
        "sup pas lev 2 sim Hidden42",
        "super password cipher " + secrets[4],
        "su p l 1 c " + secrets[5],
        "undo super password level 2",
        // A line that matches no command is reported with a caret only, and logged nowhere.
        "super password level 1 simple Secret99 extra",
    };
    for (const std::string& line : typed) terminal.type(line);
    // Replayed as the configuration file stores them.
    const std::vector<std::string> stored_lines = password_lines(terminal.current_configuration());
    ASSERT_EQ(stored_lines.size(), 2U);
    for (const std::string& line : stored_lines) terminal.type(line);
    terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
    const std::vector<std::string> more = terminal.display();
    shown.insert(shown.end(), more.begin(), more.end());
    logged = RecordingTerminal::command_log();
    EXPECT_EQ(logged.size(), 3U + std::size(typed) - 1 + stored_lines.size());
  }
  bool verbose_shown = false;
  for (const std::string& text : shown) {
    verbose_shown = verbose_shown || text.find("Para-Value: ******") != std::string::npos;
  }
  EXPECT_TRUE(verbose_shown);
  std::vector<std::pair<std::string, std::string>> places;
  for (const std::string& text : shown) places.emplace_back("display", text);
  for (const std::string& text : logged) places.emplace_back("command log", text);
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(logs)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    places.emplace_back(entry.path().string(), read_file(entry.path()));
  }
  EXPECT_GT(files, 0U);
  bool reported = false;
  for (const auto& [place, text] : places) {
    for (const std::string& secret : secrets) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << place << ": " << text;
    }
    reported =
        reported || (place.starts_with(logs) && text.find("fails to recover") != std::string::npos);
  }
  EXPECT_TRUE(reported);  // the information item reached a file
}

}  // namespace
}  // namespace yrn::test
