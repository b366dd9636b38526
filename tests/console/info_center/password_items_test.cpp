// The items that a typed password command makes, the executed line and the command log, handed to
// every destination that the information center has: each carries the masked line only.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console/cli/command_line.h"
#include "console/cli/matching.h"
#include "console/cli/parameter_types.h"
#include "console/cli/term_state.h"
#include "console/cli/words.h"
#include "console/config_file/sections.h"
#include "console/info_center/info_center.h"
#include "console/plane/registry.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/command_log.h"
#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/terminal/session.h"
#include "datagrams.h"
#include "log/channels.h"
#include "log/info_buffers.h"
#include "log/info_line.h"
#include "log/info_outputs.h"
#include "log/info_queues.h"
#include "log/info_registry.h"
#include "log/info_task.h"
#include "log/info_text.h"
#include "log/log_hosts.h"
#include "startup/console.h"
#include "support/library/os_fixture.h"
#include "support/library/recording_line.h"
#include "support/library/stack.h"
#include "support/network.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

using namespace std::chrono_literals;

constexpr char kPassword[] = "Secret123";
constexpr char kOutputName[] = "pwtest";
constexpr uint32_t kOutputChannel = 9;

// An item as the INFO task would expand it.
struct MadeItem {
  uint32_t id;
  std::string module;
  const InfoDesc* description;
  std::string english;
  std::string chinese;
};

std::mutex g_output_mutex;
std::vector<std::string> g_output_lines;

void collect_output(const char* line) {
  const std::lock_guard lock(g_output_mutex);
  g_output_lines.emplace_back(line);
}
uint32_t english() { return kIcEnglish; }

// The console over a stack whose far side is the kernel, with the information center set up as
// its task would, but no task taking the items: they wait in their queues for the test.
class PasswordItems : public testing::Test {
 protected:
  PasswordItems() {
    EXPECT_EQ(CFG_PlaneInit(), 0U);
    EXPECT_EQ(CLI_CmdInit(), 0U);
    EXPECT_EQ(IC_Init(), 0U);
    EXPECT_EQ(start_console(), 0U);
    EXPECT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
    // Every destination's channel takes every kind of the shell's items.
    for (uint32_t channel = 0; channel < kIcChannels; ++channel) {
      for (uint32_t kind = 1; kind <= kInfoKinds; ++kind) {
        EXPECT_EQ(
            IC_SetChannelMaskKind(channel, info_module_id(kInfoShellCli), kind, kIcStateOn, 8), 0U);
      }
    }
    EXPECT_EQ(IC_RegOutput(kOutputName, "password items", english, kOutputChannel, collect_output),
              0U);
    EXPECT_EQ(IC_AddLogHost(kPeerAddress, false, 0, false, 0, false, 0), 0U);
    tty_.emplace(1);  // the starter made the line table
    LINE_GetLine(tty_->line())->ulPrivilege = 3;
    tty_->type("\r");
    EXPECT_TRUE(tty_->wait_for(">")) << tty_->screen();
    type("system-view");
  }
  ~PasswordItems() override {
    stop_console();
    exec_stop_all_sessions();
    tty_.reset();
    delete_info_queues();
  }

  // Types the line and waits for the prompt after it.
  void type(const std::string& line) {
    static int marks = 0;
    const std::string mark = "#mark" + std::to_string(++marks);
    tty_->type(line + "\r" + mark + "\r");
    ASSERT_TRUE(eventually([&] {
      const std::string screen = tty_->screen();
      const size_t at = screen.rfind(mark);
      return at != std::string::npos && screen.find("position.", at) != std::string::npos &&
             screen.ends_with("]");
    })) << tty_->screen();
    tty_->take_new();
  }

  // Reports the line as executed, matched in the terminal's view as the executive matches it.
  void report_executed(const std::string& line) const {
    const std::shared_ptr<ExecSession> session = line_session(tty_->line());
    CliTermState* state = EXEC_GetCliState(tty_->line());
    ASSERT_TRUE(session != nullptr && state != nullptr && state->view != nullptr);
    std::memcpy(state->input_line, line.c_str(), line.size() + 1);
    std::string lowered = line;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    CliVector* words = CLI_SplitLine(lowered);
    ASSERT_NE(words, nullptr);
    uint32_t error_index = 0;
    CmdMatch match;
    run_in_task([&] {
      EXPECT_EQ(CLI_MatchCmdLine(*words, state->view->view_type, error_index, *state, match),
                kGradeKeywordExact);
    });
    CLI_FreeWordVec(words);
    EXEC_ReportCommandLine(*session, line, match);
  }

  // The waiting items of the two ids, expanded.
  static std::vector<MadeItem> take_items() {
    std::vector<MadeItem> items;
    while (InfoItem item = take_info_item(InfoKind::kLog)) {
      const uint32_t id = IC_GetInfoId(item);
      const std::optional<InfoModule> module = IC_FindModule(info_module_id(id));
      if ((id == kInfoShellCli || id == kInfoShellCmd) && module) {
        const InfoDesc& description = module->tables[0][info_number(id)];
        MadeItem made{id, module->name.data(), &description, {}, {}};
        IC_FormatInfoDesc(made.english, description.english, ParamCursor(item));
        IC_FormatInfoDesc(made.chinese, description.chinese, ParamCursor(item));
        items.push_back(std::move(made));
      }
      IC_FreeInfo(item);
    }
    return items;
  }

  const KernelPeer peer_;
  const Fd collector_ = bind_udp(kSyslogPort);
  std::optional<RecordingLine> tty_;
};

TEST_F(PasswordItems, CarryTheMaskedLineToEveryDestination) {
  const struct {
    std::string typed;
    std::string masked;
  } rows[] = {
      {std::string("super password level 3 simple ") + kPassword,
       "super password level 3 simple ******"},
      {std::string("sup pas lev 2 sim ") + kPassword, "sup pas lev 2 sim ******"},
  };
  // Past the restart period, so that the log host gets the items alone; the start-up built a route
  // table without a route to it, which that period would ask.
  advance_clock(3min);
  std::vector<std::string> expected_lines;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    take_items();
    type(row.typed);
    report_executed(row.typed);
    const std::vector<MadeItem> items = take_items();
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].id, kInfoShellCmd);
    EXPECT_EQ(items[1].id, kInfoShellCli);
    for (const MadeItem& item : items) {
      EXPECT_NE(item.english.find(row.masked), std::string::npos) << item.english;
      EXPECT_NE(item.chinese.find(row.masked), std::string::npos) << item.chinese;
      run_in_task([&] {
        const auto level = static_cast<uint8_t>(item.description->level);
        const char* module = item.module.c_str();
        IC_LogBufAdd(item.id, module, 0, level, item.description->mnemonic, item.chinese.c_str(),
                     item.english.c_str());
        IC_TrapBufAdd(item.id, module, 0, level, item.description->mnemonic, item.chinese.c_str(),
                      item.english.c_str());
        IC_OutputInfo(item.id, module, 0, level, item.description->mnemonic, item.chinese.c_str(),
                      item.english.c_str());
        IC_SendToLogHosts(item.id, module, 0, level, item.description->mnemonic,
                          item.chinese.c_str(), item.english.c_str());
      });
    }
    expected_lines.push_back(row.masked);
  }

  // Each destination holds both items of each line, masked, and the password nowhere.
  const auto check = [&](const char* destination, const std::vector<std::string>& texts) {
    SCOPED_TRACE(destination);
    for (const std::string& masked : expected_lines) {
      EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                              [&](const std::string& text) {
                                return text.find(masked) != std::string::npos;
                              }),
                2)
          << testing::PrintToString(texts);
    }
    for (const std::string& text : texts) {
      EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    }
  };
  const auto buffer_texts = [](bool (*walk)(const BufferVisit&)) {
    std::vector<std::string> texts;
    walk([&](const IcBufEntry& entry) {
      if (entry.info_id != 0) texts.push_back(entry.english + "|" + entry.chinese);
      return true;
    });
    return texts;
  };
  check("log buffer", buffer_texts(walk_log_buffer));
  check("trap buffer", buffer_texts(walk_trap_buffer));
  {
    const std::lock_guard lock(g_output_mutex);
    check("output", g_output_lines);
  }
  check("log host", receive(collector_, 2 * expected_lines.size()));
}

}  // namespace
}  // namespace yrn::test
