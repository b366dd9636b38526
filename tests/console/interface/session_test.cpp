// The interface commands typed in a session on a recording TTY line, where the handlers' own texts
// reach the screen: the refusal of a log-host source that no interface has, and the
// constant-ifindex settings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/gbk.h"
#include "console/config_file/sections.h"
#include "console/interface/info_center_interfaces.h"
#include "console/session/session_fixture.h"
#include "net/iface/index_map.h"
#include "net/iface/lists.h"
#include "os/global_section.h"

namespace yrn::test {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr std::string_view kLoopBackPrompt = "[Brennix-LoopBack5]";
constexpr std::string_view kUnavailable = "\r\n   Error: unavailable interface";
constexpr std::string_view kNoAddressYet =
    "\r\n   Note: the interface has no IP address now. Please give an IP address later. ";

class InterfaceSession : public SessionTest {
 protected:
  InterfaceSession() {
    LINE_GetLine(1)->ulPrivilege = 3;  // the interface commands are system-view ones
    // Read in the session's task as the note leaves: what an operator is told has taken effect.
    line.watch([this](std::string_view sent) {
      if (sent.find(kNoAddressYet) != std::string_view::npos) {
        source_at_note = IC_GetLogHostSource();
      }
    });
    open(line);
    run(line, "system-view\r", kSystemPrompt);
  }
  ~InterfaceSession() override {
    CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
    CFM_SetCfgState(kCfgStateRecovered);
  }

  // What the line shows from its echo to the prompt that follows it.
  std::string type(std::string_view typed, std::string_view prompt = kSystemPrompt) {
    const size_t before = line.screen().size();
    line.type(std::string(typed) + "\r");
    EXPECT_TRUE(line.wait_for(prompt)) << line.screen();
    line.take_new();
    return line.screen().substr(before);
  }

  RecordingLine line{1};
  std::optional<std::string> source_at_note;  // written before the line records the note
};

// The command line lets a name that no interface has through to the handler only while the saved
// configuration is replayed, and a session that types during the replay sees the handler's own
// refusal. During a configuration run the session refuses every line before it is parsed.
TEST_F(InterfaceSession, ALogHostSourceThatNoInterfaceHasReachesTheHandlerOnlyDuringTheReplay) {
  type("interface loopback5", kLoopBackPrompt);
  type("quit");
  EXPECT_THAT(type("info-center loghost source loopback 6"), HasSubstr("% Wrong parameter"));

  // A configuration run makes the session refuse every line before it is parsed.
  CFM_SetCfgRun(0, kCfgNoOwner);
  const std::string_view busy =
      "\r\n System is busy with recovering the configuration of interface boards, please wait "
      "for a moment...";
  EXPECT_THAT(type("info-center loghost source loopback 6", busy), HasSubstr(busy));
  CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
  // While the saved configuration is replayed the check lets the name through.
  CFM_SetCfgState(kCfgStateSecondPass);
  for (const char* typed :
       {"info-center loghost source loopback 6", "info-center loghost source LoopBack6"}) {
    const std::string shown = type(typed);
    EXPECT_THAT(shown, HasSubstr(kUnavailable)) << typed;
    EXPECT_THAT(shown, Not(HasSubstr("% Wrong parameter"))) << typed;
    EXPECT_EQ(IC_GetLogHostSource(), "") << typed;
  }
  EXPECT_THAT(type("info-center loghost source loopback 5"), Not(HasSubstr(kUnavailable)));
  EXPECT_EQ(IC_GetLogHostSource(), "LoopBack5");
  CFM_SetCfgState(kCfgStateRecovered);

  EXPECT_THAT(type("info-center loghost source LoopBack6"), HasSubstr("% Wrong parameter"));
  EXPECT_EQ(IC_GetLogHostSource(), "LoopBack5");
}

// The note on a source without an address comes once the source is stored.
TEST_F(InterfaceSession, TheSourceIsStoredBeforeTheNoteSaysItHasNoAddress) {
  type("interface loopback5", kLoopBackPrompt);
  type("quit");
  EXPECT_THAT(type("info-center loghost source loopback 5"), HasSubstr(kNoAddressYet));
  EXPECT_EQ(source_at_note, "LoopBack5");
}

TEST_F(InterfaceSession, TheConstantIfIndexSettingsNeedTheSwitchAndShowWhatTheyHold) {
  const std::string needs_switch =
      "\r\n This command can be executed only when ifindex constant is enabled.";
  EXPECT_THAT(type("set constant-ifindex max-number 300"), HasSubstr(needs_switch));
  EXPECT_THAT(type("set constant-ifindex subinterface sparse-mode"), HasSubstr(needs_switch));
  type("ifindex constant");
  EXPECT_THAT(type("set constant-ifindex max-number 300"), Not(HasSubstr(needs_switch)));
  EXPECT_THAT(
      type("set constant-ifindex subinterface sparse-mode"),
      HasSubstr("\r\n Set the mode successfully, the setting will take effect after restart."));
  EXPECT_THAT(type("display constant-ifindex configuration"),
              HasSubstr("\r\n ifindex constant : Enable \r\n ifindex max-number : 300 "
                        "\r\n current ifindex subinterface mode : dense-mode "
                        "\r\n next ifindex subinterface mode : sparse-mode "));
  type("undo ifindex constant");
  EXPECT_EQ(IF_MapGetSettings().on, 0U);
  // A Chinese session reads the twin.
  type("quit", kUserPrompt);
  type("language-mode chinese", "[Y/N]");
  type("y", kUserPrompt);
  type("system-view");
  EXPECT_THAT(type("set constant-ifindex max-number 300"),
              HasSubstr(to_gbk("\r\n 只有使能固定接口索引后才能执行该命令。")))
      << line.screen();
}

}  // namespace
}  // namespace yrn::test
