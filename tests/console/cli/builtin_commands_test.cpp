// The command line's own commands: where the registration installs them, and their handlers given
// the requests that the command line sends.

#include "console/cli/builtin_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <yrn/environment.h>
#include "../terminal/debug_sink.h"
#include "../terminal/placed_line.h"
#include "base/gbk.h"
#include "cli_fixture.h"
#include "console/cli/builtin_texts.h"
#include "console/cli/command_handler.h"
#include "console/cli/system_test_items.h"
#include "console/cli/templates.h"
#include "console/plane/registry.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

using Commands = std::vector<std::string>;

class BuiltinCommands : public CommandLineTest {
 protected:
  BuiltinCommands() {
    EXPECT_EQ(CFG_PlaneInit(), 0U);
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
  }

  static Commands uncompiled(std::string_view name) {
    const CmdTemplet* view_type = CLI_FindCmdTemplet(name);
    EXPECT_NE(view_type, nullptr) << name;
    if (view_type == nullptr) return {};
    CliVector* vector = CLI_VectorInit(1);
    EXPECT_EQ(CLI_UncompileCmdTree(view_type->root, *vector, view_type->index), kCliOk);
    Commands commands;
    CLI_VectorForEach<CliVector>(*vector, [&](const CliVector* tokens) {
      std::string line;
      CLI_VectorForEach<char>(*tokens, [&](const char* token) {
        line += (line.empty() ? "" : " ") + std::string(token);
      });
      commands.push_back(line);
    });
    CLI_FreeUncompiled(*vector);
    CLI_VectorFree(vector);
    return commands;
  }
};

const std::map<std::string, Commands> kInstalled = {
    {"cli_8f",
     {"display version", "display clock", "display diagnostic-information [ STRING<1-20> ]",
      "_list antitypes all", "_list elements", "_list antitypes", "_list cli-cost-memory",
      "_hidecmd"}},
    {"shell",
     {"clock datetime HH:MM:SS YYYY/MM/DD", "clock timezone STRING<1-32> { add | minus } HH:MM:SS",
      "super [ INTEGER<0-3> ]", "system-view", "quit", "language-mode { english | chinese }",
      "undo clock timezone"}},
    {"system",
     {"super password [ level INTEGER<1-3> ] { simple STRING<1-16> | cipher STRING<1-256> }",
      "undo super password [ level INTEGER<1-3> ]", "quit", "return", "sysname TEXT0",
      "undo sysname", "undo header { shell | login }", "header { shell | login } information TEXT0",
      "command-privilege level INTEGER<0-3> view STRING<1-256> TEXT0",
      "undo command-privilege view STRING<1-256> TEXT0"}},
    {"hidecmd",
     {"[ undo ] _debugging cmdline { config-message | visible-commands }", "quit", "return"}},
};

TEST_F(BuiltinCommands, InstallIntoTheViewTypesOfTheStartUpTree) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  for (uint32_t index = 0;; ++index) {
    const CmdTemplet* view_type = CLI_GetCmdTemplet(index);
    if (view_type == nullptr) break;
    const auto listed = kInstalled.find(view_type->name);
    if (listed != kInstalled.end()) {
      EXPECT_EQ(uncompiled(view_type->name), listed->second) << view_type->name;
    } else {
      // Every view type below the system view leaves by quit and return.
      EXPECT_EQ(uncompiled(view_type->name), (Commands{"quit", "return"})) << view_type->name;
    }
  }
  uint32_t slot = 0;
  EXPECT_EQ(CFG_FindModule(kCliModuleId, slot), 0U);
}

TEST_F(BuiltinCommands, RecordTheLevelsAndDirectHandlers) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  const auto records = [](std::string_view name) {
    std::vector<std::pair<uint32_t, CmdPreCheck>> found;
    CLI_VectorForEach<CmdRecord>(*CLI_FindCmdTemplet(name)->records, [&](const CmdRecord* r) {
      found.emplace_back(r->level, r->pre_check);
    });
    return found;
  };
  using Rows = std::vector<std::pair<uint32_t, CmdPreCheck>>;
  EXPECT_EQ(records("shell"), (Rows{{3, nullptr},
                                    {0, nullptr},
                                    {2, nullptr},
                                    {0, nullptr},
                                    {0, nullptr},
                                    {3, nullptr},
                                    {3, nullptr}}));
  EXPECT_EQ(records("system").front(), (std::pair<uint32_t, CmdPreCheck>{3, nullptr}));
  EXPECT_EQ(records("cli_8f").front(), (std::pair<uint32_t, CmdPreCheck>{1, CLI_ShowVersion}));
  EXPECT_EQ(records("hidecmd").front(), (std::pair<uint32_t, CmdPreCheck>{0, nullptr}));
}

struct KeywordRow {
  const char* view_type;
  const char* text;
  uint32_t oid;
  uint32_t normal;
  uint32_t undo;
};

// The first element node of the view type's tree with the text.
const CmdElement* node_of(std::string_view view_type, std::string_view text) {
  const CmdTemplet* templet = CLI_FindCmdTemplet(view_type);
  for (size_t slot = 0; slot < templet->nodes->used; ++slot) {
    const auto* node = static_cast<const CmdElement*>(templet->nodes->slots[slot]);
    if (node != nullptr && node->is_element() && text == node->descriptor->text) return node;
  }
  return nullptr;
}

TEST_F(BuiltinCommands, CarryTheKeywordValuesInBothForms) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  constexpr KeywordRow kRows[] = {
      {"hidecmd", "config-message", 0x1500401, 1, 0},
      {"hidecmd", "visible-commands", 0x1500402, 0, 1},
      {"system", "simple", 0x1500202, 0, 0},
      {"system", "cipher", 0x1500202, 7, 7},
      {"system", "login", 0x1500601, 2, 2},
      {"shell", "chinese", 0x1500703, 0, 0},
      {"shell", "add", 0x1501502, kCliNone, kCliNone},
      {"shell", "system-view", kCliNone, kCliNone, kCliNone},
  };
  for (const KeywordRow& row : kRows) {
    const CmdElement* node = node_of(row.view_type, row.text);
    ASSERT_NE(node, nullptr) << row.text;
    EXPECT_EQ(node->oid, row.oid) << row.text;
    EXPECT_EQ(node->descriptor->max, row.normal) << row.text;
    EXPECT_EQ(node->descriptor->min, row.undo) << row.text;
  }
}

TEST_F(BuiltinCommands, CarryTheExtendedRecordsOfEachCommand) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  const auto extended = [](std::string_view view_type, size_t record) {
    const CmdRecord* found =
        CLI_VectorSlot<CmdRecord>(*CLI_FindCmdTemplet(view_type)->records, record);
    std::vector<std::array<uint32_t, 4>> rows;
    CLI_VectorForEach<ExtendCmdElement>(*found->extended, [&](const ExtendCmdElement* e) {
      rows.push_back({e->oid, e->type, e->normal_value, e->undo_value});
    });
    return rows;
  };
  using Rows = std::vector<std::array<uint32_t, 4>>;
  EXPECT_EQ(extended("system", 4), (Rows{{0x1500501, kExtendValue, 0, 1}}));  // sysname
  EXPECT_EQ(extended("system", 5), extended("system", 4));                    // undo sysname
  EXPECT_TRUE(extended("system", 2).empty());                                 // quit
  EXPECT_EQ(extended("cli_8f", 7), (Rows{{kOidDiagViewInstance, kExtendViewName, 0, 0},
                                         {kOidDiagViewName, kExtendPromptName, 0, 0}}));
}

TEST_F(BuiltinCommands, QuitReachesOnlyTheViewTypesMadeBeforeTheRegistration) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  ASSERT_EQ(CLI_CreateCmdTemplet("late-view", nullptr, kViewProtocol), kCliOk);
  EXPECT_TRUE(uncompiled("late-view").empty());
}

TEST_F(BuiltinCommands, LeaveTheParserCacheCommandsToTheirOwnRegistrations) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  for (const auto& [view_type, commands] : kInstalled) {
    EXPECT_EQ(uncompiled(view_type), commands);  // none of them is there yet
  }
  ASSERT_EQ(CLI_RegParserCacheCmd(), kCliOk);
  ASSERT_EQ(CLI_RegResetParserCacheCmd(), kCliOk);
  ASSERT_EQ(CLI_RegDisplayParserCmd(), kCliOk);
  const auto has = [](std::string_view view_type, const std::string& command) {
    return std::ranges::count(uncompiled(view_type), command) == 1;
  };
  EXPECT_TRUE(has("system", "[ undo ] parser cache"));
  EXPECT_TRUE(has("shell", "reset parser cache"));
  EXPECT_TRUE(has("cli_8f", "display parser statistic"));
  EXPECT_TRUE(has("hidecmd", "display parser _verbose"));
  EXPECT_EQ(uncompiled("hidecmd").size(), 4U);
}

class BareTables : public CommandLineTest {};  // the tables without the view tree

TEST_F(BareTables, FailTheRegistrationWithoutTheViewTypes) {
  EXPECT_EQ(CFG_PlaneInit(), 0U);
  EXPECT_EQ(CLI_RegCmds(), kCliRefused);
}

// A request as the command line sends it: one block of records, a terminal and the command
// operation.
struct Record {
  uint32_t oid;
  uint32_t value = 0;
  std::string text = {};
};

CfgMsg* request_of(uint32_t terminal, const std::vector<Record>& records) {
  CfgMsg* message = nullptr;
  EXPECT_EQ(CFG_CreateMsg(kCliModuleId, 0, message), 0U);
  CFG_SetTermIndex(message, terminal);
  CFG_SetMsgOpType(message, kCfgOpCommand);
  for (const Record& record : records) {
    if (record.text.empty()) {
      EXPECT_EQ(CFG_AddMsgPara(message, 0, record.oid, kCfgParaU32, record.value, 4), 0U);
    } else {
      EXPECT_EQ(CFG_AddMsgPara(message, 0, record.oid, kCfgParaString,
                               ByteView(reinterpret_cast<const uint8_t*>(record.text.data()),
                                        record.text.size())),
                0U);
    }
  }
  return message;
}

struct Answer {
  uint32_t result;
  uint32_t error;
  uint32_t index;
  bool request_returned;
};

Answer handle(uint32_t terminal, const std::vector<Record>& records) {
  CfgMsg* request = request_of(terminal, records);
  CfgMsg* reply = nullptr;
  const uint32_t result = CLI_CfgMsgProc(request, reply);
  Answer answer{result, 0, 0, reply == request};
  CFG_GetMsgError(reply, answer.error, answer.index);
  CFG_FreeMsg(reply);
  return answer;
}

constexpr uint32_t kTerminal = 3;

class BuiltinHandlers : public BuiltinCommands {
 protected:
  DebugSinkRecorder sink;
};

TEST_F(BuiltinHandlers, AnswerAnUnknownCommandWithErrorFiveInTheRequest) {
  for (const uint32_t command : {9U, 16U, 0U, 255U}) {
    const Answer answer = handle(kTerminal, {{0x1500001 | (command << 8), 1}});
    EXPECT_EQ(answer.result, 0U) << command;
    EXPECT_EQ(answer.error, kCliUnknownCommand) << command;
    EXPECT_EQ(answer.index, kCfgWholeRequest) << command;
    EXPECT_TRUE(answer.request_returned) << command;
  }
}

TEST_F(BuiltinHandlers, RefuseTheSystemViewBelowLevelFour) {
  for (const uint32_t level : {1U, 2U, 3U}) {
    const Answer answer = handle(kTerminal, {{kOidSysViewLevel, level}});
    EXPECT_EQ(answer.result, 0U) << level;
    EXPECT_EQ(answer.error, 0U) << level;
    EXPECT_FALSE(answer.request_returned) << level;
  }
  const Answer entered = handle(kTerminal, {{kOidSysViewLevel, 4}});
  EXPECT_EQ(entered.result, 1U);
  EXPECT_EQ(entered.error, kCliCommandFailed);
}

TEST_F(BuiltinHandlers, ReportTheDiagnosticsOfALineThatCannotBeFound) {
  const Answer answer = handle(kTerminal, {{kOidDiagAll}, {kOidDiagViewInstance, 0, "system"}});
  EXPECT_EQ(answer.result, 1U);
  EXPECT_EQ(answer.error, 0U);
  EXPECT_EQ(sink.taken(), (std::vector<std::string>{"\r\nCan't get line control block.\r\n"}));
}

TEST_F(BuiltinHandlers, NameAnUnknownModuleAndRestorePagingAndTheBatchFlag) {
  for (const uint32_t screen_length : {0U, 24U}) {
    const PlacedLine line(kTerminal, screen_length);
    const Answer answer = handle(kTerminal, {{kOidDiagAll},
                                             {kOidDiagModule, 0, "nosuch"},
                                             {kOidDiagViewInstance, 0, "system"},
                                             {kOidDiagViewName, 0, "system"}});
    EXPECT_EQ(answer.result, 0U);
    EXPECT_EQ(sink.taken(),
              (std::vector<std::string>{"\r\nModuleName : nosuch is not registered\r\n"}));
    EXPECT_EQ(line.record()->ulScreenLength, screen_length);
    EXPECT_EQ(line.record()->usBatchRun, 0U);
  }
}

TEST_F(BuiltinHandlers, StopTheDiagnosticsAtARecordOfAnotherCommand) {
  const PlacedLine line(kTerminal, 24);
  const Answer answer = handle(kTerminal, {{kOidDiagAll}, {0x1501a05, 1}});
  EXPECT_EQ(answer.result, 1U);
  const std::vector<std::string> shown = sink.taken();
  ASSERT_EQ(shown.size(), 1U);  // the report of the record, and no display
  EXPECT_NE(shown[0].find("Assert"), std::string::npos);
  EXPECT_EQ(line.record()->ulScreenLength, 24U);
}

TEST_F(BuiltinHandlers, AcceptAModuleNameThatBeginsExactlyOneModule) {
  const SysTestCmd command{0, 0, "display ip routing-table"};
  SysTestItemReg ip{.id = 0x1234,
                    .name = "Display-Ip",
                    .english_help = "e",
                    .chinese_help = "c",
                    .count = 1,
                    .commands = &command};
  SysTestItemReg ipx = ip;
  ipx.id = 0x1235;
  std::snprintf(ipx.name, sizeof ipx.name, "%s", "Display-Ipx");
  SysTestItemReg route = ip;
  route.id = 0x1236;
  std::snprintf(route.name, sizeof route.name, "%s", "Route");
  for (const SysTestItemReg* item : {&ip, &ipx, &route}) ASSERT_EQ(CLI_RegSysTestItem(item), 0U);
  const std::pair<const char*, uint32_t> cases[] = {
      {"route", 0},        {"RO", 0},   {"display-ipx", 0}, {"display-ip", 1},
      {"Display-Diag", 1}, {"disp", 1}, {"x", 1},           {"routeroute-routeroute", 1},
  };
  for (const auto& [word, result] : cases) {
    EXPECT_EQ(CLI_CheckDiagModule(word, nullptr, nullptr), result) << word;
  }
}

TEST_F(BuiltinHandlers, ShowTheVersionBannerAsDisplayOutput) {
  EXPECT_EQ(CLI_ShowVersion(nullptr, kTerminal), 1U);
  const std::vector<std::string> shown = sink.taken();
  ASSERT_EQ(shown.size(), 1U);
  const std::string& banner = shown[0];
  EXPECT_EQ(banner.rfind("\r\nyrnapi", 0), 0U);
  EXPECT_NE(banner.find(std::string("Version ") + YRN_API_GetVersion() + "\r\n"),
            std::string::npos);
  size_t lines = 0;
  for (size_t at = 2; (at = banner.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 4U);
  EXPECT_EQ(banner.substr(banner.size() - 2), "\r\n");
}

TEST_F(BuiltinHandlers, LeaveOutTheVersionLinesPastTheBudget) {
  const std::string full = CLI_BuildVersionText("\r\n", 512);
  const size_t first_line = full.find("\r\n", 2) + 2;
  EXPECT_EQ(CLI_BuildVersionText("\r\n", first_line + 1), full.substr(0, first_line));
  EXPECT_EQ(CLI_BuildVersionText("\r\n", 2), "");
}

TEST_F(BuiltinHandlers, EndTheElementListingAtTheFirstPagedLineOfALineWithoutSession) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  EXPECT_EQ(CLI_ShowViewElements(kTerminal, *CLI_FindCmdTemplet("shell")), 1U);
  EXPECT_EQ(sink.taken(),
            (std::vector<std::string>{
                "\r\n____________________________________________________________\r\n\r\n"}));
}

TEST(BuiltinTexts, EveryChineseTextLeavesInGbkThatConvertsBackToItsSource) {
  std::string all;
  std::vector<std::string> expected;
  const auto add = [&](const char* chinese) {
    all += to_gbk(chinese) + std::string(1, '\0');
    expected.emplace_back(chinese);
  };
  for (const auto& row : cli_common_texts()) add(row.chinese);
  for (const auto& row : cli_own_texts()) add(row.chinese);
  for (const auto& row : cli_super_password_texts()) add(row.chinese);
  for (const auto& note : cli_builtin_notes()) add(note.chinese);
  const TempDir directory;
  write_file(directory / "gbk", all);
  const std::string utf8 = must_run("iconv -f GBK -t UTF-8 " + directory / "gbk");
  std::vector<std::string> converted;
  for (size_t start = 0; start < utf8.size();) {
    const size_t end = utf8.find('\0', start);
    converted.push_back(utf8.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(converted, expected);
}

TEST(BuiltinTexts, NumberTheRowsOfEachTableInOrder) {
  const auto in_order = [](auto rows) {
    for (uint32_t i = 0; i < rows.size(); ++i) {
      if (rows[i].row != i || rows[i].english == nullptr || *rows[i].chinese == '\0') return false;
    }
    return true;
  };
  EXPECT_TRUE(in_order(cli_common_texts()));
  EXPECT_TRUE(in_order(cli_own_texts()));
  EXPECT_TRUE(in_order(cli_super_password_texts()));
  EXPECT_STREQ(cli_own_texts()[76].english, " System hardware and software version information");
}

}  // namespace
}  // namespace yrn::test
