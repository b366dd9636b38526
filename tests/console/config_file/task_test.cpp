// The configuration-file module's start: the section types that its initialisation registers,
// the sections of the start-up views, and its task, which replays a saved configuration from a
// device kept in a file on pseudo-terminal 999, serves replay requests and ends when asked.

#include "console/config_file/task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/cli/command_line.h"
#include "console/cli/templates.h"
#include "console/cli/view_changes.h"
#include "console/cli/views.h"
#include "console/config_file/build_run.h"
#include "console/config_file/commands.h"
#include "console/config_file/current_config.h"
#include "console/config_file/sections.h"
#include "console/plane/exchange.h"
#include "console/plane/registry.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/command_log.h"
#include "console/terminal/lines.h"
#include "log/info_queues.h"
#include "os/kernel/queues.h"
#include "os/memory/allocate.h"
#include "support/library/debug_sink.h"
#include "support/library/file_device.h"
#include "support/library/logged_info.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr uint32_t kProbe = 0x1760000;

std::mutex g_mutex;
std::vector<std::string> g_lines;  // the STRING of every request, in order

std::vector<std::string> taken_lines() {
  const std::lock_guard lock(g_mutex);
  return std::exchange(g_lines, {});
}

// Runs in the handling task for each line that the probe gets, when set.
std::function<void(const std::string&)> g_on_line;

uint32_t probe_module(CfgMsg* request, CfgMsg*& reply) {
  std::string line;
  {
    const std::lock_guard lock(g_mutex);
    const uint32_t last = CFG_GetParaCount(request) - 1;
    line.assign(reinterpret_cast<const char*>(CFG_GetParaAddr(request, 0, last) + kCfgRecordHead),
                CFG_GetParaLen(request, 0, last));
    g_lines.push_back(line);
  }
  if (g_on_line) g_on_line(line);
  const uint32_t created = CFG_CreateReplyMsg(request, reply);
  CFG_FreeMsg(request);
  return created;
}

uint32_t no_lines(std::string_view /*section*/, char*& text) {
  text = nullptr;
  return 0;
}

constexpr CliMessageRow kHelp[] = {{0, "Probe", "探针", ""}};

std::atomic<uint32_t> g_done{2};
void replay_done(CfmPostRecord* record, uint32_t result) {
  VOS_Free_X(record);
  g_done = result;
}

CfmPostRecord* post_record(std::string_view section) {
  auto* record = static_cast<CfmPostRecord*>(VOS_Malloc_X(0x1710003, sizeof(CfmPostRecord)));
  *record = {};
  section.copy(record->section.data(), section.size());
  record->module_id = kProbe;
  record->owner = 0;
  record->done = replay_done;
  return record;
}

TEST(CfgFileInit, RegistersTheSectionTypesInTheOrderOfTheText) {
  start_os();
  EXPECT_EQ(CFM_Init(), 0U);
  std::vector<std::string> names;
  std::vector<std::string> views;
  for (uint32_t index = 0; index < CFM_SectionTypeSlots(); ++index) {
    if (const CfmSectionType* type = CFM_GetSectionType(index)) {
      names.emplace_back(type->name.data());
      views.emplace_back(type->view_name.data());
    }
  }
  ASSERT_EQ(names.size(), std::size(kCfmSectionTypes));
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], kCfmSectionTypes[i].name);
    EXPECT_EQ(views[i], kCfmSectionTypes[i].view_name);
  }
  EXPECT_EQ(names[1], "e1 ");
  EXPECT_EQ(names.back(), "post-system");
  EXPECT_EQ(views.back(), "system");
  EXPECT_NE(CFM_FindSection("post-system"), nullptr);
  EXPECT_EQ(CFM_FindSection("post-system")->state, kSectionLive);
  EXPECT_EQ(CFM_GetCfgState(), kCfgStateReady);
  EXPECT_EQ(CFM_IsCfgBusy(), 0U);
  uint32_t index = 0;
  EXPECT_EQ(CFM_FindSectionType("user-interface_recover", index), 0U);
  EXPECT_EQ(CFM_GetSectionType(index)->name.data(), std::string("user-interface"));
}

TEST(CfgFileInit, GivesTheStartUpViewsTheSectionsThatTheyLacked) {
  start_os();
  ASSERT_EQ(CLI_CmdInit(), kCliOk);
  EXPECT_EQ(CFM_FindSection("system"), nullptr);
  CFM_Init();
  cfm_create_base_sections();
  const CfmSection* system = CFM_FindSection("system");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->state, kSectionLive);
  // A second run finds them made.
  cfm_create_base_sections();
  EXPECT_EQ(CFM_FindSection("system"), system);
}

char* pooled(const std::string& text) {
  auto* copy = static_cast<char*>(VOS_Malloc_X(kMemStoredText, text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

class CfgFileTask : public testing::Test {
 protected:
  CfgFileTask() {
    start_os();
    CFG_PlaneInit();
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    CFM_Init();
    cfm_create_base_sections();
    CliVector* elements = CLI_VectorInit(1);
    for (const auto& [text, oid] :
         {std::pair{"interface", kCliNone}, std::pair{"STRING<1-80>", kProbe | 1},
          std::pair{"probe", kCliNone}, std::pair{"STRING<1-300>", kProbe | 2},
          std::pair{"return", kProbe | 3}}) {
      EXPECT_EQ(CLI_DefineCmdElement(text, oid, kCliNone, kCliNone, nullptr, nullptr, kCliNone,
                                     kCliNone, kCliNone, kHelp, 0, *elements),
                kCliOk);
    }
    EXPECT_EQ(CLI_InstallCmd("system", " $1 $2 ", 0, *elements, nullptr, nullptr, 0, 0), kCliOk);
    EXPECT_EQ(CLI_InstallCmd("system", " $3 $4 ", 0, *elements, nullptr, nullptr, 0, 0), kCliOk);
    EXPECT_EQ(CLI_InstallCmd("system", " $5 ", 0, *elements, nullptr, nullptr, 0, 0), kCliOk);
    CLI_FreeCmdElementVec(elements);
    EXPECT_EQ(CFG_RegModule(kProbe, 0, 0, 0, probe_module), 0U);
    EXPECT_EQ(CFM_RegBuildRun("system", kProbe, no_lines), 0U);

    std::memset(&terminal, 0, sizeof terminal);
    terminal.terminal = kCfgFileTerminal;
    terminal.privilege = 15;
    terminal.view = CLI_FindCmdMode("system");
    terminal.error_report_enable = 1;
    terminal.value_buffers = CLI_VectorInit(1);
    run_in_task([this] { ASSERT_EQ(CFG_CreateReplyQueue("C999", terminal.reply_queue), 0U); });
  }
  ~CfgFileTask() override {
    cfm_stop_task();
    run_in_task([this] { EXPECT_EQ(CFG_DeleteReplyQueue(terminal.reply_queue), 0U); });
    CLI_VectorFree(terminal.value_buffers);
  }

  void start_and_recover() {
    ASSERT_EQ(cfm_start_task(terminal), 0U);
    ASSERT_TRUE(eventually([] { return CFM_IsRecoverFinished() == 1; }));
  }

  FileDevice device;
  CliTermState terminal{};
};

TEST_F(CfgFileTask, ReplaysInterfacesFirstThenEveryLineAndRunsNoLongLine) {
  const std::string long_line = "probe " + std::string(251, 'y');
  device.fill(FileDevice::saved("\r\n#\r\ninterface Eth0\r\n probe one\r\n#\r\n" + long_line +
                                "\r\nprobe two"));
  const DebugSinkRecorder sink;
  start_and_recover();
  EXPECT_EQ(taken_lines(), (std::vector<std::string>{"Eth0", "Eth0", "one", "two"}));
  std::string all;
  for (const std::string& text : sink.taken()) all += text;
  EXPECT_NE(all.find("ZEP is initializing configuration, please wait..."), std::string::npos);
  EXPECT_NE(all.find("Press ENTER to get started."), std::string::npos);
  EXPECT_NE(all.find("A saved line of 257 characters fails to recover configuration"),
            std::string::npos);
  EXPECT_EQ(all.find("yyyy"), std::string::npos);
  EXPECT_EQ(CFM_IsCfgRunOwner(kCfgNoOwner), 0U);
}

// A save cut short: the length word names more than the device holds. The cut line is reported
// and not run; a plain text without header holds no length word, and its last line runs.
TEST_F(CfgFileTask, ADeviceThatEndsInsideALineRunsTheLinesBeforeItAndReportsTheCutOne) {
  struct Row {
    std::string bytes;
    std::vector<std::string> run;
    bool reported;
  };
  const std::string text = "\r\ninterface Eth0\r\n probe one\r\n probe uplink-to-core";
  std::string named = FileDevice::saved(text + "-router\r\n#\r\nreturn");
  named.resize(kSavedLengthBytes + text.size());
  const Row rows[] = {
      {named, {"Eth0", "Eth0", "one"}, true},
      {named.substr(0, named.size() - 1), {"Eth0", "Eth0", "one"}, true},
      {named.substr(0, kSavedLengthBytes + 10), {}, true},
      {FileDevice::saved(text), {"Eth0", "Eth0", "one", "uplink-to-core"}, false},
      {text, {"Eth0", "Eth0", "one", "uplink-to-core"}, false},
  };
  for (const Row& row : rows) {
    device.fill(row.bytes);
    const DebugSinkRecorder sink;
    start_and_recover();
    EXPECT_EQ(taken_lines(), row.run);
    std::string all;
    for (const std::string& piece : sink.taken()) all += piece;
    EXPECT_EQ(
        all.find("fails to recover configuration: the device ends inside it") != std::string::npos,
        row.reported)
        << all;
    EXPECT_EQ(all.find("uplink"), std::string::npos);
    cfm_stop_task();
    CFM_SetCfgState(kCfgStateReady);
  }
}

TEST_F(CfgFileTask, ALineOfTheLongestLengthIsRun) {
  const std::string line = "probe " + std::string(250, 'z');
  ASSERT_EQ(line.size(), kCfmReplayLineMax);
  device.fill(FileDevice::saved(line));
  start_and_recover();
  EXPECT_EQ(taken_lines(), std::vector<std::string>{std::string(250, 'z')});
}

TEST_F(CfgFileTask, ReachesTheEndWithoutSavedConfiguration) {
  for (const std::string& bytes : {std::string(), std::string(16, '\xff')}) {
    device.fill(bytes);
    start_and_recover();
    EXPECT_TRUE(taken_lines().empty());
    cfm_stop_task();
    CFM_SetCfgState(kCfgStateReady);
  }
}

// The device's bytes with their first four replaced by the word.
std::string with_length_word(std::string bytes, uint32_t word) {
  std::memcpy(bytes.data(), &word, sizeof word);
  return bytes;
}

// The layout whose text follows a 16-byte header.
std::string after_header(const std::string& text) {
  std::string bytes(kSavedHeaderBytes, '\0');
  const uint32_t marker = kSavedHeaderMarker;
  std::memcpy(bytes.data() + 8, &marker, sizeof marker);
  return with_length_word(bytes, static_cast<uint32_t>(text.size())) + text;
}

std::string refused_text(const std::string& length) {
  return "\r\nThe saved configuration is refused: its length word says " + length +
         " bytes, more than the 524287 that a saved text may hold. The system starts without it, "
         "and the next save replaces it.";
}

// What the start prints and logs, from sound devices and from damaged length words: a word whose
// first byte is '#', CR or LF but which holds a NUL is no plain text, a word with its top bit set
// is no save's, and a word longer than a whole text is what is wrong, not the text's last line.
TEST_F(CfgFileTask, AStartSaysWhatItRefusedOrCutWhereItPrintsAndInTheLog) {
  const std::string text = "\r\ninterface Eth0\r\n probe one\r\n probe two\r\nreturn";
  const std::string saved = FileDevice::saved(text);
  const std::vector<std::string> all_run = {"Eth0", "Eth0", "one", "two"};
  const std::string opening = " \r\nZEP is initializing configuration, please wait...";
  const std::string ok = " OK!\r\n";
  const std::string closing = " \r\nPress ENTER to get started.\r\n";
  const std::string whole_length = std::to_string(text.size());
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> run;
    std::string report;  // none for a sound device
    bool ok;
  };
  const Row rows[] = {
      {"sound", saved, all_run, "", true},
      {"sound after a header", after_header(text), all_run, "", true},
      {"plain text", text, all_run, "", true},
      {"empty", "", {}, "", true},
      {"zero", std::string(4, '\0') + text, {}, "", true},
      {"0x80023", with_length_word(saved, 0x80023), {}, refused_text("524323"), false},
      {"0x8000D", with_length_word(saved, 0x8000D), {}, refused_text("524301"), false},
      {"0x8000A", with_length_word(saved, 0x8000A), {}, refused_text("524298"), false},
      {"0x80000", with_length_word(saved, 0x80000), {}, refused_text("524288"), false},
      {"-1", with_length_word(saved, 0xFFFFFFFF), {}, refused_text("4294967295"), false},
      {"top bit and LF",
       with_length_word(saved, 0x8000000A),
       {},
       refused_text("2147483658"),
       false},
      {"0x7FFFF", with_length_word(saved, 0x7FFFF), all_run,
       "\r\nThe saved configuration's length word is wrong: it says 524287 bytes, and the text "
       "ends as a save ends it after " +
           whole_length + ". The system starts with those " + whole_length +
           ", and the next save replaces the word.",
       true},
  };
  ASSERT_TRUE(open_info_queues());
  for (const Row& row : rows) {
    device.fill(row.bytes);
    const DebugSinkRecorder sink;
    start_and_recover();
    EXPECT_EQ(taken_lines(), row.run) << row.name;
    std::string printed;
    for (const std::string& piece : sink.taken()) printed += piece;
    EXPECT_EQ(printed, opening + row.report + (row.ok ? ok : "") + closing) << row.name;
    const std::vector<std::string> logged = take_logged_info_texts(kCfmInfoLog);
    EXPECT_EQ(logged, row.report.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{row.report})
        << row.name;
    cfm_stop_task();
    CFM_SetCfgState(kCfgStateReady);
  }
  delete_info_queues();
}

// Sections of loopbacks as a save writes them, each with a description of the save's own.
std::string loopbacks(int from, int to, const std::string& save) {
  std::string text;
  for (int i = from; i < to; ++i) {
    text += "\r\n#\r\ninterface LoopBack" + std::to_string(i) + "\r\n probe loopback-" +
            std::to_string(i) + "-" + save;
  }
  return text;
}

// A save writes its text over what the device held and leaves the rest, as a flash does. The last
// save (three loopbacks) over an older one (twelve), its tail at a line's start or inside a line,
// and such a device cut short, with the length word at every value up to past the older save's end
// and with each of its bits flipped: no line but the last save's runs, and a start that does not
// run the last save whole says so where it prints.
TEST_F(CfgFileTask, NoLengthWordBringsBackAnOlderSaveAndEachThatCutsTheLastSaysSo) {
  const std::string last = loopbacks(0, 3, "last") + std::string(kConfigEnd);
  const std::string older = loopbacks(0, 12, "older") + std::string(kConfigEnd);
  const std::string over_older =
      FileDevice::saved(older).replace(0, kSavedLengthBytes + last.size(), FileDevice::saved(last));
  ASSERT_FALSE(
      std::string_view(over_older).substr(kSavedLengthBytes + last.size()).starts_with("\r\n"));
  const std::vector<std::string> whole_run = {
      "LoopBack0", "LoopBack1",       "LoopBack2", "LoopBack0",      "loopback-0-last",
      "LoopBack1", "loopback-1-last", "LoopBack2", "loopback-2-last"};
  struct Device {
    const char* name;
    std::string bytes;
  };
  const Device devices[] = {
      {"over an older save, inside its line", over_older},
      {"over an older save, at its line's start",
       FileDevice::saved(last) + loopbacks(3, 12, "older") + std::string(kConfigEnd)},
      {"over an older save, cut short", over_older.substr(0, kSavedLengthBytes + last.size() + 40)},
  };
  const auto last_word = static_cast<uint32_t>(last.size());
  std::vector<uint32_t> words;
  for (uint32_t word = 0; word <= older.size() + 16; ++word) words.push_back(word);
  for (uint32_t bit = 0; bit < 32; ++bit) words.push_back(last_word ^ (1U << bit));
  const std::string sound =
      " \r\nZEP is initializing configuration, please wait... OK!\r\n"
      " \r\nPress ENTER to get started.\r\n";
  // A word past the end names where the last save ends, not where the older one does.
  const std::string past_the_end = "the text ends as a save ends it after " +
                                   std::to_string(last.size()) + ". The system starts with those " +
                                   std::to_string(last.size()) + ",";
  for (const Device& device_bytes : devices) {
    std::vector<uint32_t> older_lines;  // the words that ran a line not saved last
    std::vector<uint32_t> silent;       // that did not run it whole and said nothing
    for (const uint32_t word : words) {
      std::string bytes = device_bytes.bytes;
      std::memcpy(bytes.data(), &word, sizeof word);
      device.fill(bytes);
      const DebugSinkRecorder sink;
      start_and_recover();
      const std::vector<std::string> run = taken_lines();
      std::string printed;
      for (const std::string& piece : sink.taken()) printed += piece;
      cfm_stop_task();
      CFM_SetCfgState(kCfgStateReady);
      if (std::any_of(run.begin(), run.end(), [&whole_run](const std::string& line) {
            return std::find(whole_run.begin(), whole_run.end(), line) == whole_run.end();
          })) {
        older_lines.push_back(word);
      }
      if (word == last_word) {
        EXPECT_EQ(run, whole_run) << device_bytes.name;
        EXPECT_EQ(printed, sound) << device_bytes.name;
      } else if (word == 0) {  // nothing saved, as after a reset
        EXPECT_TRUE(run.empty()) << device_bytes.name;
        EXPECT_EQ(printed, sound) << device_bytes.name;
      } else if (printed == sound) {
        silent.push_back(word);
      } else if (word > last_word && run == whole_run) {
        EXPECT_NE(printed.find(past_the_end), std::string::npos) << device_bytes.name << word;
      }
    }
    EXPECT_TRUE(older_lines.empty()) << device_bytes.name << ": " << older_lines.size()
                                     << " words ran a line not saved last, the first "
                                     << (older_lines.empty() ? 0 : older_lines.front());
    EXPECT_TRUE(silent.empty()) << device_bytes.name << ": " << silent.size()
                                << " words said nothing of what they left, the first "
                                << (silent.empty() ? 0 : silent.front());
  }
}

TEST_F(CfgFileTask, ReplaysAPostedSectionAndFailsABadRequest) {
  start_and_recover();
  CFM_ReplaceBuildRun("system", kProbe, pooled("\r\nprobe three\r\nprobe four"));
  CFM_SetSectionState("system", kSectionStored);
  g_done = 2;
  ASSERT_EQ(CFM_PostMsg(kReplayAllModules, post_record("system")), 0U);
  ASSERT_TRUE(eventually([] { return g_done != 2; }));
  EXPECT_EQ(g_done, 0U);
  EXPECT_EQ(taken_lines(), (std::vector<std::string>{"three", "four"}));
  EXPECT_EQ(CFM_IsSectionReplaying("system"), 0U);

  for (const auto& [kind, section] : {std::pair{2U, "system"}, std::pair{0U, "nowhere"}}) {
    g_done = 2;
    ASSERT_EQ(CFM_PostMsg(kind, post_record(section)), 0U);
    ASSERT_TRUE(eventually([] { return g_done != 2; }));
    EXPECT_EQ(g_done, 1U) << section;
  }
}

TEST_F(CfgFileTask, ASectionIsReplayedInTheSystemViewWhereverTheTerminalStood) {
  // The terminal's own state, with the reply queue name that the fixture's took.
  run_in_task([this] {
    ASSERT_EQ(CFG_DeleteReplyQueue(terminal.reply_queue), 0U);
    ASSERT_EQ(EXEC_CreateCfgFileState(), 0U);
  });
  CliTermState& own = *EXEC_GetCliState(kCfgFileTerminal);
  ASSERT_EQ(cfm_start_task(own), 0U);
  ASSERT_TRUE(eventually([] { return CFM_IsRecoverFinished() == 1; }));
  ASSERT_EQ(CLI_EnterCmdMode(kCfgFileTerminal, "monitor"), kCliOk);  // where "probe" is unknown
  CFM_ReplaceBuildRun("system", kProbe, pooled("\r\nprobe five"));
  CFM_SetSectionState("system", kSectionStored);
  g_done = 2;
  ASSERT_EQ(CFM_PostMsg(kReplayAllModules, post_record("system")), 0U);
  ASSERT_TRUE(eventually([] { return g_done != 2; }));
  EXPECT_EQ(taken_lines(), std::vector<std::string>{"five"});
  EXPECT_STREQ(own.view->name, "system");
  cfm_stop_task();
  run_in_task([this] {
    EXPECT_EQ(EXEC_DeleteCfgFileState(), 0U);
    ASSERT_EQ(CFG_CreateReplyQueue("C999", terminal.reply_queue), 0U);
  });
}

TEST_F(CfgFileTask, EndsWhenAskedAndTakesItsQueueAndHandlerAlong) {
  {
    // The lines that a replay runs leave the matcher's caches filled; a device without them
    // shows what the task itself holds.
    const ExpectNoPoolLeak no_leak;
    start_and_recover();
    cfm_stop_task();
  }
  CFM_SetCfgState(kCfgStateReady);
  start_and_recover();
  uint32_t slot = 0;
  EXPECT_EQ(CFG_FindModule(kCfgModuleConfigFile, slot), 0U);
  cfm_stop_task();
  uint32_t queue = 0;
  EXPECT_NE(VOS_Que_GetID(kCfmQueueName, queue), 0U);
  EXPECT_NE(CFG_FindModule(kCfgModuleConfigFile, slot), 0U);
  CfmPostRecord* record = post_record("system");
  EXPECT_EQ(CFM_PostMsg(kReplayAllModules, record), 1U);
  VOS_Free_X(record);
  // It starts again.
  CFM_SetCfgState(kCfgStateReady);
  start_and_recover();
}

std::atomic<uint64_t> g_served{0};
std::atomic<uint64_t> g_failed{0};
void count_done(CfmPostRecord* record, uint32_t result) {
  VOS_Free_X(record);
  (result == 0 ? g_served : g_failed).fetch_add(1);
}

// Six posters and an arriving port while the task stops and starts: each request that the post
// accepted comes back through its completion, and the arrival never stays waiting for a replay
// that its post lost.
TEST_F(CfgFileTask, EveryRequestPostedWhileTheTaskStopsAndStartsIsServedOrFailed) {
  constexpr int kPosters = 6;
  constexpr int kRestarts = 300;
  constexpr uint64_t kInFlight = 512;
  start_and_recover();
  g_served = 0;
  g_failed = 0;
  std::atomic<bool> cycling{true};
  std::atomic<uint64_t> accepted{0};
  std::vector<std::thread> posters;
  for (int n = 0; n < kPosters; ++n) {
    posters.emplace_back([&] {
      while (cycling.load()) {
        // Within what the test's pool holds; a lost request stays in flight for good.
        if (accepted.load() - g_served.load() - g_failed.load() >= kInFlight) {
          std::this_thread::yield();
          continue;
        }
        CfmPostRecord* record = post_record(kPostSystem);
        record->done = count_done;
        if (CFM_PostMsg(kReplayAllModules, record) == 0) {
          accepted.fetch_add(1);
        } else {
          VOS_Free_X(record);
        }
      }
    });
  }
  std::atomic<bool> arrival_left{false};
  std::thread arriving([&] {
    while (cycling.load()) {
      CFM_ReplaceBuildRun("system", kProbe, pooled("\r\nprobe arrived"));
      cfm_take_over_section("system");
    }
    arrival_left = true;
  });
  for (int round = 0; round < kRestarts; ++round) {
    cfm_stop_task();
    if (cfm_start_task(terminal) != 0) {
      ADD_FAILURE() << "no start in round " << round;
      break;
    }
  }
  cycling = false;
  for (std::thread& poster : posters) poster.join();
  // An arrival whose post was lost waits for ever: it is let go, not joined.
  EXPECT_TRUE(eventually([&] { return arrival_left.load(); }));
  if (arrival_left) {
    arriving.join();
  } else {
    arriving.detach();
  }
  cfm_stop_task();
  EXPECT_EQ(g_served + g_failed, accepted.load())
      << g_served << " served and " << g_failed << " failed";
  EXPECT_GT(g_served, 0U);
}

// The task is the only reader of its queue: its own post that finds the queue full is refused at
// once rather than waiting for itself, and what it queued is served after.
TEST_F(CfgFileTask, ItsOwnPostIntoItsFullQueueIsRefusedAtOnce) {
  start_and_recover();
  g_served = 0;
  g_failed = 0;
  std::atomic<uint64_t> queued{0};
  std::atomic<bool> refused{false};
  g_on_line = [&](const std::string& line) {
    if (line != "fill") return;
    for (;;) {
      CfmPostRecord* record = post_record(kPostSystem);
      record->done = count_done;
      if (CFM_PostMsg(kReplayAllModules, record) != 0) {
        VOS_Free_X(record);
        break;
      }
      queued.fetch_add(1);
    }
    refused = true;
  };
  CFM_ReplaceBuildRun("system", kProbe, pooled("\r\nprobe fill"));
  CFM_SetSectionState("system", kSectionStored);
  g_done = 2;
  ASSERT_EQ(CFM_PostMsg(kReplayAllModules, post_record("system")), 0U);
  EXPECT_TRUE(eventually([&] { return refused.load(); }));
  EXPECT_EQ(queued.load(), kCfmQueueLength);
  EXPECT_TRUE(eventually([&] { return g_served.load() == queued.load(); }));
  EXPECT_EQ(g_failed, 0U);
  g_on_line = nullptr;
}

TEST_F(CfgFileTask, AReplayLeavesNothingBehindButTheCommandLogAndTheMatcherCaches) {
  device.fill(FileDevice::saved("interface Eth0\r\nprobe one\r\nprobe two"));
  start_and_recover();  // fills the caches with these lines
  cfm_stop_task();
  CFM_SetCfgState(kCfgStateReady);
  {
    exec_free_command_log();
    const ExpectNoPoolLeak no_leak;
    start_and_recover();
    cfm_stop_task();
    exec_free_command_log();
  }
  EXPECT_EQ(taken_lines().size(), 8U);
}

}  // namespace
}  // namespace yrn::test
