// A saved section of a port's line whose port is away when the saved configuration is replayed at
// start-up: the section stays in the configuration, a save writes it again, and the settings take
// effect when a pseudo-terminal port arrives after the replay.

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "console/config_file/commands.h"
#include "console/config_file/sections.h"
#include "console/terminal/lines.h"
#include "console/user_interface/pending_config.h"
#include "console/user_interface/ranges.h"
#include "support/library/pty_line.h"
#include "support/library/recording_terminal.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr uint32_t kTty6 = 6;

// The section of one line in a configuration text, up to the next section.
std::string line_section(const std::string& text, const std::string& header) {
  const size_t start = text.find("\r\n" + header + "\r\n");
  if (start == std::string::npos) return {};
  const size_t end = text.find("\r\n#", start + 2);
  const size_t next = text.find("\r\nuser-interface", start + 2);
  return text.substr(start, std::min(end, next) - start);
}

TEST(SavedPortLine, StaysInTheConfigurationAndTakesEffectWhenThePortComesAfterTheReplay) {
  const TempDir directory;
  const std::string device = directory / "device";
  write_file(device, FileDevice::saved("\r\n#\r\nuser-interface tty 6\r\n speed 19200"
                                       "\r\n history-command max-size 20\r\n#\r\nreturn"));
  RecordingTerminal terminal(device);
  const std::string kept =
      "\r\nuser-interface tty 6\r\n speed 19200\r\n history-command max-size 20";
  const std::string built = terminal.current_configuration();
  EXPECT_EQ(line_section(built, "user-interface tty 6"), kept) << built;
  terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
  EXPECT_EQ(terminal.device(), FileDevice::saved(built));

  const PtyLine port(kTty6, PtyLine::HotPlugged{});
  ASSERT_TRUE(eventually([&] {
    const termios now = port.settings();
    return cfgetospeed(&now) == B19200;
  }));
  ASSERT_TRUE(eventually([] { return CFM_IsSectionReplaying(kLineRecoverSection) == 0; }));
  {
    const LineCfgLock lock;
    const Line& line = *LINE_GetLine(kTty6);
    EXPECT_EQ(line.ulSpeed, 19200U);
    EXPECT_EQ(line.ulHistorySize, 20U);
    EXPECT_EQ(line.pszPending, nullptr);
  }
  // Saved again, the line gives back what was saved, until the operator changes it.
  terminal.run([] { EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U); });
  EXPECT_EQ(terminal.device(), FileDevice::saved(built));
  for (const char* line : {"user-interface tty 6", "screen-length 30", "quit"}) terminal.type(line);
  const std::string present =
      line_section(terminal.current_configuration(), "user-interface tty 6");
  for (const char* setting :
       {"\r\n speed 19200", "\r\n history-command max-size 20", "\r\n screen-length 30"}) {
    EXPECT_NE(present.find(setting), std::string::npos) << setting << " in " << present;
  }
}

}  // namespace
}  // namespace yrn::test
