// The command line's own commands: where the registration installs them, and their handlers given
// the requests that the command line sends.

#include "console/cli/builtin_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <yrn/environment.h>
#include "../terminal/placed_line.h"
#include "base/gbk.h"
#include "cli_fixture.h"
#include "console/cli/availability.h"
#include "console/cli/banners.h"
#include "console/cli/builtin_texts.h"
#include "console/cli/candidates.h"
#include "console/cli/clock_settings.h"
#include "console/cli/command_caches.h"
#include "console/cli/command_handler.h"
#include "console/cli/command_message.h"
#include "console/cli/command_privilege.h"
#include "console/cli/help.h"
#include "console/cli/input_line.h"
#include "console/cli/matching.h"
#include "console/cli/super_passwords.h"
#include "console/cli/system_settings.h"
#include "console/cli/system_test_items.h"
#include "console/cli/templates.h"
#include "console/cli/view_changes.h"
#include "console/config_file/build_run.h"
#include "console/config_file/sections.h"
#include "console/plane/exchange.h"
#include "console/plane/registry.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/command_log.h"
#include "console/terminal/session_access.h"
#include "os/memory/allocate.h"
#include "support/library/debug_sink.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

using Commands = std::vector<std::string>;

// Checks the command line's own commands in three ways: by reading the tables that CLI_RegCmds
// fills, by handing built request messages to CLI_CfgMsgProc, and by typing whole lines on the
// configuration file's terminal. This base fixture brings up the configuration plane and the view
// types but leaves CLI_RegCmds to the tests or to a derived fixture, so a test can look at the
// state before and after registration. The handler tests run on request_of and handle and read the
// replies and the captured output. The typed tests need the terminal's state made first, then the
// registration, then a view to type in. Several of them change global switches, which have to be
// put back afterwards.
class BuiltinCommands : public CommandLineTest {
 protected:
  BuiltinCommands() {
    EXPECT_EQ(CFG_PlaneInit(), 0U);
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
  }

  // Turns the command tree of a view type back into readable lines, one per command, in the order
  // of the tree walk. An unknown name records a failure and gives an empty list instead of
  // following a null pointer.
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
        // The first word gets no blank before it, so the tokens "display" and "clock" become
        // "display clock".
        line += (line.empty() ? "" : " ") + std::string(token);
      });
      commands.push_back(line);
    });
    // The token lists inside the vector are released before the vector that holds them; the lines
    // returned are copies and outlive both.
    CLI_FreeUncompiled(*vector);
    CLI_VectorFree(vector);
    return commands;
  }
};

// The expected lines stand in tree order, which is not the order of the records. In "cli_8f" the
// three display commands come together because they share their first word, while their records
// stand at 0, 5 and 7. A command added to a listed view type has to be added here too, at the
// place the tree gives it.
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
  // The number of view types is not written down: the walk ends at the first index without one. A
  // view type added to the start-up tree is therefore checked as well, and fails unless it is
  // listed or has just quit and return.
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
  // The registration must also enter the module in the configuration plane; the slot it gets is
  // not checked.
  EXPECT_EQ(CFG_FindModule(kCliModuleId, slot), 0U);
}

TEST_F(BuiltinCommands, RecordTheLevelsAndDirectHandlers) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  // Lists level and direct handler of each record in the order in which the commands were
  // registered. The view type must exist, since the lookup is followed without a check.
  const auto records = [](std::string_view name) {
    std::vector<std::pair<uint32_t, CmdPreCheck>> found;
    CLI_VectorForEach<CmdRecord>(*CLI_FindCmdTemplet(name)->records, [&](const CmdRecord* r) {
      found.emplace_back(r->level, r->pre_check);
    });
    return found;
  };
  using Rows = std::vector<std::pair<uint32_t, CmdPreCheck>>;
  // A null entry means that the command has no direct handler. For shell the third row is
  // system-view and the fourth is quit, the two that do have one.
  EXPECT_EQ(records("shell"), (Rows{{3, nullptr},
                                    {0, nullptr},
                                    {2, CLI_SysViewCheck},
                                    {0, CLI_QuitUserView},
                                    {0, nullptr},
                                    {3, nullptr},
                                    {3, nullptr}}));
  EXPECT_EQ(records("system"), (Rows{{3, nullptr},
                                     {3, nullptr},
                                     {2, CLI_QuitCmd},
                                     {2, CLI_ReturnCmd},
                                     {2, nullptr},
                                     {2, nullptr},
                                     {2, nullptr},
                                     {2, CLI_HeaderInput},
                                     {3, nullptr},
                                     {3, nullptr}}));
  // The last row is display diagnostic-information, with level 1 and no direct handler, so it
  // stands at index 7 here although the tree lists it third.
  EXPECT_EQ(records("cli_8f"), (Rows{{1, CLI_ShowVersion},
                                     {0, CLI_ShowAllAntitypes},
                                     {0, CLI_ShowElements},
                                     {0, CLI_ShowAntitypes},
                                     {0, CLI_ShowCostMemory},
                                     {1, CLI_ShowClock},
                                     {2, CLI_EnterHideCmd},
                                     {1, nullptr}}));
  // Just the first record is compared here, the one of _debugging; quit and return come after it
  // in this view type.
  EXPECT_EQ(records("hidecmd").front(), (std::pair<uint32_t, CmdPreCheck>{0, nullptr}));
}

struct KeywordRow {
  const char* view_type;
  const char* text;
  uint32_t oid;
  // The value for the plain form of the command, compared with the descriptor's max.
  uint32_t normal;
  // The value for the undo form, compared with the descriptor's min. The pair config-message 1, 0
  // and visible-commands 0, 1 shows why both are needed: undo turns the first switch off and the
  // second one on.
  uint32_t undo;
};

// The first element node of the view type's tree with the text.
const CmdElement* node_of(std::string_view view_type, std::string_view text) {
  // The view type must exist, because its nodes are read without a check. A text that several
  // commands share finds the node in the lowest slot, so such words need a scan of their own.
  const CmdTemplet* templet = CLI_FindCmdTemplet(view_type);
  for (size_t slot = 0; slot < templet->nodes->used; ++slot) {
    const auto* node = static_cast<const CmdElement*>(templet->nodes->slots[slot]);
    // The order of the conditions matters: slots may be empty and not each node is an element, so
    // the descriptor is read last.
    if (node != nullptr && node->is_element() && text == node->descriptor->text) return node;
  }
  return nullptr;
}

TEST_F(BuiltinCommands, CarryTheKeywordValuesInBothForms) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  // Keywords that share an object id are told apart by value: simple gives 0 and cipher gives 7
  // under 0x1500202. A word that sends nothing, such as system-view, has kCliNone in all three
  // places.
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
    // For a keyword the range fields of the descriptor hold the two values instead of bounds: max
    // the normal one and min the undo one.
    EXPECT_EQ(node->descriptor->max, row.normal) << row.text;
    EXPECT_EQ(node->descriptor->min, row.undo) << row.text;
  }
}

TEST_F(BuiltinCommands, CarryTheExtendedRecordsOfEachCommand) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  // Gives the extended elements of one record as rows of oid, type, normal value and undo value.
  // The record is picked by its place in registration order, so a command registered earlier than
  // the ones used below shifts these indexes.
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
  // One row serves both forms of sysname: the normal value 0 and the undo value 1 under the same
  // oid let the handler tell setting from undoing.
  EXPECT_EQ(extended("system", 4), (Rows{{0x1500501, kExtendValue, 0, 1}}));  // sysname
  EXPECT_EQ(extended("system", 5), extended("system", 4));                    // undo sysname
  EXPECT_TRUE(extended("system", 2).empty());                                 // quit
  EXPECT_EQ(extended("cli_8f", 7), (Rows{{kOidDiagViewInstance, kExtendViewName, 0, 0},
                                         {kOidDiagViewName, kExtendPromptName, 0, 0}}));
}

TEST_F(BuiltinCommands, QuitReachesOnlyTheViewTypesMadeBeforeTheRegistration) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  // The view type is made after CLI_RegCmds has run, so nothing installs quit and return in it.
  // Code that adds view types later has to give them these commands itself.
  ASSERT_EQ(CLI_CreateCmdTemplet("late-view", nullptr, kViewProtocol), kCliOk);
  EXPECT_TRUE(uncompiled("late-view").empty());
}

TEST_F(BuiltinCommands, LeaveTheParserCacheCommandsToTheirOwnRegistrations) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  // The comparison with kInstalled comes before the three further registrations, because they add
  // commands to the same view types and the lists would no longer match.
  for (const auto& [view_type, commands] : kInstalled) {
    EXPECT_EQ(uncompiled(view_type), commands);  // none of them is there yet
  }
  ASSERT_EQ(CLI_RegParserCacheCmd(), kCliOk);
  ASSERT_EQ(CLI_RegResetParserCacheCmd(), kCliOk);
  ASSERT_EQ(CLI_RegDisplayParserCmd(), kCliOk);
  const auto has = [](std::string_view view_type, const std::string& command) {
    // Asking for exactly one match also catches a command that was installed twice.
    return std::ranges::count(uncompiled(view_type), command) == 1;
  };
  EXPECT_TRUE(has("system", "[ undo ] parser cache"));
  EXPECT_TRUE(has("shell", "reset parser cache"));
  EXPECT_TRUE(has("cli_8f", "display parser statistic"));
  EXPECT_TRUE(has("hidecmd", "display parser _verbose"));
  // The three commands that CLI_RegCmds installs in hidecmd and the one added here make four.
  EXPECT_EQ(uncompiled("hidecmd").size(), 4U);
}

class BareTables : public CommandLineTest {};  // the tables without the view tree

TEST_F(BareTables, FailTheRegistrationWithoutTheViewTypes) {
  // With the plane up, the refusal below comes from the absent view types and not from a plane
  // that was not initialised.
  EXPECT_EQ(CFG_PlaneInit(), 0U);
  EXPECT_EQ(CLI_RegCmds(), kCliRefused);
}

// A request as the command line sends it: one block of records, a terminal and the command
// operation.
struct Record {
  uint32_t oid;
  uint32_t value = 0;
  // Decides the kind of parameter: a filled text is sent as a string and the value is ignored, an
  // empty text sends the value as a 32-bit number. An empty string can therefore not be sent with
  // this helper.
  std::string text = {};
};

// Builds the request in the order of the given records and returns it to the caller, who has to
// hand it on or release it.
CfgMsg* request_of(uint32_t terminal, const std::vector<Record>& records) {
  CfgMsg* message = nullptr;
  EXPECT_EQ(CFG_CreateMsg(kCliModuleId, 0, message), 0U);
  CFG_SetTermIndex(message, terminal);
  CFG_SetMsgOpType(message, kCfgOpCommand);
  for (const Record& record : records) {
    if (record.text.empty()) {
      EXPECT_EQ(CFG_AddMsgPara(message, 0, record.oid, kCfgParaU32, record.value, 4), 0U);
    } else {
      // The length is that of the text without its closing zero, so a handler has to go by the
      // parameter's length.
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
  // True if the reply is the very message that was sent, as happens for an unknown command; false
  // if the handler answered with another one.
  bool request_returned;
};

Answer handle(uint32_t terminal, const std::vector<Record>& records) {
  CfgMsg* request = request_of(terminal, records);
  CfgMsg* reply = nullptr;
  const uint32_t result = CLI_CfgMsgProc(request, reply);
  // The pointers are compared while the reply still exists; after CFG_FreeMsg the comparison would
  // mean nothing.
  Answer answer{result, 0, 0, reply == request};
  CFG_GetMsgError(reply, answer.error, answer.index);
  // Just the reply is released. When the request itself came back, both names stand for one
  // message, and releasing both would free it twice.
  CFG_FreeMsg(reply);
  return answer;
}

constexpr uint32_t kTerminal = 3;

class BuiltinHandlers : public BuiltinCommands {
 protected:
  // Collects what the handlers display. Taking the output also empties it, so a test that loops
  // sees just the output of the current pass.
  DebugSinkRecorder sink;
};

TEST_F(BuiltinHandlers, AnswerAnUnknownCommandWithErrorFiveInTheRequest) {
  for (const uint32_t command : {9U, 16U, 0U, 255U}) {
    // The command number sits in the second lowest byte of the object id: 9 gives 0x1500901, 16
    // gives 0x1501001 and 255 gives 0x150ff01. The numbers chosen lie between, before and after
    // the handled ones.
    const Answer answer = handle(kTerminal, {{0x1500001 | (command << 8), 1}});
    EXPECT_EQ(answer.result, 0U) << command;
    EXPECT_EQ(answer.error, kCliUnknownCommand) << command;
    EXPECT_EQ(answer.index, kCfgWholeRequest) << command;
    EXPECT_TRUE(answer.request_returned) << command;
  }
}

TEST_F(BuiltinHandlers, SendEachCommandToItsHandler) {
  // Each row pairs a request with the result and the error of its reply. The failing rows go
  // straight to the handler, so they show that it checks lengths and values itself, even where the
  // check of the typed word would have refused them earlier.
  const struct {
    std::vector<Record> records;
    uint32_t result;
    uint32_t error;
  } rows[] = {
      {{{0x1500201, 2}, {0x1500202, 7}, {0x1500203, 0, std::string(24, 'A')}},
       1,
       kCliCommandFailed},  // a cipher that does not decipher
      {{{0x1500401, 1}}, 0, 0},
      {{{0x1500502, 0, std::string(31, 'n')}}, 1, kCliCommandFailed},  // sysname too long
      {{{0x1500601, 3}}, 1, kCliCommandFailed},                        // no such banner kind
      {{{0x1500701, 0}}, 0, 0},
      {{{0x1501101, 0, "12:00:00"}, {0x1501102, 0, "2026/01/01"}}, 0, 0},  // the host's clock stays
      {{{0x1501501, 0, std::string(33, 'z')}, {0x1501502}, {0x1501504, 0, "01:00:00"}},
       1,
       kCliCommandFailed},  // zone name too long
  };
  for (const auto& row : rows) {
    const Answer answer = handle(kTerminal, row.records);
    // The oid of the last record names the failing row, in the hexadecimal form used in the table.
    EXPECT_EQ(answer.result, row.result) << std::hex << row.records.back().oid;
    EXPECT_EQ(answer.error, row.error) << std::hex << row.records.back().oid;
    EXPECT_FALSE(answer.request_returned) << std::hex << row.records.back().oid;
  }
  // The row with 0x1500401 and value 1 switched the verbose messages on. The switch is global, so
  // it is put back for the tests that follow.
  EXPECT_EQ(g_ulCliVerbose, 1U);
  g_ulCliVerbose = 0;
}

TEST_F(BuiltinHandlers, SwitchShowAndClearTheParserCache) {
  EXPECT_EQ(handle(kTerminal, {{0x1501201, 0}}).result, 0U);
  EXPECT_EQ(CLI_GetParserCache(), 0U);
  // The cache is switched off first and on last, so both directions are seen and the display below
  // can report it as enabled.
  EXPECT_EQ(handle(kTerminal, {{0x1501201, 1}}).result, 0U);
  EXPECT_EQ(CLI_GetParserCache(), 1U);

  // Hits and misses get different counts, so that a display which swapped them would fail the
  // search for "2 hits, 1 misses".
  g_stCliParseCounters = {.commands = 4, .parsed = 6, .cache_hits = 2, .cache_misses = 1};
  EXPECT_EQ(handle(kTerminal, {{0x1501202}}).result, 0U);
  std::string shown;
  // The display may arrive in several pieces; joining them keeps the search from depending on
  // where they are cut.
  for (const std::string& piece : sink.taken()) shown += piece;
  EXPECT_NE(shown.find("Parser cache:enabled, 2 hits, 1 misses"), std::string::npos) << shown;

  EXPECT_EQ(handle(kTerminal, {{0x1501204, 0}}).result, 0U);
  EXPECT_EQ(g_stCliParseCounters.cache_hits, 0U);
  EXPECT_EQ(g_stCliParseCounters.parsed, 0U);
}

TEST_F(BuiltinHandlers, RefuseTheSystemViewBelowLevelFour) {
  // The two outcomes tell the paths apart: levels 1 to 3 answer with result 0 and no error, while
  // level 4 gives result 1 and kCliCommandFailed on this terminal, for which the test sets up no
  // line.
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

TEST_F(BuiltinHandlers, RefusePrivilegeChangesOfALineWithoutState) {
  EXPECT_EQ(handle(kTerminal, {{0x1500302, 2}}).result, 1U);  // no view to enter
  // Level 16 lies above the levels 0 to 3 that the super command accepts.
  const Answer above = handle(kTerminal, {{0x1500302, 16}});
  EXPECT_EQ(above.result, 1U);
  EXPECT_EQ(above.error, kCliCommandFailed);
  const Answer privilege =
      handle(kTerminal, {{0x1500801, 0, "system"}, {0x1500802, 2}, {0x1500804, 0, "sysname"}});
  EXPECT_EQ(privilege.result, 1U);
  EXPECT_EQ(privilege.error, kCliCommandFailed);
}

TEST_F(BuiltinHandlers, ReportTheDiagnosticsOfALineThatCannotBeFound) {
  const Answer answer = handle(kTerminal, {{kOidDiagAll}, {kOidDiagViewInstance, 0, "system"}});
  // The result is 1 but the reply carries no error, so the displayed text is the one place that
  // tells the cause.
  EXPECT_EQ(answer.result, 1U);
  EXPECT_EQ(answer.error, 0U);
  EXPECT_EQ(sink.taken(), (std::vector<std::string>{"\r\nCan't get line control block.\r\n"}));
}

TEST_F(BuiltinHandlers, NameAnUnknownModuleAndRestorePagingAndTheBatchFlag) {
  // The two lengths cover a line without paging and one with it. Whatever the display does to the
  // paging meanwhile, the line has to end with the length it started with, not with a fixed
  // default.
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
  // The second record belongs to command number 0x1a and not to the diagnostics. It ends the
  // handling with result 1, before a display starts.
  const Answer answer = handle(kTerminal, {{kOidDiagAll}, {0x1501a05, 1}});
  EXPECT_EQ(answer.result, 1U);
  const std::vector<std::string> shown = sink.taken();
  ASSERT_EQ(shown.size(), 1U);  // the report of the record, and no display
  EXPECT_NE(shown[0].find("Assert"), std::string::npos);
  EXPECT_EQ(line.record()->ulScreenLength, 24U);
}

TEST_F(BuiltinHandlers, AcceptAModuleNameThatBeginsExactlyOneModule) {
  // The items registered below point to this command, so it has to stay alive while they are used.
  const SysTestCmd command{0, 0, "display ip routing-table"};
  SysTestItemReg ip{.id = 0x1234,
                    .name = "Display-Ip",
                    .english_help = "e",
                    .chinese_help = "c",
                    .count = 1,
                    .commands = &command};
  // The copies share help texts and commands with the first item and differ in id and name, which
  // is what the matching is tested on.
  SysTestItemReg ipx = ip;
  ipx.id = 0x1235;
  std::snprintf(ipx.name, sizeof ipx.name, "%s", "Display-Ipx");
  SysTestItemReg route = ip;
  route.id = 0x1236;
  std::snprintf(route.name, sizeof route.name, "%s", "Route");
  for (const SysTestItemReg* item : {&ip, &ipx, &route}) ASSERT_EQ(CLI_RegSysTestItem(item), 0U);
  // Result 0 accepts the word. Case does not count, so "RO" finds Route. "display-ip" is refused
  // although it is the full name of one item, because it also begins Display-Ipx: an exact match
  // gets no preference. "routeroute-routeroute" has 21 characters, one more than STRING<1-20>
  // allows.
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
  // Searching backwards from position 0 can match just at the start, so this is a test for the
  // beginning of the banner.
  EXPECT_EQ(banner.rfind("\r\nyrnapi", 0), 0U);
  EXPECT_NE(banner.find(std::string("Version ") + YRN_API_GetVersion() + "\r\n"),
            std::string::npos);
  size_t lines = 0;
  // The search starts at 2 to pass over the line break that opens the banner; each break found
  // after it closes one line.
  for (size_t at = 2; (at = banner.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 4U);
  EXPECT_EQ(banner.substr(banner.size() - 2), "\r\n");
}

TEST_F(BuiltinHandlers, LeaveOutTheVersionLinesPastTheBudget) {
  const std::string full = CLI_BuildVersionText("\r\n", 512);
  // The offset just past the first line, with the opening break and the closing one counted in.
  const size_t first_line = full.find("\r\n", 2) + 2;
  // The second line does not fit in this budget and is left out whole instead of being cut. With a
  // budget of 2 not even the opening break is written.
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

// The texts are converted in one run of iconv, joined with zero bytes that the conversion leaves
// as they are. Comparing the full lists keeps a lost or shifted text from passing.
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
    // Each text was written with a closing zero, so the search ends at its own end, and the next
    // text starts one byte later.
    const size_t end = utf8.find('\0', start);
    converted.push_back(utf8.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(converted, expected);
}

TEST(BuiltinTexts, NumberTheRowsOfEachTableInOrder) {
  const auto in_order = [](auto rows) {
    for (uint32_t i = 0; i < rows.size(); ++i) {
      // The row number must equal the position, since the tables are read by index. The English
      // text may be empty but not null; the Chinese one must have at least one character.
      if (rows[i].row != i || rows[i].english == nullptr || *rows[i].chinese == '\0') return false;
    }
    return true;
  };
  EXPECT_TRUE(in_order(cli_common_texts()));
  EXPECT_TRUE(in_order(cli_own_texts()));
  EXPECT_TRUE(in_order(cli_super_password_texts()));
  // Fixes one known row by its index, so that a row inserted before it is noticed even if the
  // numbering was adjusted. The leading blank is part of the text.
  EXPECT_STREQ(cli_own_texts()[76].english, " System hardware and software version information");
}

TEST_F(BuiltinCommands, GiveTheParameterWordsTheirChecksAndHelp) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  const auto callbacks = [](std::string_view view_type, std::string_view text) {
    const CmdElement* node = node_of(view_type, text);
    EXPECT_NE(node, nullptr) << text;
    return node == nullptr ? std::pair<CmdCheckCallback, CmdHelpCallback>{}
                           : std::pair{node->descriptor->check, node->descriptor->help};
  };
  using Callbacks = std::pair<CmdCheckCallback, CmdHelpCallback>;
  // The node's text is "TEXT", although the uncompiled commands show TEXT0. Several commands of
  // system have such a word; node_of returns the first, which is the one of sysname.
  EXPECT_EQ(callbacks("system", "TEXT"), (Callbacks{CLI_CheckSysname, nullptr}));
  EXPECT_EQ(callbacks("cli_8f", "STRING<1-20>"),
            (Callbacks{CLI_CheckDiagModule, CLI_HelpDiagModule}));
  // The password word and the view-name word are both strings of "system".
  std::vector<Callbacks> strings;
  const CmdTemplet* system = CLI_FindCmdTemplet("system");
  // These words share one text, so node_of would show just one of them. The scan collects the
  // callbacks of each node with that text.
  for (size_t slot = 0; slot < system->nodes->used; ++slot) {
    const auto* node = static_cast<const CmdElement*>(system->nodes->slots[slot]);
    if (node != nullptr && node->is_element() &&
        std::string_view(node->descriptor->text) == "STRING<1-256>") {
      strings.emplace_back(node->descriptor->check, node->descriptor->help);
    }
  }
  EXPECT_EQ(std::ranges::count(strings, Callbacks{CLI_CheckSuperPassword, CLI_HelpSuperPassword}),
            1);
  // The view name occurs in command-privilege and in its undo form. Whether the tree keeps one
  // node or two for it is left open, so at least one is asked for.
  EXPECT_GE(std::ranges::count(strings, Callbacks{CLI_CheckViewName, CLI_HelpViewName}), 1);
}

TEST_F(BuiltinCommands, HideTheDeveloperCommandsFromHelpAndCloseHidecmdInMonitor) {
  ASSERT_EQ(CLI_RegCmds(), kCliOk);
  for (const char* text : {"_list", "_hidecmd"}) {
    const CmdElement* node = node_of("cli_8f", text);
    ASSERT_NE(node, nullptr) << text;
    // A node with fewest 0 is one that help leaves out while the hide switch is on; ordinary words
    // such as display have 1.
    EXPECT_EQ(node->fewest, 0U) << text;
  }
  EXPECT_EQ(node_of("cli_8f", "display")->fewest, 1U);
  const CmdElement& hidecmd = *node_of("cli_8f", "_hidecmd");
  // The same node is closed in one mode and open in another, so the answer depends on the mode and
  // not on the command alone.
  EXPECT_EQ(CLI_IsCmdEnabled(*CLI_FindCmdMode("monitor"), hidecmd), 0U);
  EXPECT_EQ(CLI_IsCmdEnabled(*CLI_FindCmdMode("visit"), hidecmd), 1U);
}

// Keywords of a help list, in order.
std::vector<std::string> keywords_of(CliVector* help) {
  std::vector<std::string> keywords;
  if (help == nullptr) return keywords;
  CLI_VectorForEach<CmdHelpItem>(
      *help, [&](const CmdHelpItem* item) { keywords.emplace_back(item->keyword); });
  CLI_FreeHelpList(help);
  return keywords;
}

TEST_F(BuiltinCommands, OfferTheViewTypesAndTheDiagnosticModulesAsHelp) {
  CliVector* help = nullptr;
  EXPECT_EQ(CLI_HelpViewName("?", nullptr, nullptr, &help), 0U);
  ASSERT_NE(help, nullptr);
  std::map<std::string, std::string> texts;
  CLI_VectorForEach<CmdHelpItem>(
      *help, [&](const CmdHelpItem* item) { texts[item->keyword] = item->help_text; });
  CLI_FreeHelpList(help);
  // Checked before the lookups below, because operator[] adds an absent key with an empty text.
  // That also makes a missing view type fail its comparison instead of stopping the test.
  EXPECT_EQ(texts.count("cli_8f"), 0U);
  EXPECT_EQ(texts["shell"], "Shell view");
  EXPECT_EQ(texts["system"], "System view ");
  EXPECT_EQ(texts["user-interface"], "User-interface view");
  help = nullptr;
  EXPECT_EQ(CLI_HelpViewName("sys", nullptr, nullptr, &help), 0U);
  EXPECT_EQ(keywords_of(help), (std::vector<std::string>{"system"}));

  help = nullptr;
  EXPECT_EQ(CLI_HelpDiagModule("?", nullptr, nullptr, &help), 0U);
  const std::vector<std::string> modules = keywords_of(help);
  ASSERT_FALSE(modules.empty());
  // The module name is optional in display diagnostic-information, so the help closes with the
  // choice to end the line there.
  EXPECT_EQ(modules.back(), "<cr>");
  EXPECT_EQ(std::ranges::count(modules, "Display-Diag"), 0);
  help = nullptr;
  // A word that begins no module is not an error: the result is 0 and the list is empty. The 21
  // characters below are too long, which gives 1 and leaves the list null.
  EXPECT_EQ(CLI_HelpDiagModule("x", nullptr, nullptr, &help), 0U);
  EXPECT_TRUE(keywords_of(help).empty());
  help = nullptr;
  EXPECT_EQ(CLI_HelpDiagModule("routeroute-routeroute", nullptr, nullptr, &help), 1U);
  EXPECT_EQ(help, nullptr);
}

TEST_F(BuiltinCommands, DescribeThePasswordWordByItsForm) {
  CliVector* help = nullptr;
  EXPECT_EQ(CLI_HelpSuperPassword("x", nullptr, nullptr, &help), 0U);
  EXPECT_EQ(keywords_of(help), (std::vector<std::string>{"STRING<1-16>/<24>"}));
  help = nullptr;
  EXPECT_EQ(CLI_HelpSuperPasswordText("?", nullptr, nullptr, &help), 0U);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(CLI_VectorSlot<CmdHelpItem>(*help, 0)->row, 0U);
  CLI_FreeHelpList(help);
  help = nullptr;
  EXPECT_EQ(CLI_HelpSuperPasswordText("abc", nullptr, nullptr, &help), 0U);
  EXPECT_EQ(keywords_of(help), (std::vector<std::string>{"TEXT<cr>"}));
}

// The registered commands, typed on the configuration pseudo-terminal once the configuration is
// recovered.
// Lines typed on the configuration file's terminal 999, in the state that the terminal keeps,
// as the replay types them once the configuration is recovered.
class TypedCommands : public BuiltinCommands {
 protected:
  // The order is fixed by what each step needs: the base fixture makes the view types, made_state
  // then gives the terminal state that the reference binds to, and the commands must be registered
  // before a line can be typed in system.
  TypedCommands() : state(made_state()) {
    EXPECT_EQ(CLI_RegCmds(), kCliOk);
    state.error_report_enable = 1;
    enter("system");
  }
  // Undoes what the tests leave in global variables: the recovery state, the two command line
  // switches and the command log. This body runs before the base fixture is taken down, so the
  // terminal state goes while the tables still exist.
  ~TypedCommands() override {
    run_in_task([] { EXPECT_EQ(EXEC_DeleteCfgFileState(), 0U); });
    CFM_SetCfgState(kCfgStateNone);
    CFM_SetCfgRun(0, 0);
    g_ulCliVerbose = 0;
    g_ulCliHideCmd = 1;
    exec_free_command_log();
  }

  // Static, because it runs while the members are still being initialised. The recovery state is
  // set before the terminal state is created, so that it is created as after a recovered
  // configuration.
  static CliTermState& made_state() {
    CFM_SetCfgState(kCfgStateRecovered);
    CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
    run_in_task([] { EXPECT_EQ(EXEC_CreateCfgFileState(), 0U); });
    CliTermState* made = EXEC_GetCliState(kCfgFileTerminal);
    // A reference cannot stay unbound, and the ASSERT macros return without a value, which this
    // function cannot do. So a missing state ends the program.
    if (made == nullptr) std::abort();
    return *made;
  }
  void enter(std::string_view mode) {
    ASSERT_EQ(CLI_EnterCmdMode(kCfgFileTerminal, mode), kCliOk) << mode;
  }
  void type(std::string_view line) {
    // The line must be shorter than the buffer, because the closing zero written below needs one
    // place more.
    ASSERT_LT(line.size(), sizeof state.input_line);
    std::memcpy(state.input_line, line.data(), line.size());
    state.input_line[line.size()] = '\0';
    // The line is handled in a task, as the creation and deletion of the terminal state are; the
    // input is complete in the buffer before the task starts.
    run_in_task([this] { CLI_ProcessInputLine(state); });
  }
  std::string view() const { return state.view->name; }
  // Runs a builder for the section "system" and releases the text it allocated. A builder without
  // lines leaves the pointer null, which becomes an empty string here, so "" means that nothing is
  // configured.
  static std::string lines_of(uint32_t (*build)(std::string_view, char*&)) {
    char* text = nullptr;
    EXPECT_EQ(build("system", text), 0U);
    std::string lines = text == nullptr ? "" : text;
    VOS_Free_X(text);
    return lines;
  }

  // The state belongs to the terminal, not to the fixture; it is valid from made_state until the
  // destructor deletes it.
  CliTermState& state;
};

TEST_F(TypedCommands, CompleteADiagnosticModuleWithoutABlankAfterIt) {
  CmdCandidate context{};
  context.terminal = kCfgFileTerminal;
  CliVector* help = nullptr;
  EXPECT_EQ(CLI_HelpDiagModule("Disp", nullptr, &context, &help), 0U);
  // The keywords do not matter here; the call is made to release the list.
  keywords_of(help);
  EXPECT_EQ(state.complete_blank, 0U);
}

TEST_F(TypedCommands, SetTheSystemNameThatTheConfigurationShows) {
  type("sysname edge-7");
  EXPECT_EQ(lines_of(CLI_BdnSysname), "\r\n sysname edge-7");
  // A name of 31 characters is stopped while the line is parsed, so no request is sent and the
  // earlier name stays.
  type("sysname " + std::string(31, 'n'));  // refused by the word's check
  EXPECT_EQ(lines_of(CLI_BdnSysname), "\r\n sysname edge-7");
  type("undo sysname");
  // Undo brings back the default name instead of removing the line.
  EXPECT_EQ(lines_of(CLI_BdnSysname), "\r\n sysname Brennix");
}

TEST_F(TypedCommands, StoreASimplePasswordAsItsCipherAndLogItNowhere) {
  // Verbose messages are switched on so that there are records to search; without them the check
  // for the password would pass on nothing.
  g_ulCliVerbose = 1;
  const DebugSinkRecorder sink;
  type("super password level 2 simple Secret1");
  const std::string lines = lines_of(CLI_BdnSuperPassword);
  const std::string head = "\r\n super password level 2 cipher ";
  ASSERT_TRUE(lines.starts_with(head)) << lines;
  // The stored form is 24 characters long whereas the password typed has 7, so its length does not
  // show.
  EXPECT_EQ(lines.size(), head.size() + 24);
  EXPECT_EQ(lines.find("Secret1"), std::string::npos);
  const std::vector<std::string> shown = sink.taken();
  EXPECT_FALSE(shown.empty());  // the verbose records were written
  for (const std::string& text : shown) EXPECT_EQ(text.find("Secret1"), std::string::npos) << text;
  for (const std::string& text : exec_command_log_texts()) {
    EXPECT_EQ(text.find("Secret1"), std::string::npos) << text;
  }
  // The cipher line given back sets the same password.
  type("undo super password level 2");
  EXPECT_EQ(lines_of(CLI_BdnSuperPassword), "");
  // Leaves out the line break and the blank that open the configuration line, three characters,
  // and types the rest as a recovered configuration would.
  type(lines.substr(3));
  EXPECT_EQ(lines_of(CLI_BdnSuperPassword), lines);
}

TEST_F(TypedCommands, SetABannerGivenOnOneLineAndClearIt) {
  // The first character of the text is the delimiter, here %, and its second occurrence ends the
  // banner, so no further lines are asked for.
  type("header login information %Welcome in%");
  char* text = nullptr;
  ASSERT_EQ(CLI_BdnHeader("post-system", text), 0U);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "\r\n header login information %Welcome in%");
  VOS_Free_X(text);
  type("undo header login");
  // The pointer still holds the released text; it is cleared so that the null checked below means
  // that the builder wrote nothing.
  text = nullptr;
  ASSERT_EQ(CLI_BdnHeader("post-system", text), 0U);
  EXPECT_EQ(text, nullptr);
}

TEST_F(TypedCommands, SwitchVerboseMessagesAndHiddenHelpFromTheDeveloperView) {
  enter("hidecmd");
  // The pairs are the verbose switch and the hide switch after the line. The rows build on each
  // other: from (1, 1) through (0, 1) and (0, 0) back to (0, 1), each line changes one switch and
  // leaves the other.
  const std::pair<const char*, std::pair<uint32_t, uint32_t>> rows[] = {
      {"_debugging cmdline config-message", {1, 1}},
      {"undo _debugging cmdline config-message", {0, 1}},
      {"_debugging cmdline visible-commands", {0, 0}},
      {"undo _debugging cmdline visible-commands", {0, 1}},
  };
  for (const auto& [line, switches] : rows) {
    type(line);
    EXPECT_EQ(std::pair(g_ulCliVerbose, g_ulCliHideCmd), switches) << line;
  }
}

TEST_F(TypedCommands, HiddenCommandsReachHelpOnlyWithTheHideSwitchOff) {
  // Asks for the help of a partial word as if it were the first of the line, hence the empty
  // vector of earlier words, in the view where the terminal stands.
  const auto offered = [this](std::string_view partial) {
    CliVector* words = CLI_VectorInit(1);
    CliVector* help = nullptr;
    uint32_t error_index = 0;
    CLI_HelpPartialWord(*words, state.view->view_type, partial, &help, state, error_index);
    CLI_VectorFree(words);
    return keywords_of(help);
  };
  EXPECT_EQ(std::ranges::count(offered("_"), "_hidecmd"), 0);
  g_ulCliHideCmd = 0;
  EXPECT_EQ(std::ranges::count(offered("_"), "_hidecmd"), 1);
}

TEST_F(TypedCommands, SetTheTimeZoneAndShowItWithTheClock) {
  // The clock commands belong to the view type shell, so the test leaves the system view in which
  // the fixture starts.
  enter("monitor");
  const DebugSinkRecorder sink;
  type("clock timezone Harbour add 01:30:00");
  type("display clock");
  const std::vector<std::string> shown = sink.taken();
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.back().find("\r\nTime Zone : Harbour add 01:30:00"), std::string::npos)
      << shown.back();
  type("undo clock timezone");
  type("display clock");
  // Taking the output above emptied the recorder, so this is the clock as displayed after the
  // undo.
  EXPECT_EQ(sink.taken().back().find("Time Zone"), std::string::npos);
}

TEST_F(TypedCommands, MoveBetweenViewsAlongTheTerminalsRecords) {
  // Each step starts where the one before ended. From hidecmd, quit goes back to system, the view
  // it was entered from, while return goes straight to monitor. "sys" shows that a unique
  // beginning is enough for system-view.
  const std::pair<const char*, const char*> steps[] = {
      {"quit", "monitor"}, {"system-view", "system"}, {"_hidecmd", "hidecmd"},
      {"quit", "system"},  {"_hidecmd", "hidecmd"},   {"return", "monitor"},
      {"sys", "system"},   {"return", "monitor"},
  };
  for (const auto& [line, expected] : steps) {
    type(line);
    EXPECT_EQ(view(), expected) << line;
    // The state keeps the view twice, as a pointer and as a name, and both have to move together.
    EXPECT_EQ(state.view_name, std::string(expected)) << line;
  }
  // In the user view quit ends the line and keeps the view; its next prompt is not shown.
  type("quit");
  EXPECT_EQ(view(), "monitor");
  // Called directly because a typed line does not give back the handler's result.
  EXPECT_EQ(CLI_QuitUserView(nullptr, kCfgFileTerminal), 1U);
  EXPECT_EQ(state.prompt_enable, 0U);
  EXPECT_EQ(EXEC_GetUserLevel(kCfgFileTerminal), kCfgFileUserLevel);
}

TEST_F(TypedCommands, SuperMovesTheTerminalToTheUserViewOfTheLevel) {
  // The second pass repeats the moves with a password stored for level 2, to show that the stored
  // password makes no difference to this terminal.
  for (const bool with_password : {false, true}) {
    if (with_password) {
      enter("system");
      type("super password level 2 simple Secret1");
    }
    // Each pass starts from visit, so that reaching monitor with "super 2" is a real move.
    enter("visit");
    // Terminal 999 stands above every level: no password is asked, and its level stays.
    type("super 2");
    EXPECT_EQ(view(), "monitor") << with_password;
    EXPECT_EQ(EXEC_GetUserLevel(kCfgFileTerminal), kCfgFileUserLevel) << with_password;
    type("super 0");
    EXPECT_EQ(view(), "visit") << with_password;
  }
}

TEST_F(TypedCommands, GiveACommandItsOwnLevelAndTakeItBack) {
  type("command-privilege level 2 view system sysname");
  // Changing the level of a command must leave the terminal itself alone: neither its view nor its
  // user level moves.
  EXPECT_EQ(view(), "system");
  EXPECT_EQ(EXEC_GetUserLevel(kCfgFileTerminal), kCfgFileUserLevel);
  char* text = nullptr;
  // These lines are built in the section "post-system", so lines_of, which asks for "system", does
  // not serve here.
  ASSERT_EQ(CLI_BdnCmdPrivilege("post-system", text), 0U);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "\r\n command-privilege level 2 view system sysname");
  VOS_Free_X(text);
  type("undo command-privilege view system sysname");
  EXPECT_EQ(view(), "system");
  text = nullptr;
  ASSERT_EQ(CLI_BdnCmdPrivilege("post-system", text), 0U);
  EXPECT_EQ(text, nullptr);
}

TEST_F(TypedCommands, ListTheElementsOfTheCurrentViewType) {
  const DebugSinkRecorder sink;
  // _list is left out of help by the hide switch, but typed in full it is still recognised, here
  // from the system view.
  type("_list elements");
  // Terminal 999 pages nothing, so the listing ends after its head.
  EXPECT_EQ(sink.taken(),
            (std::vector<std::string>{
                "\r\n____________________________________________________________\r\n\r\n"}));
}

}  // namespace
}  // namespace yrn::test
