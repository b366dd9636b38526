// Typed lines run on a terminal against installed templates: the records that the owning module
// receives in direct and in queue mode, the error report with its caret, and the password words
// that never reach the command log, its information item or the debug sink.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "console/cli/command_caches.h"
#include "console/cli/command_message.h"
#include "console/cli/input_line.h"
#include "console/cli/password_words.h"
#include "console/cli/prompt.h"
#include "console/cli/templates.h"
#include "console/cli/words.h"
#include "console/config_file/build_run.h"
#include "console/config_file/sections.h"
#include "console/plane/exchange.h"
#include "console/plane/message.h"
#include "console/terminal/command_log.h"
#include "log/info_queues.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/memory/allocate.h"
#include "support/library/debug_sink.h"
#include "support/library/logged_info.h"
#include "support/library/pool.h"
#include "support/library/recording_terminal.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

// An element's OID is a module's number with a small number or'ed into its low bits. kDirect | 2
// is 0x1750002 and goes to direct_module, while kQueued | 1 goes to the queue of QueuedModule.
constexpr uint32_t kDirect = 0x1750000;
constexpr uint32_t kQueued = 0x1760000;
// The two events are separate bits, so one wait can watch for both and tell them apart.
constexpr uint32_t kWake = 0x1;
constexpr uint32_t kStop = 0x2;

using Record = PlaneRecord;

// The lock is needed because records may be written in the queued module's task and are taken in
// the test's.
std::mutex g_mutex;
std::vector<Record> g_records;
uint32_t g_terminal = 0;
uint32_t g_fail = 0;  // an error that the direct module answers with

// Must run before the request is freed. The records replace those of an earlier request and are
// not added to them.
void record_request(const CfgMsg* request) {
  const std::lock_guard lock(g_mutex);
  g_terminal = CFG_GetTermIndex(request);
  g_records = plane_records(request);
}

// Taking leaves the list empty, so a line that sends nothing afterwards shows as an empty list and
// not as the records of the line before.
std::vector<Record> taken_records() {
  const std::lock_guard lock(g_mutex);
  return std::exchange(g_records, {});
}

// The module owns the request and frees it on both paths, but only after the reply has been made
// from it. The return value tells only whether the reply was created; an error set in g_fail
// travels inside the reply.
uint32_t direct_module(CfgMsg* request, CfgMsg*& reply) {
  record_request(request);
  const uint32_t created = CFG_CreateReplyMsg(request, reply);
  CFG_FreeMsg(request);
  if (created == 0 && g_fail != 0) CFG_SetMsgError(reply, g_fail, 0);
  return created;
}

// A module in queue mode, answering from a task of its own.
class QueuedModule {
 public:
  // The queue comes first because the task reads it, and the registration last because it names
  // both the task and the queue.
  QueuedModule() {
    EXPECT_EQ(VOS_Que_Create("DSPQ", 10, kQueBlocking, queue_), 0U);
    task_ = std::make_unique<TestTask>([this] { serve(); }, "DSPT");
    EXPECT_EQ(CFG_RegModule(kQueued, task_->id(), queue_, kWake, nullptr), 0U);
  }
  // The module is unregistered before its task is stopped, so that no request is directed to a
  // task that has gone. The queue is deleted only after the join, when its reader has ended.
  ~QueuedModule() {
    EXPECT_EQ(CFG_UnregModule(kQueued), 0U);
    VOS_Ev_Write(task_->id(), kStop);
    task_->join();
    VOS_Que_Delete(queue_);
  }

 private:
  void serve() {
    for (;;) {
      if (wait_for_any_event(kWake | kStop) & kStop) break;
      CfgQueueMsg message{};
      // The queue is read until it is empty, since one kWake event may stand for several messages.
      // The request is recorded before the reply goes out, so its records are there once the
      // sender has its answer.
      while (VOS_Que_Read(queue_, message, kVosNoWait) == 0) {
        record_request(message.message);
        CfgMsg* reply = nullptr;
        ASSERT_EQ(CFG_CreateReplyMsg(message.message, reply), 0U);
        CFG_FreeMsg(message.message);
        EXPECT_EQ(CFG_SendReply(reply), 0U);
      }
    }
  }

  uint32_t queue_ = 0;
  std::unique_ptr<TestTask> task_;
};

// Elements, numbered from 1 as the templates name them; OID 0 stands for none.
struct Word {
  // The rule says when a keyword's own value is sent, and normal and undo are the values for the
  // two forms of a command. "mode" sends 7 when typed plainly and 9 after "undo"; "fast" sends its
  // 1 only without "undo", and "slow" its 2 only with it.
  const char* text;
  uint32_t oid;
  uint32_t rule = kCliNone;
  uint32_t normal = kCliNone;
  uint32_t undo = kCliNone;
};
// The order is part of the data, because the templates use the position as the number. Words that
// differ may share an OID: "simple" and "cipher" both send kDirect | 19, with 0 and 7 to tell them
// apart. The last entry repeats number 11, so that one template can hold two such strings under
// one OID.
constexpr Word kWords[] = {
    {"speed", kDirect | 1},                            // 1
    {"INTEGER<1-100>", kDirect | 2},                   // 2
    {"description", 0},                                // 3
    {"TEXT", kDirect | 4},                             // 4
    {"undo", 0},                                       // 5
    {"state", 0},                                      // 6
    {"ENUM<up down >", kDirect | 7},                   // 7
    {"X.X.X.X", kDirect | 8},                          // 8
    {"H-H-H", kDirect | 9},                            // 9
    {"N.H-H-H", kDirect | 10},                         // 10
    {"STRING<1-8>", kDirect | 11},                     // 11
    {"mode", kDirect | 12, kCmdSendAlways, 7, 9},      // 12
    {"fast", kDirect | 13, kCmdSendNormalOnly, 1, 1},  // 13
    {"slow", kDirect | 14, kCmdSendUndoOnly, 2, 2},    // 14
    {"super", 0},                                      // 15
    {"password", 0},                                   // 16
    {"level", 0},                                      // 17
    {"INTEGER<0-3>", kDirect | 18},                    // 18
    {"simple", kDirect | 19, kCmdSendAlways, 0, 0},    // 19
    {"cipher", kDirect | 19, kCmdSendAlways, 7, 7},    // 20
    {"STRING<1-24>", kDirect | 21},                    // 21
    {"queued", 0},                                     // 22
    {"INTEGER<1-9>", kQueued | 1},                     // 23
    {"HEX<0-FF>", kDirect | 24},                       // 24
    {"tag", kDirect | 25},                             // 25
    {"YYYY/MM/DD", kDirect | 26},                      // 26
    {"note", kDirect | 25},                            // 27
    {"STRING<1-8>", kDirect | 11},                     // 28
};
constexpr const char* kTemplates[] = {
    "$1 $2",
    "$3 $4",
    "[ $5 ] $6 $7",
    "$1 $8 $9 $10",
    "$6 $11 $24 $26",
    "[ $5 ] $12 [ $13 ] [ $14 ]",
    "[ $5 ] $15 $16 $17 $18 { $19 | $20 } $21",
    "$22 $23",
    "$25 $11 $27 $28",
};

// The text includes the line break in front. The caret tests count only the seven characters of
// "<dtest>", as the caret's column starts after that break.
uint32_t dtest_prompt(char* prompt) {
  std::strcpy(prompt, "\r\n<dtest>");
  return 0;
}

class Dispatch : public CommandLineTest {
 protected:
  Dispatch() {
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    CFG_PlaneInit();
    EXPECT_EQ(CLI_CreateCmdTemplet("dtest", dtest_prompt, kViewTop), kCliOk);
    EXPECT_EQ(CLI_CreateCmdMode("dtest", "dtest", kCliNone), kCliOk);
    // A word with OID 0 is defined with kCliNone. It must still be typed, but it sends no record.
    for (const Word& word : kWords) {
      EXPECT_EQ(CLI_DefineCmdElement(word.text, word.oid == 0 ? kCliNone : word.oid, kCliNone,
                                     kCliNone, nullptr, nullptr, word.rule, word.normal, word.undo,
                                     kHelp, 0, *elements),
                kCliOk)
          << word.text;
    }
    for (const char* text : kTemplates) {
      EXPECT_EQ(CLI_InstallCmd("dtest", text, 0, *elements, nullptr, nullptr, 0, 0), kCliOk)
          << text;
    }
    // These elements are not typed. They go along with the "description" command: the terminal in
    // both forms, the value 5 in the normal form only, and the text "on" or, after "undo", "off".
    extended = CLI_VectorInit(1);
    EXPECT_EQ(CLI_DefineExtendCmdElement(kExtendTerminal, kDirect | 30, *extended, kCmdSendAlways,
                                         "", "", 0, 0),
              kCliOk);
    EXPECT_EQ(CLI_DefineExtendCmdElement(kExtendValue, kDirect | 31, *extended, kCmdSendNormalOnly,
                                         "", "", 5, 6),
              kCliOk);
    EXPECT_EQ(CLI_DefineExtendCmdElement(kExtendText, kDirect | 32, *extended, kCmdSendAlways, "on",
                                         "off", 0, 0),
              kCliOk);
    EXPECT_EQ(CLI_InstallCmd("dtest", "[ $5 ] $3", 0, *elements, extended, nullptr, 0, 0), kCliOk);
    EXPECT_EQ(CFG_RegModule(kDirect, 0, 0, 0, direct_module), 0U);
    queued.emplace();
    std::memset(&state, 0, sizeof state);
    state.terminal = kCfgFileTerminal;
    state.privilege = 3;
    state.view = CLI_FindCmdMode("dtest");
    state.error_report_enable = 1;
    state.value_buffers = CLI_VectorInit(1);
    // The tests start with the configuration recovered. Those about a replay switch to
    // kCfgStateSecondPass themselves, which turns on the counting, the cache and the recovery
    // reports.
    CFM_SetCfgState(kCfgStateRecovered);
    CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
    run_in_task([this] { ASSERT_EQ(CFG_CreateReplyQueue("DREP", state.reply_queue), 0U); });
  }
  // The reply queue and the value buffers belong to the fixture and are released here. The
  // configuration state, verbose flag, forced error and command log are global, so they are put
  // back for the next test.
  ~Dispatch() override {
    run_in_task([this] { EXPECT_EQ(CFG_DeleteReplyQueue(state.reply_queue), 0U); });
    CLI_VectorFree(state.value_buffers);
    queued.reset();
    EXPECT_EQ(CFG_UnregModule(kDirect), 0U);
    CFM_SetCfgState(kCfgStateNone);
    CFM_SetCfgRun(0, 0);
    g_ulCliVerbose = 0;
    g_fail = 0;
    exec_free_command_log();
  }

  // Runs the line as the terminal's task would, and gives what the module received.
  std::vector<Record> type(std::string_view line) {
    // Records left by an earlier line are dropped, so the result belongs to this line alone.
    taken_records();
    // A string_view need not end in a zero, so the terminator is written separately.
    std::memcpy(state.input_line, line.data(), line.size());
    state.input_line[line.size()] = '\0';
    run_in_task([this] { CLI_ProcessInputLine(state); });
    return taken_records();
  }

  CliVector* extended = nullptr;  // installed with the command, which keeps it
  std::optional<QueuedModule> queued;
  CliTermState state{};
};

// An element vector of plain words with their OIDs, for a test's own templates.
CliVector* own_elements(std::initializer_list<std::pair<const char*, uint32_t>> words) {
  // The caller frees the vector with CLI_FreeCmdElementVec once its templates are installed. The
  // commands still run after that.
  CliVector* own = CLI_VectorInit(1);
  for (const auto& [text, oid] : words) {
    EXPECT_EQ(CLI_DefineCmdElement(text, oid, kCliNone, kCliNone, nullptr, nullptr, kCliNone,
                                   kCliNone, kCliNone, kHelp, 0, *own),
              kCliOk);
  }
  return own;
}

// Built from a list and not from a literal, because the expected values contain zero bytes at
// which a C string would end.
std::string bytes(std::initializer_list<uint8_t> list) { return {list.begin(), list.end()}; }

TEST_F(Dispatch, EachTypedLineSendsItsRecordsInLineOrder) {
  struct Row {
    const char* line;
    std::vector<Record> records;
  };
  const Row rows[] = {
      {"speed 10", {{kDirect | 1, 5, "speed"}, {kDirect | 2, 0, "10"}}},
      {"SP 100", {{kDirect | 1, 5, "speed"}, {kDirect | 2, 0, "100"}}},
      {"desc  hello\tworld  again  ", {{kDirect | 4, 5, "hello\tworld  again"}}},
      {"state down", {{kDirect | 7, 0, "1"}}},
      {"undo state up", {{kDirect | 7, 0, "0"}}},
      {"speed 10.0.0.1 0a-b-c 1.2-3-4",
       {{kDirect | 1, 5, "speed"},
        {kDirect | 8, 4, std::to_string(0x0A000001)},
        {kDirect | 9, 5, bytes({0, 0x0a, 0, 0x0b, 0, 0x0c})},
        {kDirect | 10, 5, bytes({0, 0, 0, 1, 0, 2, 0, 3, 0, 4})}}},
      {"state \"a b\" 1F 2024/02/29",
       {{kDirect | 11, 5, "\"a b\""}, {kDirect | 24, 5, "1F"}, {kDirect | 26, 5, "2024/02/29"}}},
      {"mode fast slow", {{kDirect | 12, 0, "7"}, {kDirect | 13, 0, "1"}}},
      {"undo mode fast slow", {{kDirect | 12, 0, "9"}, {kDirect | 14, 0, "2"}}},
      {"UN mo f s", {{kDirect | 12, 0, "9"}, {kDirect | 14, 0, "2"}}},
      {"tag ab note cd",
       {{kDirect | 25, 5, "tag"},
        {kDirect | 11, 5, "ab"},
        {kDirect | 25, 5, "note"},
        {kDirect | 11, 5, "cd"}}},
      {"description", {{kDirect | 30, 0, "999"}, {kDirect | 31, 0, "5"}, {kDirect | 32, 5, "on"}}},
      {"undo description", {{kDirect | 30, 0, "999"}, {kDirect | 32, 5, "off"}}},
      {"queued 7", {{kQueued | 1, 0, "7"}}},
  };
  const ExpectNoPoolLeak no_leak;
  for (const Row& row : rows) {
    EXPECT_EQ(type(row.line), row.records) << row.line;
    EXPECT_EQ(g_terminal, kCfgFileTerminal);
    // The value buffers are filled while a line is matched and must be empty after each one, or
    // values would carry over to the next.
    EXPECT_EQ(CLI_VectorCount(*state.value_buffers), 0U);
  }
  EXPECT_EQ(exec_command_log_texts().size(), std::size(rows));
  // The log is emptied before no_leak ends its watch, so that its entries are not taken for a
  // leak.
  exec_free_command_log();
}

// The line is run again and again, with one more allocation allowed each time, until a run has
// none refused. In this way each allocation on the path fails once. The module must get all four
// records or none, never a command cut short.
TEST_F(Dispatch, ACommandGoesWholeOrNotAtAllWhenMemoryFails) {
  const char* const line = "speed 10.0.0.1 0a-b-c 1.2-3-4";
  const std::vector<Record> whole = type(line);
  ASSERT_EQ(whole.size(), 4U);
  exec_free_command_log();
  run_in_task([&] {
    std::memcpy(state.input_line, line, std::strlen(line) + 1);
    for (uint32_t successes = 0;; ++successes) {
      uint32_t refused = 0;
      {
        const ExpectNoPoolLeak no_leak;
        {
          // The failing ends with this inner scope, before the log is freed and the pool is
          // compared, so neither of those steps is hit by it.
          const FailingAllocations failing(successes);
          CLI_ProcessInputLine(state);
          refused = failing.refused();
        }
        exec_free_command_log();
      }
      const std::vector<Record> got = taken_records();
      EXPECT_TRUE(got.empty() || got == whole) << successes;
      EXPECT_EQ(CLI_VectorCount(*state.value_buffers), 0U);
      // No refusal means that the command had all the memory it asked for. This run must deliver
      // the records, and it ends the loop.
      if (refused == 0) {
        EXPECT_EQ(got, whole);
        break;
      }
    }
  });
}

TEST_F(Dispatch, AFailedLineIsReportedWithACaretAndSendsNothing) {
  char prompt[kCliPromptSize];
  // The built prompt counts its line break, which makes nine characters. The caret is measured
  // from the seven of "<dtest>" only.
  ASSERT_EQ(CLI_BuildPrompt(state, prompt), std::strlen("\r\n<dtest>"));
  const size_t prompt_length = std::strlen("<dtest>");
  struct Row {
    const char* line;
    size_t column;  // in the typed line
    const char* message;
  };
  // The column is where the offending word begins: for "speed 200" it is 6, so the caret stands
  // after 7 + 6 = 13 spaces. For "speed" alone no word is at fault, and the caret goes one place
  // past the end of the line, again at 6.
  const Row rows[] = {
      {"bogus 1", 0, "Unrecognized command"},       {"speed 200", 6, "Wrong parameter"},
      {"speed", 6, "Incomplete command"},           {"speed 10 11", 9, "Too many parameters"},
      {"state up extra", 9, "Too many parameters"},
  };
  for (const Row& row : rows) {
    const DebugSinkRecorder sink;
    EXPECT_TRUE(type(row.line).empty()) << row.line;
    const std::vector<std::string> texts = sink.taken();
    // A report is two texts: the line with the caret, then the message.
    ASSERT_EQ(texts.size(), 2U) << row.line;
    EXPECT_EQ(texts[0], "\r\n" + std::string(prompt_length + row.column, ' ') + "^") << row.line;
    EXPECT_NE(texts[1].find(row.message), std::string::npos) << row.line;
  }
}

TEST_F(Dispatch, TheReportIsSilencedOnceAndSpeaksTheTerminalsLanguage) {
  const DebugSinkRecorder sink;
  // The 0 silences a single report. The first "bogus" uses it up, and the second is reported
  // although the test did not set the flag again.
  state.error_report_enable = 0;
  type("bogus");
  EXPECT_TRUE(sink.taken().empty());
  type("bogus");
  EXPECT_EQ(sink.taken().size(), 2U);

  // Language 1 selects the Chinese messages, which go out in GBK while the table holds UTF-8. The
  // texts are therefore gathered in a file, converted back by iconv and compared with the whole
  // table, one message to a line.
  state.language = 1;
  std::string gbk;
  for (uint32_t result = 0; result <= kGradeAmbiguous; ++result) {
    CLI_ReportMatchError(result, 0, state);
    const std::vector<std::string> texts = sink.taken();
    ASSERT_EQ(texts.size(), 2U);
    EXPECT_NE(texts[1], kCliMatchMessages[result].chinese);  // not the UTF-8 source
    gbk += texts[1] + std::string(1, '\n');
  }
  const TempDir directory;
  write_file(directory / "gbk", gbk);
  const std::string utf8 = must_run("iconv -f GBK -t UTF-8 " + directory / "gbk");
  std::string expected;
  for (const CliMatchMessage& message : kCliMatchMessages) {
    expected += std::string(message.chinese) + "\n";
  }
  EXPECT_EQ(utf8, expected);
  // kGradeText has no message of its own, so not even the caret is printed.
  CLI_ReportMatchError(kGradeText, 0, state);
  EXPECT_TRUE(sink.taken().empty());
}

TEST_F(Dispatch, AnErrorPastTheLastWordPutsTheCaretAfterIt) {
  const DebugSinkRecorder sink;
  std::strcpy(state.input_line, "speed  10");
  // Index 2 is just past the two words and 7 is far past them. Both put the caret one place after
  // the end of the line: 7 characters of prompt, 9 of line and one more make 17 spaces.
  for (const uint32_t index : {2U, 7U}) {
    CLI_ReportMatchError(kGradeUnrecognized, index, state);
    const std::vector<std::string> texts = sink.taken();
    ASSERT_EQ(texts.size(), 2U);
    EXPECT_EQ(texts[0], "\r\n" + std::string(std::strlen("<dtest>speed  10 "), ' ') + "^");
  }
}

TEST_F(Dispatch, LinesRunDuringAReplayAreCounted) {
  const CliParseCounters before = g_stCliParseCounters;
  type("speed 10");  // recovered: not counted
  CFM_SetCfgState(kCfgStateSecondPass);
  EXPECT_EQ(type("speed 11").size(), 2U);
  // The flag is set by hand, so the next line is counted as a cache hit although the cache was not
  // searched for it.
  state.parser_cache_hit = 1;
  std::strcpy(state.input_line, "# a comment");
  // Preset to another kind, so that kExecCommand afterwards shows that the call wrote it. A
  // comment line counts as a command too, which makes two with "speed 11".
  uint32_t exec_type = kExecPartialHelp;
  run_in_task([&] { CLI_ExecCmdLine(state, exec_type); });
  EXPECT_EQ(exec_type, kExecCommand);
  EXPECT_EQ(g_stCliParseCounters.parsed - before.parsed, 2U);
  EXPECT_EQ(g_stCliParseCounters.commands - before.commands, 2U);
  EXPECT_EQ(g_stCliParseCounters.cache_misses - before.cache_misses, 1U);
  EXPECT_EQ(g_stCliParseCounters.cache_hits - before.cache_hits, 1U);
}

TEST_F(Dispatch, CommentsAndHelpLinesSendNothingAndReportNothing) {
  const DebugSinkRecorder sink;
  // Covers both comment signs, the three forms of help and a line ended by a tab. None of them
  // reaches the module, the debug sink or the command log.
  for (const char* line : {"# speed 10", "! speed 10", "speed ?", "spe?", "?", "speed 10\t"}) {
    EXPECT_TRUE(type(line).empty()) << line;
  }
  EXPECT_TRUE(sink.taken().empty());
  EXPECT_TRUE(exec_command_log_texts().empty());
}

TEST_F(Dispatch, AModulesErrorIsLoggedButNotReported) {
  // The module still gets both records and puts the error into its reply, so the command counts as
  // sent and is logged.
  g_fail = 9;
  const ExpectNoPoolLeak no_leak;
  {
    const DebugSinkRecorder sink;
    EXPECT_EQ(type("speed 10").size(), 2U);
    EXPECT_TRUE(sink.taken().empty());
    ASSERT_EQ(exec_command_log_texts().size(), 1U);
    EXPECT_NE(exec_command_log_texts()[0].find("speed 10"), std::string::npos);
  }
  exec_free_command_log();
}

// The recovery reports among the items that reached the log queue (the command log sends its
// own).
std::vector<std::string> recovery_reports() {
  std::vector<std::string> reports = take_logged_info_texts();
  std::erase_if(reports, [](const std::string& text) {
    return text.find("fails to recover") == std::string::npos;
  });
  return reports;
}

TEST_F(Dispatch, ACommandThatFailsDuringAReplayIsReportedAsTheLogHasIt) {
  g_fail = 9;
  ASSERT_TRUE(open_info_queues());
  type("speed 10");  // recovered: no report
  EXPECT_TRUE(recovery_reports().empty());
  CFM_SetCfgState(kCfgStateSecondPass);
  // Both failing lines are reported in the order typed and as they were typed, with abbreviations
  // kept and the password masked. "speed 12" succeeds and adds no report.
  type("speed 11");
  type("sup pas lev 3 sim Secret1");
  g_fail = 0;
  type("speed 12");
  EXPECT_THAT(recovery_reports(),
              testing::ElementsAre("\r\nCommand speed 11 fails to recover configuration.",
                                   "\r\nCommand sup pas lev 3 sim ****** fails to recover "
                                   "configuration."));
  delete_info_queues();
}

std::atomic<uint32_t> g_checks{0};
// The words handed to a check are the values alone: the keyword "checked" has no OID and is not
// among them. The nonzero result refuses the command.
uint32_t refuse_all(CliVector** words, uint32_t terminal) {
  EXPECT_EQ(terminal, kCfgFileTerminal);
  EXPECT_EQ(CLI_VectorCount(**words), 1U);  // the INTEGER
  ++g_checks;
  return 1;
}

TEST_F(Dispatch, APreCheckEndsTheCommandOnceTheConfigurationIsRecovered) {
  CliVector* own = own_elements({{"checked", kCliNone}, {"INTEGER<1-9>", kDirect | 40}});
  EXPECT_EQ(CLI_InstallCmd("dtest", "$1 $2", 0, *own, nullptr, refuse_all, 0, 0), kCliOk);
  CLI_FreeCmdElementVec(own);

  EXPECT_TRUE(type("checked 4").empty());
  EXPECT_EQ(g_checks, 1U);
  ASSERT_EQ(exec_command_log_texts().size(), 1U);  // logged all the same
  EXPECT_NE(exec_command_log_texts()[0].find("checked 4"), std::string::npos);

  // In kCfgStateReady the check is not called at all. The count stays at 1, and the same line now
  // sends its record.
  CFM_SetCfgState(kCfgStateReady);
  EXPECT_EQ(type("checked 4"), (std::vector<Record>{{kDirect | 40, 0, "4"}}));
  EXPECT_EQ(g_checks, 1U);
}

TEST_F(Dispatch, PasswordsNeverReachTheLogOrTheVerboseOutput) {
  g_ulCliVerbose = 1;
  const DebugSinkRecorder sink;
  const struct {
    const char* line;
    const char* logged;
  } rows[] = {
      {"super password level 3 simple Secret1", "super password level 3 simple ******"},
      {"sup pas lev 3 sim Secret1", "sup pas lev 3 sim ******"},
      {"undo super  password level 2 cipher Secret1", "undo super  password level 2 cipher ******"},
  };
  for (const auto& row : rows) {
    const std::vector<Record> records = type(row.line);
    ASSERT_FALSE(records.empty()) << row.line;
    // Masking concerns only what is shown and logged. The module itself must receive the password
    // as it was typed.
    EXPECT_EQ(records.back(), (Record{kDirect | 21, 5, "Secret1"}));
  }
  const std::vector<std::string> logged = exec_command_log_texts();
  ASSERT_EQ(logged.size(), 3U);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(logged[i].find(rows[i].logged), std::string::npos) << logged[i];
    EXPECT_EQ(logged[i].find("Secret1"), std::string::npos);
  }
  // Finding a masked value proves that the verbose output was really written, so the missing
  // password is not just the result of silence.
  bool shown = false;
  for (const std::string& text : sink.taken()) {
    EXPECT_EQ(text.find("Secret1"), std::string::npos) << text;
    shown = shown || text.find("Para-Value: ******") != std::string::npos;
  }
  EXPECT_TRUE(shown);
}

TEST_F(Dispatch, ExtendedElementsCarryTheViewAndTheLineAndVerboseShowsEveryRecord) {
  CliVector* own = own_elements({{"secret", kCliNone},
                                 {"password", kCliNone},
                                 {"X.X.X.X", kDirect | 50},
                                 {"TEXT", kDirect | 51}});
  CliVector* added = CLI_VectorInit(1);
  // The kind is added to 60 to give each element its own OID, so kind 2, the view's name, is sent
  // as kDirect | 62.
  for (const uint32_t kind : {kExtendIfIndex, kExtendViewName, kExtendPromptName, kExtendLine}) {
    EXPECT_EQ(CLI_DefineExtendCmdElement(kind, kDirect | (60 + kind), *added, kCmdSendAlways, "",
                                         "", 0, 0),
              kCliOk);
  }
  // The numbers are positions in the vector and not in the line: $3 is the address, so the command
  // reads "secret X.X.X.X password TEXT".
  EXPECT_EQ(CLI_InstallCmd("dtest", "$1 $3 $2 $4", 0, *own, added, nullptr, 0, 0), kCliOk);
  CLI_FreeCmdElementVec(own);
  std::strcpy(state.view_name, "shown");

  g_ulCliVerbose = 1;
  const DebugSinkRecorder sink;
  // The extended records come before those of the typed words. The record with the whole line
  // carries it unmasked to the module, while the verbose text and the log hide all that follows
  // "password". The view has no interface, so its index is sent as kCliNone.
  EXPECT_EQ(type("secret 10.1.2.3 password two  words"),
            (std::vector<Record>{{kDirect | 60, 0, std::to_string(kCliNone)},
                                 {kDirect | 62, 5, "dtest"},
                                 {kDirect | 63, 5, "shown"},
                                 {kDirect | 66, 5, "secret 10.1.2.3 password two  words"},
                                 {kDirect | 50, 4, std::to_string(0x0A010203)},
                                 {kDirect | 51, 5, "two  words"}}));
  std::string shown;
  for (const std::string& text : sink.taken()) shown += text;
  EXPECT_EQ(
      shown,
      "\r\n List extend command elements , will be send."
      "\r\n   Para-type: Integer  Para-OID: 0x175003c Para-Value: 0xffffffff"
      "\r\n   Para-type: WORD  Para-OID: 0x175003e  Para-Value: dtest"
      "\r\n   Para-type: WORD  Para-OID: 0x175003f  Para-Value: shown"
      "\r\n   Para-type: WORD  Para-OID: 0x1750042  Para-Value: secret 10.1.2.3 password ******"
      "\r\n List command elements , will be send."
      "\r\n   Para-type: IPv4  Para-OID: 0x1750032 Para-Value: 0xa010203"
      "\r\n   Para-type: WORD  Para-OID: 0x1750033  Para-Value: ******");
  ASSERT_EQ(exec_command_log_texts().size(), 1U);
  EXPECT_NE(exec_command_log_texts()[0].find("secret 10.1.2.3 password ******"), std::string::npos);
}

TEST_F(Dispatch, HelpLinesAreKnownOnlyOnceTheConfigurationIsRecovered) {
  const struct {
    const char* line;
    uint32_t type;
  } rows[] = {{"speed ?", kExecWordsHelp}, {"?", kExecBareHelp}, {"spe?", kExecPartialHelp}};
  for (const uint32_t configuration : {kCfgStateRecovered, kCfgStateSecondPass}) {
    CFM_SetCfgState(configuration);
    for (const auto& row : rows) {
      std::strcpy(state.input_line, row.line);
      // The 99 is none of the expected kinds, so a call that left the type unwritten would fail
      // the test.
      uint32_t exec_type = 99;
      run_in_task([&] { CLI_ExecCmdLine(state, exec_type); });
      EXPECT_EQ(exec_type, configuration == kCfgStateRecovered ? row.type : kExecCommand)
          << row.line;
    }
  }
}

std::vector<std::string> g_refreshed;
// Gives no text and a nonzero result, since the test needs only the section for which it was
// asked.
uint32_t refresh(std::string_view section, char*& text) {
  g_refreshed.emplace_back(section);
  text = nullptr;
  return 1;
}

TEST_F(Dispatch, ASuccessRefreshesTheModulesLinesInTheViewsSection) {
  // The section, the view type and the view all carry the name "dsys". The refresh function is
  // registered for that section and for the module's OID.
  CFM_InitSectionTypes();
  ASSERT_EQ(CFM_RegSectionType("dsys", "dsys"), 0U);
  ASSERT_EQ(CFM_RegBuildRun("dsys", kDirect | 1, refresh), 0U);
  ASSERT_EQ(CLI_CreateCmdTemplet("dsys", nullptr, kViewOther), kCliOk);
  ASSERT_EQ(CLI_CreateCmdMode("dsys", "dsys", kCliNone), kCliOk);
  EXPECT_EQ(CLI_InstallCmd("dsys", "$1 $2", 0, *elements, nullptr, nullptr, 0, 0), kCliOk);
  state.view = CLI_FindCmdMode("dsys");
  EXPECT_EQ(type("speed 5").size(), 2U);
  // One refresh for the command, although two records were sent. After a module's error there is
  // none, so the list does not grow below.
  EXPECT_EQ(g_refreshed, std::vector<std::string>{"dsys"});
  g_fail = 3;
  EXPECT_EQ(type("speed 6").size(), 2U);
  EXPECT_EQ(g_refreshed.size(), 1U);
}

TEST_F(Dispatch, APasswordWordIsFoundByItsElementWhateverWasTyped) {
  const struct {
    const char* line;
    const char* masked;
  } rows[] = {
      {"speed 10", "speed 10"},
      {"su p l 1 c abc", "su p l 1 c ******"},
      {"super password level 1 simple \"a b\"", "super password level 1 simple ******"},
  };
  for (const auto& row : rows) {
    std::memcpy(state.input_line, row.line, std::strlen(row.line) + 1);
    char lowered[kCliLineMax + 1];
    // The splitter gets a writable copy, and the typed text stays whole for the masking, which
    // works on the line as it was typed.
    std::strcpy(lowered, row.line);
    CliVector* words = CLI_SplitLine(lowered);
    ASSERT_NE(words, nullptr);
    uint32_t error_index = 0;
    CmdMatch match;
    run_in_task([&] {
      EXPECT_EQ(CLI_MatchCmdLine(*words, state.view->view_type, error_index, state, match),
                kGradeKeywordExact)
          << row.line;
    });
    CLI_FreeWordVec(words);
    // The password is found through the matched elements, so "su p l 1 c abc" is masked although
    // no keyword is written out. A quoted string is one word and is hidden whole, space and quotes
    // included.
    EXPECT_EQ(CLI_MaskPasswordWords(row.line, match), row.masked);
    EXPECT_EQ(CLI_HasPasswordWord(match), std::strcmp(row.line, row.masked) != 0);
  }
}

// The counters as they moved since the fixture's start.
struct CounterMoves {
  // The counters are copied when the object is made, so a test creates it after the lines that it
  // does not want to count.
  CliParseCounters before = g_stCliParseCounters;
  uint32_t hits() const { return g_stCliParseCounters.cache_hits - before.cache_hits; }
  uint32_t misses() const { return g_stCliParseCounters.cache_misses - before.cache_misses; }
};

TEST_F(Dispatch, TheThirdLikeLineOfAReplayIsACacheHitWithTheSameRecords) {
  const std::vector<Record> speed = {{kDirect | 1, 5, "speed"}, {kDirect | 2, 0, "30"}};
  const std::vector<Record> state_down = {{kDirect | 7, 0, "1"}};
  const ExpectNoPoolLeak no_leak;
  EXPECT_EQ(type("speed 30"), speed);  // recovered: the cache is not asked and not filled
  EXPECT_EQ(type("speed 30"), speed);
  CFM_SetCfgState(kCfgStateSecondPass);
  {
    const CounterMoves moves;
    // Lines are alike when they take the same path through the template, whatever their values.
    // The first use and the second are both misses, the second stores the path, and "speed 30" as
    // the third is the first hit.
    EXPECT_EQ(type("speed 10").size(), 2U);
    EXPECT_EQ(type("speed 20").size(), 2U);
    EXPECT_EQ(moves.misses(), 2U);
    EXPECT_EQ(moves.hits(), 0U);
    EXPECT_EQ(type("speed 30"), speed);
    EXPECT_EQ(moves.hits(), 1U);
    // Only exact keywords are taken from the cache; an abbreviation goes the whole way.
    EXPECT_EQ(type("sp 30"), speed);
    EXPECT_EQ(moves.hits(), 1U);
    EXPECT_EQ(moves.misses(), 3U);
    // A value that the cached path refuses falls back to the full match and its report, and the
    // replay notes the line that it could not run.
    const DebugSinkRecorder sink;
    EXPECT_TRUE(type("speed 200").empty());
    const std::vector<std::string> reports = sink.taken();
    // Three texts are the caret, the message and the recovery report.
    ASSERT_EQ(reports.size(), 3U);
    EXPECT_NE(std::ranges::find(reports, "\r\nCommand speed 200 fails to recover configuration."),
              reports.end());
    // Another command of the view is cached on its own second use.
    type("state down");
    type("state down");
    EXPECT_EQ(type("state down"), state_down);
    EXPECT_EQ(type("speed 30"), speed);
    // The three hits are the first "speed 30", the third "state down" and the last "speed 30". The
    // refused "speed 200" is not one of them.
    EXPECT_EQ(moves.hits(), 3U);
  }
  // The cached paths are dropped before no_leak ends its watch, for the cache would otherwise keep
  // them after the test.
  CLI_ClearParserCache();
  exec_free_command_log();
}

TEST_F(Dispatch, ACacheHitRunsNoShellCommandBeforeTheConfigurationIsRecovered) {
  CliVector* own = own_elements({{"shellcmd", kDirect | 70}});
  EXPECT_EQ(CLI_InstallCmd("shell", "$1", 0, *own, nullptr, nullptr, 0, 0), kCliOk);
  CLI_FreeCmdElementVec(own);
  // The view "monitor" takes its commands from the "shell" templates, so the command just
  // installed can be typed there.
  state.view = CLI_FindCmdMode("monitor");
  ASSERT_NE(state.view, nullptr);
  const std::vector<Record> sent = {{kDirect | 70, 5, "shellcmd"}};
  EXPECT_EQ(type("shellcmd"), sent);

  CFM_SetCfgState(kCfgStateSecondPass);
  const CounterMoves moves;
  // Two misses fill the cache, and the third and fourth runs are hits. All four send nothing, so
  // the rule that withholds shell commands during a replay holds on the cached path as well as on
  // the full one.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(type("shellcmd").empty()) << i;
  EXPECT_EQ(moves.hits(), 2U);  // matched from the cache, and withheld all the same
  CFM_SetCfgState(kCfgStateRecovered);
  EXPECT_EQ(type("shellcmd"), sent);
  CLI_ClearParserCache();
}

TEST_F(Dispatch, TheHundredAndFirstCachedPathTakesTheFirstSlot) {
  CmdTemplet* dtest = CLI_FindCmdTemplet("dtest");
  ASSERT_NE(dtest, nullptr);
  CmdElement* root = CLI_GetCmdNode(*dtest, 0);
  ASSERT_NE(root, nullptr);
  const ExpectNoPoolLeak no_leak;
  CliVector* path = CLI_VectorInit(1);
  // The shortest path that can be cached, the root alone. The same candidate is stored each time,
  // since only the use of the slots matters here.
  ASSERT_NE(CLI_VectorSet(*path, root), kCliNoSlot);
  const CmdCandidate candidate{path, 0, kCliNone, 0, 0, kCfgFileTerminal, dtest->index, nullptr};
  std::vector<const void*> first;
  for (uint32_t i = 0; i < kMatchCacheSlots; ++i) {
    // The counter is raised as if the command had been used twice. Storing the path must set it
    // back to 0, so that counting starts afresh.
    root->counter = 2;
    CLI_CacheMatchedCmd(*dtest, candidate);
    EXPECT_EQ(root->counter, 0U);
    first.push_back(CLI_VectorSlot<const void>(*dtest->match_cache.entries, i));
  }
  // After the last slot the ring's next position is 0 again, and the following entry replaces the
  // oldest one without making the ring longer.
  EXPECT_EQ(dtest->match_cache.next, 0U);
  CLI_CacheMatchedCmd(*dtest, candidate);
  EXPECT_EQ(CLI_VectorCount(*dtest->match_cache.entries), kMatchCacheSlots);
  EXPECT_EQ(dtest->match_cache.next, 1U);
  // The first slot is judged by its content, because a new entry may be given the address of the
  // one it replaced. The second slot must still hold its first entry.
  const auto* taken = CLI_VectorSlot<const CmdCandidate>(*dtest->match_cache.entries, 0);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->slot, 0U);
  EXPECT_EQ(CLI_VectorSlot<const void>(*dtest->match_cache.entries, 1), first[1]);
  CLI_ClearParserCache();
  EXPECT_EQ(dtest->match_cache.next, 1U);  // the next slot stays
  CLI_VectorFree(path);
}

TEST_F(Dispatch, TheStatisticsAndTheCacheAreShownAndCleared) {
  CFM_SetCfgState(kCfgStateSecondPass);
  // Three like lines leave one path in the match cache, for the third is a hit and stores nothing
  // new.
  for (int i = 0; i < 3; ++i) type("speed 10");
  CmdTemplet* dtest = CLI_FindCmdTemplet("dtest");
  ASSERT_NE(dtest, nullptr);
  CLI_CacheBadCmd(*dtest, "no such thing");
  // The counters get different numbers, so that a mix-up of two of them would show in the printed
  // text.
  g_stCliParseCounters = {.commands = 7, .parsed = 9, .cache_hits = 3, .cache_misses = 2};
  // The recovery time can only be added to, so the difference is added to bring it to 1005
  // milliseconds, shown as 1.005s.
  CFM_AddRecoverTime(1005 - CFM_GetRecoverTime());
  const DebugSinkRecorder sink;
  const auto shown = [&] {
    std::string text;
    for (const std::string& piece : sink.taken()) text += piece;
    return text;
  };
  CLI_ShowParseStatistics(kCfgFileTerminal);
  EXPECT_EQ(shown(),
            "\r\nCommands parser statistics in saved file : count :7, time:1.005s\r\n"
            "\r\nParser cache:enabled, 3 hits, 2 misses\r\n");

  // Every slot of a ring, of every view type, counts for the running number.
  const uint32_t types = CLI_VectorCount(*command_line().view_types);
  const uint32_t before = dtest->index;  // the view types before "dtest", by index
  // The running number passes over empty slots too. With 100 slots to a ring and two view types
  // before "dtest", its first entry would be 1 + 2 * 100 = 201.
  const uint32_t matched = 1 + before * kMatchCacheSlots;
  // The bad commands are numbered last: after the match and disable rings of all the view types
  // come the bad rings of the types before "dtest".
  const uint32_t bad =
      1 + types * (kMatchCacheSlots + kDisableCacheSlots) + before * kBadCacheSlots;
  CLI_ShowParserCache(kCfgFileTerminal);
  EXPECT_EQ(shown(),
            "\r\n-Statistics for last configuration file parsed: \r\n"
            "  --Number of Commands: 7\r\n  --Number of Commands Parsed: 9\r\n"
            "  --Take time: 1.005s\r\n-Status of parser cache : \r\n"
            "  --Parser cache: enabled, 3 hits, 2 misses\r\n"
            "  --Commands inside parser cache:\r\n MatchCmdCatch:\r\n   No." +
                std::to_string(matched) +
                ": speed INTEGER<1-100>\r\n DisableCmdCatch:\r\n BadCmdCatch:"
                "\r\n   No." +
                std::to_string(bad) + ":no such thing");

  // Only the setting that differs from the default is written to the configuration, so an enabled
  // cache gives no text. When it is off, the text is allocated and the caller has to free it.
  char* text = nullptr;
  EXPECT_EQ(CLI_BdnParserCache("system", text), 0U);
  EXPECT_EQ(text, nullptr);
  CLI_SetParserCache(0);
  EXPECT_EQ(CLI_BdnParserCache("system", text), 0U);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "\r\n undo parser cache ");
  VOS_Free_X(text);
  CLI_ShowParseStatistics(kCfgFileTerminal);
  EXPECT_NE(shown().find("Parser cache:disabled, 3 hits"), std::string::npos);

  CLI_ClearParserCache();  // off: changes nothing
  EXPECT_EQ(g_stCliParseCounters.cache_hits, 3U);
  EXPECT_EQ(CLI_VectorCount(*dtest->match_cache.entries), 1U);
  // Clearing works only while the cache is on, so it is enabled first. Hits, misses and parsed
  // lines then go to 0, but the number of commands keeps its 7.
  CLI_SetParserCache(1);
  CLI_ClearParserCache();
  EXPECT_EQ(CLI_VectorCount(*dtest->match_cache.entries), 0U);
  EXPECT_EQ(CLI_VectorCount(*dtest->bad_cache.entries), 0U);
  EXPECT_EQ(g_stCliParseCounters.cache_hits, 0U);
  EXPECT_EQ(g_stCliParseCounters.cache_misses, 0U);
  EXPECT_EQ(g_stCliParseCounters.parsed, 0U);
  EXPECT_EQ(g_stCliParseCounters.commands, 7U);
  // The use counters start again: the next like lines are cached anew on their second use.
  const CounterMoves moves;
  for (int i = 0; i < 3; ++i) type("speed 10");
  EXPECT_EQ(moves.hits(), 1U);
  CLI_ClearParserCache();
  // The counters are global, so they are emptied for the tests that follow.
  g_stCliParseCounters = {};
  exec_free_command_log();
}

TEST_F(Dispatch, HelpLinesReportTheWordsThatFailAndTabCompletesTheLine) {
  const struct {
    const char* line;
    const char* message;  // null: no report
    // For "speed 10 11 ?" the caret goes under "11", the first word that fits no template, at
    // column 9. In "bogus spe?" the fault lies in the finished word before the one being asked
    // about, so it is reported at 0.
    size_t column;
  } rows[] = {
      {"?", nullptr, 0},
      {"speed ?", nullptr, 0},
      {"spe?", nullptr, 0},
      {"undo st?", nullptr, 0},
      {"bogus ?", "Unrecognized command", 0},
      {"speed 10 11 ?", "Too many parameters", 9},
      {"speed 200 ?", "Wrong parameter", 6},
      {"bogus spe?", "Unrecognized command", 0},
  };
  const size_t prompt_length = std::strlen("<dtest>");
  for (const auto& row : rows) {
    const DebugSinkRecorder sink;
    EXPECT_TRUE(type(row.line).empty()) << row.line;
    // Help leaves the typed line as it was, question mark included.
    EXPECT_STREQ(state.input_line, row.line);
    const std::vector<std::string> texts = sink.taken();
    if (row.message == nullptr) {
      EXPECT_TRUE(texts.empty()) << row.line;
      continue;
    }
    ASSERT_EQ(texts.size(), 2U) << row.line;
    EXPECT_EQ(texts[0], "\r\n" + std::string(prompt_length + row.column, ' ') + "^") << row.line;
    EXPECT_NE(texts[1].find(row.message), std::string::npos) << row.line;
  }

  const struct {
    const char* line;
    const char* completed;
  } tabs[] = {
      {"spe\t", "speed "},
      {"undo st\t", "undo state "},
      {"speed 10 \t", "speed 10 "},
      {"# spe\t", "# spe"},
  };
  for (const auto& row : tabs) {
    EXPECT_TRUE(type(row.line).empty()) << row.line;
    EXPECT_STREQ(state.input_line, row.completed) << row.line;
  }
  EXPECT_TRUE(exec_command_log_texts().empty());
}

}  // namespace
}  // namespace yrn::test
