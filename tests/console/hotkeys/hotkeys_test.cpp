// The hotkeys: their defaults and how "hotkey" and its undo change them, the display with its
// folded commands, the configuration text, the commands typed through the command line, and a
// table that one task rewrites while another reads it.

#include "console/terminal/hotkeys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../cli/gbk_round_trip.h"
#include "../cli/typed_terminal.h"
#include "../session/session_fixture.h"
#include "console/cli/help.h"
#include "os/memory/allocate.h"
#include "support/library/debug_sink.h"

namespace yrn::test {
namespace {

constexpr uint8_t kCtrlG = 7;
constexpr uint8_t kCtrlT = 20;

std::string command_of(uint8_t key) { return HOTKEY_CommandOf(key).value_or("<none>"); }

std::string build_run() {
  char* text = nullptr;
  EXPECT_EQ(HOTKEY_BuildRun("system", text), 0U);
  std::string lines = text == nullptr ? "" : text;
  if (text != nullptr) VOS_Free_X(text);
  return lines;
}

TEST(Hotkeys, AnUninitialisedTableHasNoCommandAndWritesTheThreeDefaultKeysEmpty) {
  start_os();
  EXPECT_FALSE(HOTKEY_CommandOf(kCtrlG).has_value());
  EXPECT_EQ(build_run(), "\r\n hotkey CTRL_G \r\n hotkey CTRL_L \r\n hotkey CTRL_O ");
  HOTKEY_Init();
  EXPECT_EQ(command_of(kCtrlG), "display current-configuration");
  EXPECT_EQ(command_of(12), "display ip routing-table");
  EXPECT_EQ(command_of(15), "undo debug all");
  EXPECT_FALSE(HOTKEY_CommandOf(kCtrlT).has_value());
  EXPECT_FALSE(HOTKEY_CommandOf('a').has_value());
  EXPECT_EQ(build_run(), "");
  char* text = nullptr;
  EXPECT_EQ(HOTKEY_BuildRun("user-interface", text), 0U);
  EXPECT_EQ(text, nullptr);
}

TEST(Hotkeys, SetAndUndoFollowTheDefaults) {
  start_os();
  HOTKEY_Init();
  struct Step {
    const char* name;
    std::string command;
    uint32_t result;
    const char* ctrl_g;
    const char* ctrl_t;
  };
  const std::string longest(255, 'x');
  const Step steps[] = {
      {"ctrl_t", "display users", 0, "display current-configuration", "display users"},
      {"CTRL_G", "display version", 0, "display version", "display users"},
      {"CTRL_G", "", 0, "display current-configuration", "display users"},
      {"Ctrl_T", "", 0, "display current-configuration", "<none>"},
      {"CTRL_T", std::string(300, 'y'), 1, "display current-configuration", "<none>"},
      {"CTRL_T", std::string(256, 'y'), 1, "display current-configuration", "<none>"},
      {"CTRL_T", longest, 0, "display current-configuration", longest.c_str()},
      {"CTRL_X", "display users", 0, "display current-configuration", longest.c_str()},
      {"CTRL_G", "display clock", 0, "display clock", longest.c_str()},
      {"", "", 0, "display current-configuration", "<none>"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.name) + " " + step.command.substr(0, 20));
    EXPECT_EQ(HOTKEY_Set(0, step.name, step.command.c_str()), step.result);
    EXPECT_EQ(command_of(kCtrlG), step.ctrl_g);
    EXPECT_EQ(command_of(kCtrlT), step.ctrl_t);
  }
  EXPECT_EQ(HOTKEY_Set(0, nullptr, "display users"), 1U);
  EXPECT_EQ(HOTKEY_Set(0, "CTRL_T", nullptr), 1U);

  HOTKEY_Set(0, "CTRL_L", "DISPLAY IP ROUTING-TABLE");  // the default, in capitals
  HOTKEY_Set(0, "CTRL_O", "undo debugging all");
  HOTKEY_Set(0, "CTRL_U", "display clock");
  EXPECT_EQ(build_run(), "\r\n hotkey CTRL_O undo debugging all\r\n hotkey CTRL_U display clock");
}

TEST(Hotkeys, TheNameWordIsCheckedAndHelpedCaseBlind) {
  start_os();
  EXPECT_EQ(HOTKEY_CheckName("ctrl_u", nullptr, nullptr), 0U);
  EXPECT_EQ(HOTKEY_CheckName("CTRL_X", nullptr, nullptr), 1U);
  EXPECT_EQ(HOTKEY_CheckName("CTRL_", nullptr, nullptr), 1U);
  const auto offered = [](const char* word, uint32_t expected_result) {
    CliVector* help = nullptr;
    EXPECT_EQ(HOTKEY_HelpNames(word, nullptr, nullptr, &help), expected_result) << word;
    std::vector<std::string> keywords;
    if (help != nullptr) {
      CLI_VectorForEach<CmdHelpItem>(
          *help, [&](const CmdHelpItem* item) { keywords.emplace_back(item->keyword); });
      CLI_FreeHelpList(help);
    }
    return keywords;
  };
  const std::vector<std::string> all = {"CTRL_G", "CTRL_L", "CTRL_O", "CTRL_T", "CTRL_U"};
  EXPECT_EQ(offered("?", 0), all);
  EXPECT_EQ(offered("ctrl_", 1), all);
  EXPECT_EQ(offered("Ctrl_O", 1), std::vector<std::string>{"CTRL_O"});
  EXPECT_TRUE(offered("esc", 1).empty());
}

TEST(Hotkeys, TheDisplayFoldsLongCommandsAndListsTheSystemKeys) {
  start_os();
  HOTKEY_Init();
  std::string command;
  for (int i = 0; command.size() < 150; ++i) command += static_cast<char>('a' + i % 26);
  HOTKEY_Set(0, "CTRL_T", command.c_str());
  const DebugSinkRecorder sink;
  HOTKEY_ShowHotkeys(kCfgFileTerminal);
  const std::vector<std::string> shown = sink.taken();
  ASSERT_EQ(shown.size(), 10U);
  EXPECT_EQ(shown[0], "\r\n----------------- HOTKEY -----------------\r\n");
  EXPECT_EQ(shown[1], "\r\n            =Defined hotkeys=");
  EXPECT_EQ(shown[2], "\r\nHotkeys\tCommand \r\n");
  EXPECT_EQ(shown[3],
            "CTRL_G\tdisplay current-configuration\r\nCTRL_L\tdisplay ip routing-table\r\n"
            "CTRL_O\tundo debug all\r\nCTRL_T\t" +
                command.substr(0, 71) + "\r\n\t" + command.substr(71, 71) + "\r\n\t" +
                command.substr(142) + "\r\n");
  EXPECT_EQ(command.substr(142).size(), 8U);
  EXPECT_EQ(shown[4], "\r\n           =Undefined hotkeys=");
  EXPECT_EQ(shown[5], "\r\nHotkeys\tCommand \r\n");
  EXPECT_EQ(shown[6], "CTRL_U\tNULL\r\n");
  EXPECT_EQ(shown[7], "\r\n            =System hotkeys=");
  EXPECT_EQ(shown[8], "\r\nHotkeys\tFunction\r\n");
  EXPECT_TRUE(
      shown[9].starts_with("CTRL_A\tMove the cursor to the beginning of the current line.\r\n"
                           "CTRL_B\tMove the cursor one character left.\r\n"))
      << shown[9];
  EXPECT_TRUE(
      shown[9].ends_with("ESC_<\tSpecify the beginning of clipboard.\r\n"
                         "ESC_>\tSpecify the end of clipboard.\r\n"))
      << shown[9];
}

TEST(Hotkeys, EveryChineseTextLeavesInGbkThatConvertsBackToItsSource) {
  std::vector<std::string> sources;
  for (const CliMessageRow& row : hotkey_help_texts()) sources.emplace_back(row.chinese);
  for (const ExecMsgRow& row : hotkey_display_texts()) sources.emplace_back(row.chinese);
  EXPECT_EQ(sources.size(), 11U + 32U);
  EXPECT_EQ(through_iconv(sources), sources);
}

// Every key reads the table while "hotkey" rewrites it in another task.
TEST(Hotkeys, AReaderGetsOneCommandOrTheOtherWhole) {
  start_os();
  HOTKEY_Init();
  const std::string first = "display users";
  const std::string second(200, 'z');
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) HOTKEY_Set(0, "CTRL_T", (i % 2 == 0 ? first : second).c_str());
    done = true;
  });
  uint32_t reads = 0;
  while (!done || reads == 0) {
    const std::optional<std::string> command = HOTKEY_CommandOf(kCtrlT);
    ++reads;
    if (command && *command != first && *command != second) {
      ADD_FAILURE() << "a torn command of " << command->size() << " characters";
      break;
    }
  }
  writer.join();
}

class TypedHotkeys : public TypedOnCfgTerminal {
 protected:
  TypedHotkeys() {
    HOTKEY_Init();
    HOTKEY_RegisterCmds();
    enter("system");
  }
};

TEST_F(TypedHotkeys, HotkeyBindsAKeyAndDisplayHotkeyShowsIt) {
  type("hotkey CTRL_T display users");
  EXPECT_EQ(command_of(kCtrlT), "display users");
  type("hotkey ctrl_g display clock");
  EXPECT_EQ(command_of(kCtrlG), "display clock");
  type("hotkey CTRL_X display clock");  // refused by the name's check
  EXPECT_EQ(HOTKEY_CommandOf(kCtrlT), "display users");

  const DebugSinkRecorder sink;
  type("display hotkey");
  const std::vector<std::string> shown = sink.taken();
  ASSERT_GE(shown.size(), 4U);
  EXPECT_NE(shown[3].find("CTRL_T\tdisplay users\r\n"), std::string::npos) << shown[3];

  type("undo hotkey CTRL_G");
  EXPECT_EQ(command_of(kCtrlG), "display current-configuration");
  type("undo hotkey CTRL_T");
  EXPECT_FALSE(HOTKEY_CommandOf(kCtrlT).has_value());
}

TEST_F(TypedHotkeys, AnOverlongValueInAMessageIsRefusedAndChangesNothing) {
  HOTKEY_Set(0, "CTRL_T", "display users");
  CfgMsg* request = nullptr;
  ASSERT_EQ(CFG_CreateMsg(kHotkeyModuleId, 0, request), 0U);
  CFG_SetMsgOpType(request, kCfgOpCommand);
  const std::string overlong(300, 'q');
  ASSERT_EQ(CFG_AddMsgPara(request, 0, kOidHotkeyName, kCfgParaString, bytes_of("CTRL_T")), 0U);
  ASSERT_EQ(CFG_AddMsgPara(request, 0, kOidHotkeyCommand, kCfgParaString, bytes_of(overlong)), 0U);
  CfgMsg* reply = nullptr;
  EXPECT_EQ(HOTKEY_CfgMsgProc(request, reply), 1U);
  uint32_t error = 0;
  uint32_t index = 0;
  CFG_GetMsgError(reply, error, index);
  EXPECT_EQ(std::pair(error, index), std::pair(1U, 1U));
  CFG_FreeMsg(reply);
  EXPECT_EQ(command_of(kCtrlT), "display users");

  ASSERT_EQ(CFG_CreateMsg(kHotkeyModuleId, 0, request), 0U);
  ASSERT_EQ(CFG_AddMsgPara(request, 0, 0x1840301, kCfgParaU32, 1, 4), 0U);
  EXPECT_EQ(HOTKEY_CfgMsgProc(request, reply), 0U);
  EXPECT_EQ(reply, request);
  CFG_GetMsgError(reply, error, index);
  EXPECT_EQ(error, 5U);
  CFG_FreeMsg(reply);
}

// The clipboard that ESC < and ESC > mark on a session's line is what "display clipboard" shows.
TEST_F(SessionTest, DisplayClipboardShowsWhatTheSessionMarked) {
  LINE_GetLine(1)->ulPrivilege = 3;
  RecordingLine line(1);
  open(line);
  const auto shown_by = [&](std::string_view typed) {
    const size_t before = line.screen().size();
    run(line, typed);
    return line.screen().substr(before);
  };
  EXPECT_EQ(shown_by("display clipboard\r").find("CLIPBOARD"), std::string::npos);  // none yet
  // The word "version" marked from its start to its end, and the line run.
  shown_by(
      "display version\x1b"
      "b\x1b<\x1b"
      "f\x1b>\r");
  const std::string shown = shown_by("display clipboard\r");
  EXPECT_NE(shown.find("\r\n---------------- CLIPBOARD-----------------\r\nversion"),
            std::string::npos)
      << shown;
}

}  // namespace
}  // namespace yrn::test
