// The information center's displays as the texts that they write: the choice of log-buffer
// entries, the summary, the trap buffer, "display info-center" and the channel display.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "console/info_center/info_center.h"
#include "console/info_center/texts.h"
#include "console/plane/message.h"
#include "log/channels.h"
#include "log/info_buffers.h"
#include "log/info_line.h"
#include "log/info_registry.h"
#include "log/info_task.h"
#include "log/log_hosts.h"
#include "log/terminal_records.h"
#include "os/debug_log.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"

namespace yrn {
namespace {

// The tests feed the log buffer, trap buffer, channel masks and log hosts through their real entry
// points and compare what the display functions return with literal text. The fixture builds that
// shared state again for each test, because it belongs to the process and not to the test. Most
// displays come back as vectors of strings, so they can be checked without a terminal. The last
// test instead lets two displays write while other tasks add, resize and clear, to prove that
// output holds none of them up.
constexpr uint32_t kLogItem = 0x3921001;
constexpr uint32_t kTrapItem = 0x3922001;

class Displays : public testing::Test {
 protected:
  // The log buffer that this leaves is not empty: its first entry is the restart text, so tests
  // count one message more than they add. The timestamp forms are set one by one because the
  // settings display prints all three.
  void SetUp() override {
    test::start_os();
    info_system_name.set([] { return std::string("Brennix"); });
    ASSERT_EQ(IC_MaskInit(), 0);
    ASSERT_EQ(IC_LogBufCreateLock(), 0U);
    IC_MakeRestartInfo();
    IC_LogHostInit();
    IC_TermListInit();
    IC_LogBufInit(kIcBufferSize, kIcBufferSize);
    IC_TrapBufInit(kIcBufferSize, kIcBufferSize);
    set_info_center_enabled(true);
    set_timestamp_form(InfoKind::kLog, TimestampForm::kDate);
    set_timestamp_form(InfoKind::kTrap, TimestampForm::kDate);
    set_timestamp_form(InfoKind::kDebug, TimestampForm::kBoot);
  }
  void TearDown() override { info_system_name.set(nullptr); }

  // Copies the entries out, so that a test can index and filter them after the walk is over. The
  // visitor returns true for each entry to see the whole buffer.
  static std::vector<IcBufEntry> entries() {
    std::vector<IcBufEntry> all;
    walk_log_buffer([&](const IcBufEntry& entry) {
      all.push_back(entry);
      return true;
    });
    return all;
  }
  static std::vector<std::string> texts(const std::vector<IcBufEntry>& chosen) {
    std::vector<std::string> all;
    for (const IcBufEntry& entry : chosen) all.push_back(entry.english);
    return all;
  }
};

TEST_F(Displays, EntriesAreTheNewestOfThoseThatMatch) {
  for (int i = 0; i < 8; ++i) {
    const std::string text = std::to_string(i);
    // Even numbers go to slot 0 at level 3 and odd ones to slot 1 at level 5, so 4 becomes slot 0,
    // level 3, text "4".
    IC_LogBufAdd(kLogItem, "SOCKET", i % 2, i % 2 == 0 ? 3 : 5, "MNEM", text.c_str(), text.c_str());
  }
  using Strings = std::vector<std::string>;
  struct Row {
    LogBufSelection selection;
    Strings shown;
  };
  const std::string restart(restart_info().text);
  // The filters apply before the size. Level 3 matches 0, 2, 4 and 6, and a size of 2 then keeps
  // the newest two, 4 and 6, still oldest first. A size of 20 exceeds the nine entries and shows
  // them all. Slot and level must both match, which leaves nothing for slot 1 at level 3.
  const Row rows[] = {
      {{}, {restart, "0", "1", "2", "3", "4", "5", "6", "7"}},
      {{.size_given = true, .size = 3}, {"5", "6", "7"}},
      {{.size_given = true, .size = 20}, {restart, "0", "1", "2", "3", "4", "5", "6", "7"}},
      {{.size_given = true, .size = 2, .level_given = true, .level = 3}, {"4", "6"}},
      {{.level_given = true, .level = 3}, {"0", "2", "4", "6"}},
      {{.slot_given = true, .slot = 1, .level_given = true, .level = 5}, {"1", "3", "5", "7"}},
      {{.slot_given = true, .slot = 1, .level_given = true, .level = 3}, {}},
  };
  for (const Row& row : rows) EXPECT_EQ(texts(chosen_entries(entries(), row.selection)), row.shown);

  // Index 0 is the restart entry and index 1 is "0", so index 2 is "1", from slot 1 at level 5. A
  // slot other than 0 is named before the text, as "Slot=1;".
  const IcBufEntry slot_one = entries()[2];
  const std::string line = log_buffer_entry_line(slot_one, InfoKind::kLog, kIcEnglish);
  EXPECT_TRUE(line.starts_with("\r\n%")) << line;
  EXPECT_TRUE(line.ends_with(" Brennix SOCKET/5/MNEM:Slot=1;1")) << line;
  const std::string restart_line = log_buffer_entry_line(entries()[0], InfoKind::kLog, kIcEnglish);
  EXPECT_NE(restart_line.find(" Brennix IC/7/SYS_RESTART:\r\nSystem restarted --"),
            std::string::npos);
}

// The eight columns stand for levels 1 to 8. Two items of level 3 count under CRIT and the one of
// level 5 under WARN; the 1 under INFO is the restart entry of level 7.
TEST_F(Displays, TheSummaryCountsEachLevel) {
  for (const uint8_t level : {3, 3, 5, 8}) {  // the channel keeps level 8 out
    IC_LogBufAdd(kLogItem, "SOCKET", 0, level, "MNEM", "t", "t");
  }
  const std::string all = "\r\n EMERG ALERT  CRIT ERROR  WARN NOTIF  INFO DEBUG\r\n";
  const std::string counts = "     0     0     2     0     1     0     1     0";
  EXPECT_EQ(log_buffer_summary(false, 0), (std::vector<std::string>{all, counts}));
  // Levels 9 and 0 lie outside the columns, and giving one shows the whole table as if no level
  // had been given.
  EXPECT_EQ(log_buffer_summary(true, 9), (std::vector<std::string>{all, counts}));
  EXPECT_EQ(log_buffer_summary(true, 0), (std::vector<std::string>{all, counts}));
  EXPECT_EQ(log_buffer_summary(true, 3),
            (std::vector<std::string>{"\r\n   critical\r\n", "     2"}));
}

// An empty buffer still gives eight header texts. With two traps stored and a size of 1, the ninth
// text is the newest, "b", and starts with "#" where a log line has "%".
TEST_F(Displays, TheTrapBufferShowsItsHeaderAndTheNewestWithItsMarker) {
  const std::vector<std::string> empty = trap_buffer_display(false, 0, kIcEnglish);
  ASSERT_EQ(empty.size(), 8U);
  EXPECT_EQ(empty[0], "\r\nTrapping Buffer Configuration and contents:\r\n");
  EXPECT_EQ(empty[4], "channel number : 3 , channel name : trapbuffer\r\n");
  EXPECT_EQ(empty[7], "current messages : 0\r\n");
  IC_TrapBufAdd(kTrapItem, "SOCKET", 0, 4, "TRAP", "a", "a");
  IC_TrapBufAdd(kTrapItem, "SOCKET", 0, 4, "TRAP", "b", "b");
  const std::vector<std::string> one = trap_buffer_display(true, 1, kIcEnglish);
  ASSERT_EQ(one.size(), 9U);
  EXPECT_TRUE(one[8].starts_with("\r\n#")) << one[8];
  EXPECT_TRUE(one[8].ends_with(":b")) << one[8];
}

TEST_F(Displays, InfoCenterShowsEverySettingWithTheTrapBuffersOwnColons) {
  ASSERT_EQ(IC_AddLogHost(0x0A010101, false, 0, true, 152, false, 0), 0U);
  std::string shown;
  // The pieces are joined, so the comparison fixes the text and not how it is split.
  for (const std::string& text : info_center_display(kIcEnglish)) shown += text;
  // The one current message of the log buffer is the restart entry. Spaces before line ends and
  // after the last one are part of the text.
  EXPECT_EQ(shown,
            "\r\nInformation Center:enabled\r\n"
            "Log host:\r\n"
            "\t10.1.1.1, channel number 2, channel name loghost,\r\n\t\t\t\t\tlanguage english , "
            "host facility local3\r\n"
            "Console:\r\n\tchannel number : 0, channel name : console \r\n"
            "Monitor:\r\n\tchannel number : 1, channel name : monitor \r\n"
            "Log buffer:\r\n\tenabled,max buffer size 1024, current buffer size 1024,\r\ncurrent "
            "messages 1, channel number : 4, channel name : logbuffer\r\ndropped messages 0, "
            "overwritten messages 0 \r\n"
            "Trap buffer:\r\n\tenabled,max buffer size 1024, current buffer size 1024,\r\ncurrent "
            "messages 0, channel number:3, channel name:trapbuffer\r\ndropped messages 0, "
            "overwritten messages 0 \r\n"
            "Information timestamp setting:\r\n\tlog - date, trap - date, debug - boot\r\n ");
  // Only the start is compared here; the counts themselves are left open.
  EXPECT_EQ(info_counts_line(kIcEnglish).substr(0, 16), "\r\n Sent messages");
  // A terminal in Chinese gets its twin of every text, the form words kept as typed.
  EXPECT_EQ(info_center_display(kIcChinese).back(),
            exec_gbk_text("\t日志 - date, 告警 - date, 调试 - boot\r\n "));
  EXPECT_EQ(info_counts_line(kIcChinese).substr(0, 3), "\r\n ");
  EXPECT_NE(info_counts_line(kIcChinese), info_counts_line(kIcEnglish));
  set_info_center_enabled(false);
  EXPECT_EQ(info_center_display(kIcEnglish)[0], "\r\nInformation Center:disabled\r\n");
}

TEST_F(Displays, AChannelShowsItsMasksInTheOrderOfTheirModules) {
  static constexpr InfoDesc kSocketItems[] = {{0x3921000, 5, "MNEM", "text", "文本"}};
  IC_InitModuleList();
  ASSERT_EQ(IC_RegInfoDesc("SOCKET", kSocketItems), 0U);
  // This mask is set before the one with the lower module id, so the ascending rows below come
  // from sorting and not from the order of the calls. No module is registered under this id, which
  // leaves its name column blank.
  ASSERT_EQ(IC_SetChannelMask(2, IC_ModuleDefaultMask(0x3990000)), 0U);
  // The kinds stand in the order log, trap, debug, and become the row "N critical, Y
  // informational, N debugging". The row gets the name SOCKET because item 0x3921000 was
  // registered under it and belongs to module 0x3920000.
  ASSERT_EQ(IC_SetChannelMask(2, {.module_id = 0x3920000,
                                  .kinds = {IcKindMask{kIcStateOff, 3}, IcKindMask{kIcStateOn, 7},
                                            IcKindMask{kIcStateOff, 8}}}),
            0U);
  EXPECT_EQ(
      channel_display(2, kIcEnglish),
      (std::vector<std::string>{
          "\r\nchannel number:2, channel name:loghost\r\n",
          "MODU_ID  NAME     ENABLE LOG_LEVEL     ENABLE TRAP_LEVEL    ENABLE DEBUG_LEVEL  ",
          "\r\n3920000  SOCKET   N      critical      Y      informational N      debugging    ",
          "\r\n3990000           Y      informational Y      informational N      debugging    ",
          "\r\nffff0000 default  Y      informational Y      debugging     N      debugging    ",
      }));
  // The module without name writes no line, which would replay as another.
  std::string text;
  EXPECT_EQ(IC_MaskBuildRun(text), 0U);
  // The trap and debug kinds equal those of the default mask, as the 3990000 row shows, so only
  // the log kind is written.
  EXPECT_EQ(text, "\r\n info-center source SOCKET channel 2 log state off level critical");
}

// What the stalled display waits for, in its first write.
std::atomic<int> g_adders_done{0};
// Taken with an exchange, so exactly one write stalls and later ones pass straight through.
std::atomic<bool> g_stalled{false};

// A display that waits in the middle of its output, as one at a More prompt does, holds up no task
// that adds, resizes or clears.
TEST_F(Displays, AStalledDisplayHoldsUpNoAdd) {
  constexpr int kAdds = 200;
  std::atomic<bool> release{false};
  // Displays without a terminal write to this sink. The first write waits here until all four
  // adders are done. If its display held a lock that an adder needs, the count would stay below 4
  // and the wait would run out and fail.
  debug_log_sink().set([](std::string_view /*text*/) {
    if (!g_stalled.exchange(true)) {
      EXPECT_TRUE(test::eventually([] { return g_adders_done == 4; }))
          << "an add waited for a display";
    }
  });
  std::vector<std::unique_ptr<test::TestTask>> displays;
  for (int t = 0; t < 2; ++t) {
    displays.push_back(std::make_unique<test::TestTask>([&, t] {
      while (!release) {
        if (t == 0) {
          IC_DisplayChannels(kCfgNoTerminal, false, 0);
        } else {
          IC_DisplayLogBuf(kCfgNoTerminal, {}, 0, "");
        }
      }
    }));
  }
  // The adders start only once a display is stuck; otherwise they could finish before it and prove
  // nothing.
  ASSERT_TRUE(test::eventually([] { return g_stalled.load(); }));
  std::vector<std::unique_ptr<test::TestTask>> others;
  for (int t = 0; t < 4; ++t) {
    others.push_back(std::make_unique<test::TestTask>([t] {
      for (int i = 0; i < kAdds; ++i) {
        const std::string text = std::to_string(t) + ":" + std::to_string(i);
        IC_LogBufAdd(kLogItem, "SOCKET", 0, 1, "MNEM", text.c_str(), text.c_str());
        IC_TrapBufAdd(kTrapItem, "SOCKET", 0, 1, "MNEM", text.c_str(), text.c_str());
        // Each round sets and removes a mask in the next channel, so the masks change under the
        // channel display too.
        IC_SetChannelMask(i % kIcChannels, IC_ModuleDefaultMask(0x3990000));
        IC_DelChannelMask(i % kIcChannels, 0x3990000);
      }
      ++g_adders_done;
    }));
  }
  others.push_back(std::make_unique<test::TestTask>([&release] {
    for (uint32_t round = 0; !release; ++round) {
      // The log buffer's size runs from 0 to 49 and the trap buffer's from 50 down to 1, so the
      // adds meet shrinking, growing and zero-sized buffers.
      IC_LogBufSetSize(round % 50);
      IC_TrapBufSetSize(50 - round % 50);
      if (round % 7 == 0) IC_LogBufClear();
      if (round % 11 == 0) IC_TrapBufReset();
    }
  }));
  // Only the four adders are joined here. The fifth task and the displays loop until release is
  // set, so joining one of them earlier would never return.
  for (int t = 0; t < 4; ++t) others[t]->join();
  release = true;
  for (auto& task : others) task->join();
  for (auto& task : displays) task->join();
  // The sink goes only after the displays have ended, as they write to it until then.
  debug_log_sink().set(nullptr);
  EXPECT_EQ(g_adders_done, 4);
}

}  // namespace
}  // namespace yrn
