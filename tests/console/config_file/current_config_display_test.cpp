// "display current-configuration" typed in a session on a recording TTY line: its interface,
// controller and configuration parts, each with the sections of its own kind only.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/session/session_fixture.h"
#include "support/library/board_ports.h"

namespace yrn::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// These are the names as the display writes them, not as they are typed: the fixture enters
// "loopback5" and expects "LoopBack5". The leading line break ties a match to the start of a line.
constexpr std::string_view kLoopBack = "\r\ninterface LoopBack5\r\n description five";
constexpr std::string_view kEthernet = "\r\ninterface Ethernet0/1\r\n description uplink";
constexpr std::string_view kController = "\r\ncontroller E1 0/0";
constexpr std::string_view kSystem = "\r\n sysname Brennix";

class CurrentCfgDisplay : public SessionTest {
 protected:
  CurrentCfgDisplay() {
    LINE_GetLine(1)->ulPrivilege = 3;
    // The ports have to be there before the commands below name them.
    ports_.arrive();
    open(line);
    run(line, "system-view\r", kSystemPrompt);
    for (const char* typed :
         {"interface loopback5", "description five", "quit", "interface ethernet0/1",
          "description uplink", "quit", "controller e1 0/0", "quit"}) {
      // The prompt changes as views are entered and left, so only its closing bracket is awaited.
      // Taking the new output afterwards keeps an old prompt from satisfying the next wait.
      line.type(std::string(typed) + "\r");
      EXPECT_TRUE(line.wait_for("]")) << line.screen();
      line.take_new();
    }
  }

  // What the line shows from its echo to the prompt that follows it.
  std::string type(std::string_view typed) {
    // Taken before typing, because the screen also holds the output of earlier commands and only
    // the part from here on is returned.
    const size_t before = line.screen().size();
    line.type(std::string(typed) + "\r");
    EXPECT_TRUE(line.wait_for(kSystemPrompt)) << line.screen();
    line.take_new();
    return line.screen().substr(before);
  }

  static constexpr std::string_view kPorts[] = {"Ethernet0/1", "E1 0/0"};
  // Declared before the line, so the ports are made first and outlive it.
  BoardPorts ports_{kPorts};
  RecordingLine line{1};
};

TEST_F(CurrentCfgDisplay, EachPartShowsTheSectionsOfItsKindAndNoOthers) {
  struct Row {
    const char* typed;
    std::vector<std::string_view> shown;
    std::vector<std::string_view> hidden;
  };
  // The typed forms cover a kind alone, a shortened type, a number joined to its type or apart
  // from it, and mixed case. Without a part all four sections show. The closing "return" is
  // expected in each row, since a part is displayed as a complete text with its own end.
  const Row rows[] = {
      {"display current-configuration interface", {kLoopBack, kEthernet}, {kController, kSystem}},
      {"display current-configuration interface loop", {kLoopBack}, {kEthernet, kController}},
      {"display current-configuration interface loopback 5", {kLoopBack}, {kEthernet}},
      {"display current-configuration interface eth0/1", {kEthernet}, {kLoopBack, kController}},
      {"display current-configuration interface Ethernet 0/1", {kEthernet}, {kLoopBack}},
      {"display current-configuration controller", {kController}, {kLoopBack, kEthernet, kSystem}},
      {"display current-configuration controller e1 0/0", {kController}, {kEthernet}},
      {"display current-configuration controller E1", {kController}, {kLoopBack}},
      {"display current-configuration configuration", {kSystem}, {kLoopBack, kController}},
      {"display current-configuration configuration system", {kSystem}, {kEthernet}},
      {"display current-configuration", {kSystem, kLoopBack, kEthernet, kController}, {}},
  };
  for (const Row& row : rows) {
    const std::string shown = type(row.typed);
    EXPECT_THAT(shown, HasSubstr("\r\n#\r\nreturn")) << row.typed;
    for (const std::string_view text : row.shown) {
      EXPECT_THAT(shown, HasSubstr(text)) << row.typed;
    }
    for (const std::string_view text : row.hidden) {
      EXPECT_THAT(shown, Not(HasSubstr(text))) << row.typed;
    }
  }
}

// The configuration types on offer are neither interface nor controller types.
TEST_F(CurrentCfgDisplay, TheConfigurationPartNeitherOffersNorTakesInterfaceTypes) {
  const size_t before = line.screen().size();
  // No carriage return follows: the question mark alone brings the help, and the prompt printed
  // after it ends the wait.
  line.type("display current-configuration configuration ?");
  ASSERT_TRUE(line.wait_for(kSystemPrompt)) << line.screen();
  const std::string help = line.screen().substr(before);
  EXPECT_THAT(help, HasSubstr("System type"));
  for (const char* offered : {"Ethernet type", "Loopback type", "E1  type", "Null type"}) {
    EXPECT_THAT(help, Not(HasSubstr(offered))) << help;
  }
  // The help leaves the words on the line, where they run as they stand.
  EXPECT_THAT(type(""), HasSubstr(kSystem));
  // Both words name types that exist, but of another kind. A refused command displays no
  // configuration, so the closing "return" must be absent.
  for (const char* typed : {"display current-configuration configuration ethernet",
                            "display current-configuration configuration e1"}) {
    EXPECT_THAT(type(typed), Not(HasSubstr("\r\n#\r\nreturn"))) << typed;
  }
}

}  // namespace
}  // namespace yrn::test
