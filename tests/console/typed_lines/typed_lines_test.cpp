// Typed lines on terminal 999 against the installed templates, the command line's own and those of
// a test module: what the module received for each line, or the report of a failure, the help
// items that "?" offers, the line that TAB completes, a replayed line taken from the cache, the
// Chinese texts that help makes up, and random lines by the hundred thousand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "console/cli/builtin_commands.h"
#include "console/cli/command_caches.h"
#include "console/cli/command_line.h"
#include "console/cli/elements.h"
#include "console/cli/help.h"
#include "console/cli/input_line.h"
#include "console/cli/parameter_types.h"
#include "console/cli/prompt.h"
#include "console/cli/system_test_items.h"
#include "console/cli/templates.h"
#include "console/cli/text_values.h"
#include "console/cli/view_changes.h"
#include "console/cli/views.h"
#include "console/cli/words.h"
#include "console/config_file/sections.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/command_log.h"
#include "console/terminal/lines.h"
#include "log/info_queues.h"
#include "os/memory/level.h"
#include "os/task.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"
#include "support/library/recording_terminal.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "typed_line_table.h"

namespace yrn::test {
namespace {

class TypedLines : public testing::Test {
 protected:
  TypedLines() {
    install_test_module();
    terminal.display();
  }

  // Moves 999 into the view instance.
  void stand_in(const char* view) {
    if (terminal.view() == view) return;
    terminal.run([view] { ASSERT_EQ(CLI_EnterCmdMode(kCfgFileTerminal, view), kCliOk) << view; });
  }

  // What both modules received for the line, in order.
  Records records_of(std::string_view line) {
    terminal.type(line);
    Records records;
    for (TestModule* module : {&direct, &queued}) {
      for (PlaneExchange& exchange : module->taken()) {
        EXPECT_EQ(exchange.terminal, kCfgFileTerminal);
        records.insert(records.end(), exchange.records.begin(), exchange.records.end());
      }
    }
    return records;
  }

  // The caret's column in the typed line and the message, or nothing when no report came.
  std::optional<std::pair<size_t, std::string>> report() {
    const std::vector<std::string> texts = terminal.display();
    if (texts.empty()) return std::nullopt;
    EXPECT_EQ(texts.size(), 2U);
    if (texts.size() != 2) return std::nullopt;
    char prompt[kCliPromptSize];
    const size_t prompt_length = CLI_BuildPrompt(terminal.state(), prompt) - 2;
    const size_t caret = texts[0].size() - std::strlen("\r\n^");
    EXPECT_GE(caret, prompt_length);
    return std::pair{caret - prompt_length, texts[1]};
  }

  void expect(const struct LineRow& row);

  RecordingTerminal terminal;
  TestModule direct{kDirect, ModuleMode::kDirect};
  TestModule queued{kQueued, ModuleMode::kQueue};
};

void TypedLines::expect(const LineRow& row) {
  stand_in(row.view);
  SCOPED_TRACE(std::string(row.view) + ": " + row.line);
  EXPECT_EQ(records_of(row.line), row.records);
  const auto reported = report();
  if (row.failure.has_value()) {
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(reported->first, row.column);
    EXPECT_EQ(reported->second, kCliMatchMessages[*row.failure].english);
  } else {
    EXPECT_FALSE(reported.has_value()) << reported->second;
  }
  EXPECT_EQ(terminal.view(), row.view_after == nullptr ? row.view : row.view_after);
}

TEST_F(TypedLines, EachLineSendsItsRecordsOrReportsWhereItFailed) {
  for (const LineRow& row : line_rows()) {
    if (!row.parent_retry) expect(row);
  }
}

TEST_F(TypedLines, ALineThatFailsBelowTheSystemViewIsRetriedInTheViewsAbove) {
  for (const LineRow& row : line_rows()) {
    if (row.parent_retry) expect(row);
  }
}

// With `chinese`, the Chinese texts that the items carry themselves are kept there too.
Help help_of(RecordingTerminal& terminal, std::string_view line,
             std::vector<std::string>* chinese = nullptr) {
  Help help{};
  terminal.run([&] {
    // Parameters are matched against the words as typed.
    CLI_SetInputLine(kCfgFileTerminal, line);
    CliTermState& state = terminal.state();
    char lowered[kCliLineMax + 1];
    CLI_StrLowerCopy(line, lowered);
    std::string_view before(lowered);
    std::string partial;
    if (before.back() == '?') before.remove_suffix(1);
    const size_t blank = before.find_last_of(' ');
    if (!before.empty() && before.back() != ' ') {
      partial = before.substr(blank == std::string_view::npos ? 0 : blank + 1);
      before = before.substr(0, blank == std::string_view::npos ? 0 : blank);
    }
    CliVector* words = CLI_SplitLine(before);
    if (words == nullptr) words = CLI_VectorInit(1);
    CliVector* items = nullptr;
    uint32_t error_index = 0;
    const uint32_t view_type = state.view->view_type;
    help.result = partial.empty()
                      ? CLI_HelpNextWords(*words, view_type, &items, state, error_index)
                      : CLI_HelpPartialWord(*words, view_type, partial, &items, state, error_index);
    CLI_FreeWordVec(words);
    if (items == nullptr) return;
    CLI_SortHelpList(*items);
    CLI_VectorForEach<CmdHelpItem>(*items, [&](const CmdHelpItem* item) {
      help.items.push_back(item->keyword);
      if (chinese != nullptr && item->table == nullptr && item->second_text[0] != '\0') {
        chinese->push_back(item->second_text);
      }
    });
    CLI_FreeHelpList(items);
  });
  return help;
}

TEST_F(TypedLines, HelpOffersTheWordsThatMayComeNextAndSendsNothing) {
  for (const HelpRow& row : help_rows()) {
    stand_in(row.view);
    SCOPED_TRACE(row.line);
    EXPECT_EQ(help_of(terminal, row.line), row.help);
    // Typed, the line sends nothing, reports what help reports and goes into no log.
    EXPECT_TRUE(records_of(row.line).empty());
    const auto reported = report();
    EXPECT_EQ(reported.has_value(),
              row.help.result <= kGradeAmbiguous && row.help.result != kGradeIncomplete);
    EXPECT_EQ(terminal.line(), row.line);
  }
  EXPECT_TRUE(terminal.command_log().empty());
}

TEST_F(TypedLines, TabCompletesTheLastWordAndCyclesThroughAnAmbiguousOne) {
  for (const TabRow& row : tab_rows()) {
    stand_in(row.view);
    terminal.type(row.typed);
    EXPECT_EQ(terminal.line(), row.completed) << row.typed;
  }
  stand_in("system");
  std::vector<std::string> lines;
  terminal.type("tmod sp\t");
  for (int i = 0; i < 4; ++i) {
    lines.push_back(terminal.line());
    terminal.type(terminal.line() + "\t");
  }
  // The common prefix is what was typed, so the first keyword stands in for it, without a blank.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"tmod speed", "tmod spare", "tmod speak", "tmod speed"}));
  EXPECT_TRUE(terminal.display().empty());
  EXPECT_TRUE(direct.taken().empty());
}

TEST_F(TypedLines, TheThirdLikeLineOfAReplayIsTakenFromTheCacheAndSendsTheSameRecords) {
  stand_in("system");
  CFM_SetCfgState(kCfgStateSecondPass);
  const CliParseCounters before = g_stCliParseCounters;
  const std::vector<Records> sent = {records_of("tmod speed 10 duplex half"),
                                     records_of("tmod speed 20 duplex full"),
                                     records_of("tmod speed 30 duplex half")};
  EXPECT_EQ(g_stCliParseCounters.cache_misses - before.cache_misses, 2U);
  EXPECT_EQ(g_stCliParseCounters.cache_hits - before.cache_hits, 1U);
  EXPECT_EQ(sent, (std::vector<Records>{{{kDirect | 1, 0, "10"}, {kDirect | 2, 0, "0"}},
                                        {{kDirect | 1, 0, "20"}, {kDirect | 2, 0, "1"}},
                                        {{kDirect | 1, 0, "30"}, {kDirect | 2, 0, "0"}}}));
  CFM_SetCfgState(kCfgStateRecovered);
  EXPECT_EQ(records_of("tmod speed 30 duplex half"), sent[2]);  // the full match's
  CLI_ClearParserCache();
}

// The Chinese texts that the command line makes up as it goes: the descriptions of view types and
// diagnostic modules that help offers, quit's own help and the headers of bare help, by kind.
TEST_F(TypedLines, EveryChineseTextThatHelpMakesConvertsFromGbkBackToItsSource) {
  ASSERT_EQ(CLI_CreateCmdTemplet("tproto", nullptr, kViewProtocol), kCliOk);
  ASSERT_EQ(CFM_RegSectionType("tproto", "tproto"), 0U);  // an instance needs its section
  ASSERT_EQ(CLI_CreateCmdMode("tproto", "tproto", kNone), kCliOk);
  ASSERT_EQ(CLI_CreateCmdMode("e1 ", "E1 0/0", kNone), kCliOk);
  std::vector<std::string> chinese;
  stand_in("system");
  for (const char* line : {"command-privilege level 1 view ?", "command-privilege level 1 view sy?",
                           "display diagnostic-information ?"}) {
    EXPECT_FALSE(help_of(terminal, line, &chinese).items.empty()) << line;
  }
  for (uint32_t index = 0; const SysTestItem* item = CLI_GetSysTestItem(index); ++index) {
    chinese.emplace_back(item->chinese_help);
  }
  for (const char* view : {"system", kChildView, "tproto", "E1 0/0", "user-interface", "monitor"}) {
    stand_in(view);
    terminal.run([&] {
      CliTermState& state = terminal.state();
      state.language = 1;
      chinese.push_back(CLI_HelpHeader(state));
      CmdCandidate context{};
      context.terminal = kCfgFileTerminal;
      CliVector* items = nullptr;
      EXPECT_EQ(CLI_HelpQuit("?", nullptr, &context, &items), 0U);
      CLI_VectorForEach<CmdHelpItem>(
          *items, [&](const CmdHelpItem* item) { chinese.push_back(item->second_text); });
      CLI_FreeHelpList(items);
      state.language = 0;
    });
  }
  // Each kind of view type, the module and "no use" among them.
  for (const char* text :
       {"Shell视图", "系统视图 ", "Ethernet接口视图", "E1 控制器视图", "Tproto协议视图",
        "Hidecmd视图", "不使用", "显示诊断信息", "退出系统视图", "退出E1 0/0视图"}) {
    EXPECT_NE(std::find(chinese.begin(), chinese.end(), text), chinese.end()) << text;
  }
  std::string gbk;
  std::string expected;
  for (const std::string& text : chinese) {
    gbk += to_gbk(text) + std::string(1, '\0');
    expected += text + std::string(1, '\0');
  }
  const TempDir directory;
  write_file(directory / "gbk", gbk);
  EXPECT_EQ(must_run("iconv -f GBK -t UTF-8 " + directory / "gbk"), expected);
}

// --- Random lines ---

// The words of every installed tree, keywords and parameter type texts, with values of each type.
std::vector<std::string> tree_words() {
  std::vector<std::string> words = {
      "0",       "1",       "3",          "15",       "100",
      "4095",    "-1",      "4294967296", "1.2.3.4",  "255.255.255.255",
      "0a-b-c",  "1.2-3-4", "2024/02/29", "23:59:59", "ff",
      "\"a b\"", "\"",      "\"\"",       "%",        "%a%",
      "?",       "!",       "#",          "\x1b\x19", "Secret1",
      "cipher",  "simple"};
  const CliVector& types = *command_line().view_types;
  CLI_VectorForEach<const CmdTemplet>(types, [&](const CmdTemplet* view_type) {
    CLI_VectorForEach<const CmdElement>(*view_type->nodes, [&](const CmdElement* node) {
      if (node->is_element() && node->descriptor != nullptr) {
        words.emplace_back(node->descriptor->text);
      }
    });
  });
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

class RandomLine {
 public:
  explicit RandomLine(uint32_t seed) : random_(seed), words_(tree_words()) {}

  std::string next() {
    if (chance(2)) return long_line();
    std::vector<std::string> words;
    if (chance(50)) {
      words = command_words();
    } else {
      for (int count = pick(1, 8); count > 0; --count) words.push_back(word());
    }
    std::string line;
    for (const std::string& word : words) {
      if (!line.empty()) line += chance(10) ? "\t" : std::string(pick(1, 2), ' ');
      line += word;
    }
    switch (pick(0, 9)) {
      case 0:
        line += "?";
        break;
      case 1:
        line += " ?";
        break;
      case 2:
        line += "\t";
        break;
      case 3:
        line += std::string(1, chance(50) ? '\x03' : '\x1a');
        break;
      default:
        break;
    }
    return line;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return pick(0, 99) < percent; }

  // The words of a command that the tables type, abbreviated, changed or cut here and there.
  std::vector<std::string> command_words() {
    const std::vector<LineRow>& rows = line_rows();
    std::istringstream typed(rows[pick(0, static_cast<int>(rows.size()) - 1)].line);
    std::vector<std::string> words{std::istream_iterator<std::string>(typed), {}};
    for (std::string& word : words) {
      if (chance(20) && word.size() > 1) word.resize(pick(1, static_cast<int>(word.size())));
      if (chance(5)) word = this->word();
    }
    if (chance(10)) words.resize(pick(0, static_cast<int>(words.size())));
    if (chance(10)) words.push_back(word());
    return words;
  }

  std::string word() {
    std::string word = words_[pick(0, static_cast<int>(words_.size()) - 1)];
    if (chance(30) && word.size() > 1) word.resize(pick(1, static_cast<int>(word.size())));
    if (chance(10)) word[pick(0, static_cast<int>(word.size()) - 1)] ^= 0x20;
    if (chance(5)) word += static_cast<char>(pick(128, 255));
    return word;
  }
  std::string long_line() {
    std::string line = word();
    const size_t length = pick(250, 600);
    while (line.size() < length) line += (chance(20) ? '"' : ' ') + word();
    return line;
  }

  std::mt19937 random_;
  std::vector<std::string> words_;
};

// The undo form of each line of the configuration that the start did not have.
std::vector<std::string> undo_lines(const std::string& now, const std::string& start) {
  std::vector<std::string> undo;
  std::istringstream lines(now);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] != ' ' || start.find("\n" + line + "\r") != std::string::npos) {
      continue;
    }
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    if (w[0] == "sysname") {
      undo.emplace_back("undo sysname");
    } else if (w[0] == "super" && w.size() > 3) {
      undo.push_back("undo super password level " + w[3]);
    } else if (w[0] == "header") {
      undo.push_back("undo header " + w[1]);
    } else if (w[0] == "command-privilege") {
      // "command-privilege level N view V TEXT": the TEXT as stored, blanks included.
      const size_t view = line.find(" view ");
      undo.push_back("undo command-privilege" + line.substr(view));
    } else {
      ADD_FAILURE() << "no undo for " << line;
    }
  }
  return undo;
}

// The pool once the information center's task has freed every item that the command log sent it.
uint32_t settled_pool_blocks() {
  EXPECT_TRUE(eventually([] {
    return info_items_waiting(InfoKind::kLog) == 0 && info_items_waiting(InfoKind::kDebug) == 0 &&
           info_items_waiting(InfoKind::kTrap) == 0;
  }));
  wait_until_asleep(VOS_GetTaskID("INFO"));
  return pool_blocks_in_use();
}

constexpr const char* kViews[] = {kChildView, "hidecmd", "monitor", "visit", "system"};
constexpr const char* kEverySetting[] = {
    "sysname x",
    "undo sysname",
    "header shell information %x%",
    "undo header shell",
    "header login information %x%",
    "undo header login",
    "super password level 1 simple x",
    "undo super password level 1",
    "command-privilege level 3 view system sysname",
    "undo command-privilege view system sysname",
};

constexpr uint32_t kReplayStates[] = {kCfgStateRecovered, kCfgStateSecondPass, kCfgStateRecovered,
                                      kCfgStateFirstPass};

// Random lines on a terminal that has stood in every view and set everything once, so that the
// terminal's access records exist and the sections keep a text for each setting: afterwards the
// settings are undone, and the configuration and the pool must be as they were.
class RandomLines : public TypedLines {
 protected:
  static constexpr uint32_t kSeed = 20261229;

  RandomLines() {
    for (const char* view : kViews) stand_in(view);
    for (const char* line : kEverySetting) terminal.type(line);
    start_ = terminal.current_configuration();
    exec_free_command_log();
    blocks_ = settled_pool_blocks();
  }

  // The lines wander off into views where few commands are; they are taken back now and then.
  static constexpr int kTakeBackEvery = 64;
  void take_back(int index) {
    if (index % kTakeBackEvery == 0) stand_in(view_of(index));
  }
  static const char* view_of(int index) {
    return kViews[(index / kTakeBackEvery) % std::size(kViews)];
  }

  // Types the line and drops what it showed; false, with the failure, when a check failed.
  bool type(int index, const std::string& line) {
    terminal.type(line);
    terminal.display();
    if (terminal.state().view == nullptr) ADD_FAILURE() << "no view";
    if (!HasFailure()) return true;
    ADD_FAILURE() << "seed " << kSeed << ", line " << index << ": " << line;
    return false;
  }

  void expect_nothing_left() {
    direct.taken();
    queued.taken();
    CFM_SetCfgState(kCfgStateRecovered);
    CLI_ClearParserCache();
    stand_in("system");
    for (const std::string& line : undo_lines(terminal.current_configuration(), start_)) {
      terminal.type(line);
    }
    EXPECT_EQ(terminal.current_configuration(), start_);
    terminal.type("_hidecmd");
    terminal.type("undo _debugging cmdline config-message");
    for (const char* view : kViews) stand_in(view);
    exec_free_command_log();
    terminal.display();
    EXPECT_EQ(settled_pool_blocks(), blocks_);
  }

 private:
  std::string start_;
  uint32_t blocks_ = 0;
};

// The hundred thousand lines of one seed, in four quarters of a process each, so that each quarter
// fits its time under a sanitizer with room to spare. A quarter draws and skips the lines before
// it, so that each line meets the replay state that its number gives it, and the quarter begins in
// the view that its first number gives.
class RandomLineQuarters : public RandomLines, public testing::WithParamInterface<int> {
 protected:
  static constexpr int kLines = 100000;
  static constexpr int kQuarter = kLines / 4;
};

TEST_P(RandomLineQuarters, AHundredThousandLeaveNoTraceAndNoHang) {
  RandomLine random(kSeed);
  const int first = GetParam() * kQuarter;
  for (int i = 0; i < first; ++i) random.next();
  stand_in(view_of(first));
  for (int i = first; i < first + kQuarter; ++i) {
    // Every other thousand lines come as a replay would bring them, through the parser cache.
    if (i % 1000 == 0 || i == first) {
      CFM_SetCfgState(kReplayStates[(i / 1000) % std::size(kReplayStates)]);
    }
    take_back(i);
    if (!type(i, random.next())) break;
  }
  expect_nothing_left();
}

INSTANTIATE_TEST_SUITE_P(Quarters, RandomLineQuarters, testing::Range(0, 4));

// Each line finds the pool refusing one to four allocations somewhere on its way.
TEST_F(RandomLines, LinesThatRunShortOfMemoryLeaveNoTraceEither) {
  RandomLine random(kSeed);
  std::mt19937 failures(kSeed);
  for (int i = 0; i < 20000; ++i) {
    take_back(i);
    const std::string line = random.next();
    const FailingAllocations failing(std::uniform_int_distribution<uint32_t>(0, 3000)(failures),
                                     std::uniform_int_distribution<uint32_t>(1, 4)(failures));
    if (!type(i, line)) break;
  }
  expect_nothing_left();
}

}  // namespace
}  // namespace yrn::test
