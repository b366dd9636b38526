// The scheduled reboot: the instants that "at" and "delay" give, checked against GNU date in an
// equal fixed zone; the refusals and their texts; a clock change while the user is asked; and the
// minute timer, which no cancelled schedule leaves behind.

#include "console/cli/reboot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "../terminal/placed_line.h"
#include "cli_fixture.h"
#include "console/cli/clock_settings.h"
#include "console/cli/command_handler.h"
#include "console/plane/message.h"
#include "console/plane/registry.h"
#include "console/terminal/text_tables.h"
#include "gbk_round_trip.h"
#include "os/kernel/events.h"
#include "os/kernel/queues.h"
#include "os/kernel/service_tasks.h"
#include "os/kernel/timers.h"
#include "os/time_zone.h"
#include "os/timer.h"
#include "support/library/handler_request.h"
#include "support/library/services.h"
#include "support/process.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

// Drives the scheduled reboot through its message handlers while Scripted stands in for the
// terminal, the user's key, the clock and the receiver of information items. The helpers at, delay
// and undo build the records of a request and send passes them to the handler; a test then reads
// Scripted::written, Scripted::reports and CLI_GetRebootSchedule to see the outcome. The Reboot
// fixture also starts a SOCK task that owns the timer queue, which a schedule needs. Scripted is
// static, so install has to run before a test uses it, and the default peers are put back at the
// end.
constexpr uint32_t kSender = 0x1500000;
constexpr uint32_t kVty = 34;
constexpr char kPeer[] = "192.0.2.7";

// The zone of the test: eight hours east of UTC, in the library and for GNU date alike.
constexpr int32_t kZoneOffset = 8 * 3600;
// POSIX zone strings count hours west of UTC as positive, so eight hours east is written as -8.
// XXX is merely the zone's abbreviation.
constexpr char kGnuZone[] = "TZ=XXX-8";

// Reads the text as local time of the test zone: "1970-01-01 08:00:00" gives 0. The newline that
// date prints after the number ends the conversion in stoull.
uint64_t gnu_seconds(const std::string& local) {
  return std::stoull(must_run(std::string(kGnuZone) + " date -d '" + local + "' +%s"));
}
// The inverse of gnu_seconds, in the layout that the prompts and reports use: 0 gives "08:00:00
// 1970/01/01". The trailing newline is stripped because the result is put into the middle of
// expected texts.
std::string gnu_local(uint64_t seconds) {
  std::string text =
      must_run(std::string(kGnuZone) + " date -d @" + std::to_string(seconds) + " '+%T %Y/%m/%d'");
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A terminal whose user answers from a script, a clock that stands where the test puts it, and
// the information items as they are sent.
struct Scripted {
  static inline std::mutex mutex;  // reports come from any task that changes the clock
  static inline std::vector<std::string> written;
  static inline std::vector<std::pair<uint32_t, std::vector<std::string>>> reports;
  static inline uint64_t now = 0;
  static inline char key = 'Y';
  // Runs after the prompt was written and before the key is handed over, which lets a test make
  // something happen while the user is being asked.
  static inline std::function<void()> while_asked;
  static inline std::function<void()> while_written;

  // Clears what an earlier test recorded and its hooks, but leaves now as it was: a test that
  // depends on the clock sets it itself.
  static void install() {
    written.clear();
    reports.clear();
    key = 'Y';
    while_asked = nullptr;
    while_written = nullptr;
    // The initialisers are positional: write to a terminal, ask for the answer, read the clock,
    // send an information item.
    reboot_peers() = RebootPeers{
        [](uint32_t /*terminal*/, std::string_view text) {
          // The hook runs before the text is recorded, so code in it sees written without the
          // current text.
          if (while_written) while_written();
          written.emplace_back(text);
          return 0U;
        },
        [](uint32_t /*terminal*/, std::span<char, 2> answer) {
          if (while_asked) while_asked();
          answer[0] = key;
          return 0U;
        },
        [] { return now; },
        [](uint32_t info_id, std::span<const std::string> texts) {
          const std::lock_guard lock(mutex);
          // The texts are copied because the span refers to strings that belong to the caller.
          reports.emplace_back(info_id, std::vector<std::string>(texts.begin(), texts.end()));
        }};
  }
};

uintptr_t peer_ioctl(uintptr_t /*driver*/, uint32_t code, uintptr_t argument) {
  if (code != 1) return 1;
  std::strcpy(reinterpret_cast<char*>(argument), kPeer);
  return 0;
}

// Body of the SOCK task. The queue is created and published inside the start chain, and a queue
// number still 0 counts as a failed start. The loop ends as soon as the events received are
// anything but the timer event alone, so an exit that arrives together with a timer event ends it
// too.
void serve_timers() {
  join_start_chain([] {
    QueueId queue = 0;
    VOS_Que_Create(nullptr, 0, kQueNonBlocking, queue);
    set_sock_timer_queue(queue);
    return queue != 0;
  });
  while (wait_for_any_event(kEventTimer | kEventExit) == kEventTimer) {
    run_expired_timers(sock_timer_queue());
  }
}

using Value = RecordValue;
using Outcome = HandlerOutcome;

Outcome send(CfgMsgHandler handler, const HandlerRecords& records, uint32_t terminal = kVty) {
  return send_to_handler(handler, records, terminal, kSender);
}

// "schedule reboot at TIME [DATE]", "... delay TIME", "undo schedule reboot".
Outcome at(const std::string& time, const std::string& date = "") {
  std::vector<std::pair<uint32_t, Value>> records = {{kOidRebootMode, uint32_t{kRebootAt}},
                                                     {kOidRebootTime, time}};
  // Without a date the record is left out altogether, which is how the handler is given the form
  // without DATE, the one that may roll over to the next day.
  if (!date.empty()) records.emplace_back(kOidRebootDate, date);
  return send(CLI_ScheduleReboot, records);
}
// The time travels under the same OID as for "at"; the mode record alone tells the handler how to
// read it.
Outcome delay(const std::string& time) {
  return send(CLI_ScheduleReboot,
              {{kOidRebootMode, uint32_t{kRebootDelay}}, {kOidRebootTime, time}});
}
Outcome undo() { return send(CLI_ScheduleReboot, {{kOidRebootMode, uint32_t{kRebootUndo}}}); }

// Takes the expected text from the tables that kVty itself is given, so the tests name a row and
// need no copy of its wording.
std::string text(RebootText row) { return EXEC_GetTextTables(kVty)[kExecRebootTexts][row]; }

class Reboot : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_services({{Service::kSock, "SOCK", serve_timers, [] {}}}));
    VOS_TIMEZONE_S zone{};
    std::strcpy(zone.zone_name.data(), "XXX");
    zone.zone_offset = kZoneOffset;
    VOS_SetTimeZoneInfo(zone);
    Scripted::install();
    ASSERT_EQ(CLI_RebootInit(), 0U);
    std::strcpy(vty_.record()->szLineName, "VTY 0");
    vty_.record()->ulLineType = kLineVty;
    vty_.record()->stOps.pfIoctl = peer_ioctl;
  }
  void TearDown() override { reboot_peers() = default_reboot_peers(); }

  PlacedLine vty_{kVty, 24};
};

TEST(RebootTime, ParsesHoursAndMinutesOfEachMode) {
  struct Case {
    uint32_t mode;
    const char* text;
    std::optional<std::pair<uint32_t, uint32_t>> parsed;
  };
  // "at" needs hours and minutes with a colon. "delay" also takes a plain number of minutes: "90"
  // gives 0 hours and 90 minutes, and 65535 is the largest. Once a colon is used the minutes must
  // stay below 60, so "5:60" fails although "90" passes. Undo has no time, so even "1:00" fails
  // there.
  const Case cases[] = {
      {kRebootAt, "7:5", std::pair(7U, 5U)},
      {kRebootAt, "23:59", std::pair(23U, 59U)},
      {kRebootAt, "24:00", std::nullopt},
      {kRebootAt, "12", std::nullopt},
      {kRebootAt, "123:00", std::nullopt},
      {kRebootAt, "12:60", std::nullopt},
      {kRebootAt, "1:2:3", std::nullopt},
      {kRebootAt, "1::2", std::nullopt},
      {kRebootAt, "12:", std::nullopt},
      {kRebootAt, ":12", std::nullopt},
      {kRebootAt, "1a:00", std::nullopt},
      {kRebootDelay, "90", std::pair(0U, 90U)},
      {kRebootDelay, "65535", std::pair(0U, 65535U)},
      {kRebootDelay, "65536", std::nullopt},
      {kRebootDelay, "720:01", std::pair(720U, 1U)},
      {kRebootDelay, "123456", std::nullopt},
      {kRebootDelay, "5:60", std::nullopt},
      {kRebootDelay, "", std::nullopt},
      {kRebootUndo, "1:00", std::nullopt},
  };
  for (const Case& c : cases) {
    // No accepted case yields 99, so an output that the parser forgot to write shows up in the
    // comparison.
    uint32_t hours = 99;
    uint32_t minutes = 99;
    const uint32_t result = CLI_ParseRebootTime(c.mode, c.text, hours, minutes);
    EXPECT_EQ(result, c.parsed ? 0U : 1U) << c.mode << " " << c.text;
    if (c.parsed && result == 0) {
      EXPECT_EQ(std::pair(hours, minutes), *c.parsed) << c.text;
    }
  }
}

// Without a date, "at" takes the next such time strictly after now: at 07:04:30 "7:5" is the same
// day, at 07:05:00 it is the next, which in 2028 is February 29. With a date nothing rolls over:
// 07:05 on 2027/06/30 is refused at noon of that day.
TEST_F(Reboot, AtAndDelayGiveTheInstantsThatGnuDateGivesOrTheirRefusal) {
  struct Case {
    const char* now;  // local
    bool is_delay;
    const char* time;
    const char* date;
    std::variant<const char*, uint32_t, RebootText> expected;  // local instant, seconds ahead, text
  };
  // The furthest instant is 30 days ahead, that is 720 hours or 43200 minutes. From 2027-06-30
  // 12:00, 07:05 on 07/30 is 29 days and 19:05 hours away and passes, while 07/31 does not. The
  // last cases probe the end of the range: 719 minutes after 20:00 is 07:59 on 2036-01-01, but 720
  // gives 08:00, which is midnight UTC, and is refused.
  const Case cases[] = {
      {"2028-02-28 07:04:30", false, "7:5", "", "2028-02-28 07:05"},
      {"2028-02-28 07:05:00", false, "07:05", "", "2028-02-29 07:05"},
      {"2027-02-28 07:06:00", false, "07:05", "", "2027-03-01 07:05"},
      {"2027-12-31 23:30:00", false, "07:05", "", "2028-01-01 07:05"},
      {"2027-06-30 12:00:00", false, "07:05", "2027/07/15", "2027-07-15 07:05"},
      {"2027-06-30 12:00:00", false, "07:05", "2027/07/30", "2027-07-30 07:05"},
      {"2027-06-30 12:00:00", false, "07:05", "2027/07/31", kRebootTooFar},
      {"2027-06-30 12:00:00", false, "07:05", "2027/06/29", kRebootInThePast},
      {"2027-06-30 12:00:00", false, "07:05", "2027/06/30", kRebootInThePast},
      {"2035-12-31 12:00:00", false, "07:05", "2036/01/01", "2036-01-01 07:05"},
      {"2035-12-31 12:00:00", false, "07:05", "2036/01/02", kRebootOutOfRange},
      {"2027-06-30 12:00:00", false, "25:00", "", kRebootWrongTime},
      {"2027-06-30 12:00:00", false, "07:05", "2027/02/29", kRebootWrongDate},
      {"2027-01-31 23:30:00", true, "45", "", 45U * 60},
      {"2027-12-31 23:59:00", true, "1:30", "", 90U * 60},
      {"2028-02-28 12:00:00", true, "720:00", "", 43200U * 60},
      {"2028-02-28 12:00:00", true, "43200", "", 43200U * 60},
      {"2028-02-28 12:00:00", true, "720:01", "", kRebootTooFar},
      {"2028-02-28 12:00:00", true, "43201", "", kRebootTooFar},
      {"2028-02-28 12:00:00", true, "65536", "", kRebootWrongTime},
      {"2035-12-31 20:00:00", true, "719", "", 719U * 60},
      {"2035-12-31 20:00:00", true, "720", "", kRebootOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.now) + (c.is_delay ? " delay " : " at ") + c.time + " " + c.date);
    Scripted::now = gnu_seconds(c.now);
    Scripted::written.clear();
    const Outcome outcome = c.is_delay ? delay(c.time) : at(c.time, c.date);
    // A refused time still counts as a handled request: result and error are 0, and the terminal
    // text alone tells the refusal.
    EXPECT_EQ(outcome.result, 0U);
    EXPECT_EQ(outcome.error, 0U);
    if (const auto* refusal = std::get_if<RebootText>(&c.expected)) {
      EXPECT_EQ(Scripted::written, std::vector<std::string>{text(*refusal)});
      EXPECT_EQ(CLI_GetRebootSchedule().mode, kRebootNone);
      continue;
    }
    // A delay is counted from the clock to the second, whereas "at" names a full minute.
    const uint64_t instant = std::holds_alternative<uint32_t>(c.expected)
                                 ? Scripted::now + std::get<uint32_t>(c.expected)
                                 : gnu_seconds(std::get<const char*>(c.expected));
    // The prompt rounds down: from 07:04:30 to 07:05:00 it is 30 seconds, shown as 0 hours and 0
    // minutes. A delay of "1:30" is 5400 seconds: 5400 / 3600 is 1 hour and 5400 / 60 % 60 is 30
    // minutes.
    const uint64_t ahead = instant - Scripted::now;
    const std::string prompt = "\r\nReboot system at " + gnu_local(instant) + "(in " +
                               std::to_string(ahead / 3600) + " hours and " +
                               std::to_string(ahead / 60 % 60) + " minutes)\r\nconfirm?[Y/N]:";
    EXPECT_EQ(Scripted::written, std::vector<std::string>{prompt});
    const RebootSchedule schedule = CLI_GetRebootSchedule();
    EXPECT_EQ(schedule.mode, c.is_delay ? kRebootDelay : kRebootAt);
    EXPECT_EQ(schedule.seconds, instant);
    EXPECT_TRUE(schedule.timer);
    ASSERT_FALSE(Scripted::reports.empty());
    EXPECT_EQ(Scripted::reports.back().first, kInfoRebootScheduled);
    EXPECT_EQ(Scripted::reports.back().second,
              (std::vector<std::string>{"VTY 0(192.0.2.7)", gnu_local(Scripted::now),
                                        gnu_local(instant)}));
    // The next case must start without a schedule, since the refusal cases expect kRebootNone.
    ASSERT_EQ(undo().result, 0U);
  }
}

TEST_F(Reboot, AnswerOtherThanYesAndOverlongTextsLeaveTheScheduleAlone) {
  Scripted::now = gnu_seconds("2027-06-30 12:00:00");
  Scripted::key = 'n';
  at("13:00");
  EXPECT_EQ(CLI_GetRebootSchedule().mode, kRebootNone);
  // A lower-case answer confirms just as the 'Y' that install sets.
  Scripted::key = 'y';
  at("13:00");
  const RebootSchedule kept = CLI_GetRebootSchedule();
  ASSERT_EQ(kept.mode, kRebootAt);

  Scripted::written.clear();
  // Unlike a wrong time, which gets a text and error 0, a text of 50 characters is answered with
  // an error and nothing is written. The date in the next line starts with a valid day and reaches
  // 50 characters through its blanks.
  EXPECT_EQ(at(std::string(50, '1')).error, kCliCommandFailed);
  EXPECT_EQ(at("13:30", "2027/07/01" + std::string(40, ' ')).error, kCliCommandFailed);
  EXPECT_TRUE(Scripted::written.empty()) << "refused before any prompt";
  EXPECT_EQ(CLI_GetRebootSchedule().seconds, kept.seconds);
}

TEST_F(Reboot, AClockChangeWhileTheUserIsAskedGivesTextFourAndNoSchedule) {
  Scripted::now = gnu_seconds("2027-06-30 12:00:00");
  // The change arrives inside the question, before the 'Y' is returned, so the handler has to
  // notice it after the confirmation.
  Scripted::while_asked = [] { CLI_ClockChangedNotify(kClockChangedByNoTerminal); };
  at("13:00");
  EXPECT_EQ(Scripted::written.back(), text(kRebootClockChanged));
  EXPECT_EQ(Scripted::written.back(),
            "\r\n% Invalid command!System clock was changed while waiting for confirmation.");
  EXPECT_FALSE(CLI_GetRebootSchedule().timer);
  EXPECT_FALSE(next_timer_expiry().has_value());
  EXPECT_TRUE(Scripted::reports.empty()) << "nothing was scheduled, so nothing is cancelled";

  // Once scheduled, a clock change cancels it and says who made it; the time-zone command is one.
  Scripted::while_asked = nullptr;
  at("13:00");
  ASSERT_TRUE(CLI_GetRebootSchedule().timer);
  // A change made by no terminal is reported as "NTP"; further down the time-zone command comes
  // from kVty and is reported with that line's name.
  CLI_ClockChangedNotify(kClockChangedByNoTerminal);
  EXPECT_EQ(CLI_GetRebootSchedule().mode, kRebootNone);
  EXPECT_EQ(Scripted::reports.back(),
            std::pair(kInfoRebootClockChanged, std::vector<std::string>{"NTP"}));
  at("13:00");
  ASSERT_TRUE(CLI_GetRebootSchedule().timer);
  send(CLI_ClockTimezoneProc, {{kOidTimezoneUndo, 1U}});
  EXPECT_FALSE(CLI_GetRebootSchedule().timer);
  EXPECT_EQ(Scripted::reports.back(),
            std::pair(kInfoRebootClockChanged, std::vector<std::string>{"VTY 0(192.0.2.7)"}));
}

TEST_F(Reboot, UndoAndDelayZeroLeaveNoTimerBehind) {
  Scripted::now = gnu_seconds("2027-06-30 12:00:00");
  // No other timer may be pending at the start, or the later checks of next_timer_expiry would say
  // nothing about the reboot's timer.
  EXPECT_FALSE(next_timer_expiry().has_value());
  Scripted::written.clear();
  undo();
  EXPECT_EQ(Scripted::written, std::vector<std::string>{text(kRebootNoneScheduled)});

  at("13:00");
  delay("30");  // a new schedule keeps the one timer
  EXPECT_EQ(CLI_GetRebootSchedule().mode, kRebootDelay);
  // One undo has to clear up after two schedules: a second timer made by "delay" would still be
  // found by next_timer_expiry below.
  undo();
  EXPECT_EQ(Scripted::reports.back(),
            std::pair(kInfoRebootCancelled,
                      std::vector<std::string>{"VTY 0(192.0.2.7)", gnu_local(Scripted::now)}));
  EXPECT_FALSE(CLI_GetRebootSchedule().timer);
  EXPECT_FALSE(next_timer_expiry().has_value());

  at("13:00");
  ASSERT_TRUE(next_timer_expiry().has_value());
  // The count is taken after the 13:00 schedule was reported, so it shows that "delay 0" drops
  // this schedule without reporting a new one or a cancellation.
  const size_t reports = Scripted::reports.size();
  delay("0");
  EXPECT_EQ(Scripted::written.back(), "\r\nReboot system at " + gnu_local(Scripted::now) +
                                          "(in 0 hours and 0 minutes)\r\nconfirm?[Y/N]:");
  EXPECT_EQ(CLI_GetRebootSchedule().mode, kRebootNone);
  EXPECT_FALSE(CLI_GetRebootSchedule().timer);
  EXPECT_FALSE(next_timer_expiry().has_value());
  EXPECT_EQ(Scripted::reports.size(), reports) << "a reboot now is no schedule";
}

// A write may wait for its reader as long as the line's idle limit: meanwhile the schedule, which
// every terminal and each change of the clock reads, stays free.
TEST_F(Reboot, TheScheduleStaysFreeWhileATerminalIsWrittenTo) {
  Scripted::now = gnu_seconds("2027-06-30 12:00:00");
  std::atomic<int> writes{0};
  std::atomic<int> held{0};
  // A reader that the write holds finishes only after it: each is joined at the end.
  std::vector<std::thread> readers;
  std::vector<std::unique_ptr<std::atomic<bool>>> reads;
  // Runs inside the handler's write. A second thread reads the schedule while the write waits up
  // to ten seconds for it; if the handler kept the schedule locked while writing, the reader could
  // not finish and held would grow.
  Scripted::while_written = [&] {
    ++writes;
    // Each flag is allocated separately so that its address holds when the vector grows, because
    // the thread keeps a reference to it.
    std::atomic<bool>& read = *reads.emplace_back(std::make_unique<std::atomic<bool>>(false));
    readers.emplace_back([&read] {
      CLI_GetRebootSchedule();
      read = true;
    });
    if (!eventually([&read] { return read.load(); }, std::chrono::seconds(10))) ++held;
  };
  undo();  // nothing scheduled: refused
  at("13:00");
  undo();
  // The hook refers to locals of this test, so it is removed before they go.
  Scripted::while_written = nullptr;
  for (std::thread& reader : readers) reader.join();
  // The text of the refused undo and the prompt of "at" make at least two writes; fewer would mean
  // that the check hardly ran.
  EXPECT_GE(writes.load(), 2);
  EXPECT_EQ(held.load(), 0) << "of " << writes.load() << " writes";
}

// One terminal schedules while another task changes the clock: each schedule either stands, and a
// later change cancels it, or the change came during its prompt and it was refused.
TEST_F(Reboot, ClockChangesFromAnotherTaskNeverLeaveAStaleSchedule) {
  Scripted::now = gnu_seconds("2027-06-30 12:00:00");
  std::atomic<bool> done{false};
  std::thread clock([&] {
    while (!done) CLI_ClockChangedNotify(kClockChangedByNoTerminal);
  });
  for (int i = 0; i < 200; ++i) at("13:00");
  done = true;
  clock.join();
  // The last schedule may have been made after the thread's last change. This further change has
  // to cancel it, after which neither a schedule nor a timer may remain.
  CLI_ClockChangedNotify(kClockChangedByNoTerminal);
  EXPECT_EQ(CLI_GetRebootSchedule().mode, kRebootNone);
  EXPECT_FALSE(next_timer_expiry().has_value());
}

// Starts the system without the SOCK service, so there is no timer queue to take the timer. As
// there is no fixture, the peers are installed and restored by hand.
TEST(RebootWithoutSockTask, ATimerThatCannotBeMadeSaysSoAndSchedulesNothing) {
  start_os();
  Scripted::install();
  Scripted::now = gnu_seconds("2027-06-30 12:00:00");
  ASSERT_EQ(CLI_RebootInit(), 0U);
  at("13:00");
  EXPECT_EQ(Scripted::written.back(), text(kRebootSystemError));
  EXPECT_EQ(CLI_GetRebootSchedule().mode, kRebootNone);
  reboot_peers() = default_reboot_peers();
}

TEST(RebootTexts, EveryChineseTextLeavesInGbkThatConvertsBackToItsSource) {
  std::vector<std::string> sources;
  for (const CliMessageRow& row : reboot_help_texts()) sources.emplace_back(row.chinese);
  for (const InfoDesc& row : reboot_info_texts()) sources.emplace_back(row.chinese);
  // Comparing the whole lists also fails when a text is lost or changes its place.
  EXPECT_EQ(through_iconv(sources), sources);
}

TEST(RebootHandlers, GiveTheRequestBackAsTheReplyOfTheDisplayAndTheReboot) {
  start_os();
  Scripted::install();
  EXPECT_EQ(send(CLI_DisplayReboot, {{kOidRebootDisplay, 0U}}).result, 0U);
  Scripted::key = 'y';
  EXPECT_EQ(send(CLI_RebootConfirm, {{kOidRebootNow, 1U}}).result, 0U);
  // The list has exactly one entry, so the display command wrote nothing through this peer and the
  // reboot asked once.
  EXPECT_EQ(Scripted::written,
            std::vector<std::string>{"\r\n  System will reboot! Continue?[Y/N]:"});
  reboot_peers() = default_reboot_peers();
}

}  // namespace
}  // namespace yrn::test
