// The scheduled reboot. The schedule is shared by every terminal and the clock commands, so it is
// kept under a mutex; a confirmation waits for its user with the mutex released, and the
// clock-change count that it compares is atomic. Instants come from the host's UTC clock and the
// library's own time zone, never from the host's zone.

#include "console/cli/reboot.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <optional>
#include <variant>

#include "base/format.h"
#include "base/strings.h"
#include "console/cli/builtin_texts.h"
#include "console/cli/candidates.h"
#include "console/cli/command_handler.h"
#include "console/cli/element_vectors.h"
#include "console/cli/elements.h"
#include "console/cli/help.h"
#include "console/cli/match_context.h"
#include "console/cli/templates.h"
#include "console/cli/text_values.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/prompts.h"
#include "console/terminal/text_tables.h"
#include "host/immortal.h"
#include "log/info_center.h"
#include "os/clock.h"
#include "os/kernel/assert.h"
#include "os/kernel/timers.h"
#include "os/time_zone.h"

namespace yrn {
namespace {

// Turns a typed reboot time or delay into a UTC instant, has the user confirm it and keeps it as
// the one shared schedule, which can be displayed, cancelled or dropped when the clock changes.
// CLI_ScheduleReboot reads the request, plan_at or plan_delay checks it, and schedule asks the
// question and calls store; an undo goes to cancel instead. The schedule lives in g_state, and its
// running timer is the sign that one exists. Terminal output, key input, the clock and reports go
// through g_peers. The registration functions define the command words, whose check and help
// callbacks share the time parser and mode lookup with the handler.
constexpr uint32_t kMinuteMs = 60'000;
// 720 hours, that is 43200 minutes. plan_at applies it in seconds and plan_delay in minutes.
constexpr uint32_t kLongestDelayMinutes = 720 * 60;
constexpr uint16_t kFirstRebootYear = 1993;
constexpr uint16_t kLastRebootYear = 2035;
// Texts of this length are already refused, so 49 characters is the longest accepted.
constexpr size_t kParameterTextLimit = 50;
constexpr uint32_t kKeySeconds = 30;
constexpr uint32_t kFieldLimit = 65536;
constexpr uint32_t kCommandLevel = 3;
constexpr uint32_t kIoctlPeerAddress = 1;
constexpr size_t kPeerAddressSize = 20;

// These are the ids in the first column of kHelpTexts, passed together with that table by the
// element rows and the time help, so a number and its row must change together.
enum HelpRow : uint32_t {
  kHelpSchedule = 0,
  kHelpRebootSystem = 1,
  kHelpAt = 2,
  kHelpDelay = 3,
  kHelpExactTime = 4,
  kHelpInterval = 5,
  kHelpDate = 6,
  kHelpRebootParameters = 7,
};

constexpr CliMessageRow kHelpTexts[] = {
    {kHelpSchedule, "schedule system task", "调度系统任务", ""},
    {kHelpRebootSystem, " Reboot system ", " 重启系统 ", ""},
    {kHelpAt, "Specify the exact time", "指定确切时间", ""},
    {kHelpDelay, "Specify the time interval", "指定时间间隔", ""},
    {kHelpExactTime, "Exact time(hh:mm)", "确切时间(hh:mm)", ""},
    {kHelpInterval, "Time interval(mmm or hhh:mm)", "时间间隔(mmm 或 hhh:mm)", ""},
    {kHelpDate, "Date to reboot (YYYY/MM/DD)", "重启日期 (YYYY/MM/DD)", ""},
    {kHelpRebootParameters, " Reboot parameters ", " 重启参数 ", ""},
};

constexpr const char* kRebootNowQuestion = "\r\n  System will reboot! Continue?[Y/N]:";
constexpr const char* kRebootNowQuestionChinese = "\r\n  系统将重新启动！继续吗?[Y/N]:";

// The arrays handed to report hold one text for each [string] of the row, in the same order: user
// and moment for a cancel, user for a clock change, and user, moment and reboot time for a
// schedule.
constexpr InfoDesc kInfoTable[] = {
    {kInfoRebootCancelled, 5, "REBOOT", "\r\n[string]: cancel reboot parameters at [string].",
     "\r\n[string]: 在 [string] 取消了重启参数。"},
    {kInfoRebootInOneMinute, 5, "REBOOT", "\r\n***\r\n*** --- REBOOT IN ONE MINUTE ---\r\n***",
     "\r\n***\r\n*** --- 一分钟后重启 ---\r\n***"},
    {kInfoRebootClockChanged, 5, "REBOOT",
     "\r\nReboot parameters become invalid because [string] changed system clock.",
     "\r\n由于 [string] 修改了系统时钟，重启参数失效。"},
    {kInfoRebootScheduled, 5, "REBOOT",
     "\r\n[string]: schedule reboot parameters at [string]. And system will reboot at [string].",
     "\r\n[string]: 在 [string] 设定了重启参数。系统将在 [string] 重启。"},
};

// The mutex guards all fields but clock_changes. Whether a reboot is scheduled is read from
// timer.started(), not from mode, so the timer and the other fields have to change under one lock.
struct RebootState {
  std::mutex mutex;
  uint32_t mode = kRebootNone;
  // Date and time are in the library's local zone, as the user sees them; seconds below is the
  // same instant in UTC.
  VOS_DATE_S date;
  VOS_TIME_S time;
  uint64_t seconds = 0;
  SockTimer timer;
  // Counts clock changes so that a confirmation can tell whether one happened while it waited. It
  // is atomic because it is read and raised without the mutex.
  std::atomic<uint32_t> clock_changes{0};

  // Leaves the timer and the change count alone: callers stop the timer first, under the same
  // lock.
  void clear() {
    mode = kRebootNone;
    date = {};
    time = {};
    seconds = 0;
  }
};

Immortal<RebootState> g_state;

// --- what the commands use of the world around them

uint32_t read_one_key(uint32_t terminal, std::span<char, 2> answer) {
  return EXEC_GetInput(terminal, answer, 1, kExecPromptFixedLength, kKeySeconds);
}

uint64_t host_utc_now() {
  VOS_DATE_S date;
  VOS_TIME_S time;
  uint32_t milliseconds = 0;
  // An unreadable clock gives 0, which stands for the start of 1970. No plan passes from there: a
  // delay ends before 1993, and a date from 1993 on lies more than 720 hours ahead.
  if (OSAL_GetSystemTime(date, time, milliseconds) != 0) return 0;
  return seconds_since_1970(date, time);
}

void send_report(uint32_t info_id, std::span<const std::string> texts) {
  InfoItem item = IC_CreateInfo();
  for (const std::string& text : texts) add_info_text(item, text);
  IC_SendInfo(info_id, std::move(item));
}

// reboot_peers hands out this very object, so its entries can be replaced. It is read without the
// schedule's mutex, so a replacement has to be in place before commands run.
RebootPeers g_peers = default_reboot_peers();

// --- texts

const char* reboot_row(uint32_t terminal, RebootText row) {
  const std::span<const char* const> texts = EXEC_GetTextTables(terminal)[kExecRebootTexts];
  // A row that the terminal's table does not have gives an empty text instead of a read past the
  // table's end.
  return VOS_Assert_X(row < texts.size()) ? texts[row] : "";
}

// The confirmation's row, filled in as printf would.
std::string confirmation_text(uint32_t terminal, ...) {
  std::array<char, 512> filled{};
  va_list arguments;
  va_start(arguments, terminal);
  VOS_MiniVsprintf(filled, reboot_row(terminal, kRebootConfirmAt), arguments);
  va_end(arguments);
  return filled.data();
}

void write_text(uint32_t terminal, RebootText row) {
  g_peers.write(terminal, reboot_row(terminal, row));
}

std::string moment_text(VOS_DATE_S date, VOS_TIME_S time) {
  // The precision pads to two digits and does not cut longer numbers: 9:05 on 7 March 2030 becomes
  // "09:05:00 2030/03/07".
  return format_text("%.2d:%.2d:%.2d %.2d/%.2d/%.2d", time.hour, time.minute, time.second,
                     date.year, date.month, date.day);
}

// The line's name, and a telnet user's address after it.
std::string user_of(uint32_t terminal) {
  const Line* line = LINE_GetLine(terminal);
  // The empty name matters to schedule, which sends no report for a line that is gone.
  if (line == nullptr) return {};
  std::string user = line_name(*line);
  if (line->ulLineType != kLineVty) return user;
  // Starts as zeros, so a line without the control callback gets "()" after its name. The last
  // byte is set to zero again after the call, so that the append ends inside the array.
  std::array<char, kPeerAddressSize> peer{};
  if (line->stOps.pfIoctl != nullptr) {
    line->stOps.pfIoctl(line->ulDrvHandle, kIoctlPeerAddress,
                        reinterpret_cast<uintptr_t>(peer.data()));
    peer.back() = '\0';
  }
  user.append("(").append(peer.data()).append(")");
  return user;
}

// --- instants

struct LocalMoment {
  VOS_DATE_S date;
  VOS_TIME_S time;
};

LocalMoment local_of(uint64_t utc_seconds) {
  LocalMoment moment;
  VOS_Sec64ToDateTime(utc_seconds, moment.date, moment.time);
  // Both conversions work in place, so the moment holds UTC after the first and local time after
  // the second.
  VOS_UtcToLocalTime(moment.date, moment.time);
  return moment;
}

uint64_t utc_seconds_of(LocalMoment local) {
  // Converts this function's own copy, which leaves the caller's moment in local time for the
  // question and the report.
  VOS_LocalToUtcTime(local.date, local.time);
  return seconds_since_1970(local.date, local.time);
}

// The year limits are tested in UTC, not local time: at eight hours ahead of UTC, 02:00 on 1
// January 2036 is still 18:00 on 31 December 2035 and passes.
uint16_t utc_year_of(uint64_t utc_seconds) {
  VOS_DATE_S date;
  VOS_TIME_S time;
  VOS_Sec64ToDateTime(utc_seconds, date, time);
  return date.year;
}

std::optional<VOS_DATE_S> next_day(VOS_DATE_S date) {
  // Carries from day to month to year: 31 December 2030 gives 1 January 2031. A result that
  // VOS_IsValidDate refuses gives nothing, and plan_at turns that into a system error.
  if (++date.day > VOS_MonthDays(date.year, date.month)) {
    date.day = 1;
    if (++date.month > 12) {
      date.month = 1;
      ++date.year;
    }
  }
  if (!VOS_IsValidDate(date)) return std::nullopt;
  return date;
}

// A reboot that the user is asked to confirm.
struct Plan {
  // Produced by plan_at and plan_delay after their checks, so seconds is not before now and the
  // difference can be taken unsigned.
  uint32_t mode;
  LocalMoment local;
  uint64_t seconds;
  // The clock reading the plan was made from. The question and the report use it again, so their
  // figures agree however long the user takes; equal to seconds, it marks a delay of zero.
  uint64_t now;
};
using Planned = std::variant<Plan, RebootText>;

Planned plan_at(uint64_t now, std::optional<VOS_DATE_S> date, uint32_t hours, uint32_t minutes) {
  // Without a typed date the day is today in local time, not the UTC day, which may differ.
  // Seconds are set to 0.
  LocalMoment local{date.value_or(local_of(now).date),
                    {static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes), 0}};
  uint64_t seconds = utc_seconds_of(local);
  // Only an undated time moves to tomorrow: at 22:15, "06:30" means the next morning, and a time
  // equal to this very second counts as gone. A typed date stays as it is and is refused below
  // when it has passed.
  if (!date && seconds <= now) {
    const std::optional<VOS_DATE_S> tomorrow = next_day(local.date);
    if (!tomorrow) return kRebootSystemError;
    local.date = *tomorrow;
    // Converted again from the local date instead of adding 86400 seconds, so the typed hour and
    // minute hold whatever offset the conversion applies to the new day.
    seconds = utc_seconds_of(local);
  }
  const uint16_t year = utc_year_of(seconds);
  // Tested first, so a date in 1990 is told as out of range and one in 1999 as past.
  if (year < kFirstRebootYear || year > kLastRebootYear) return kRebootOutOfRange;
  // Has to come before the next line, where the unsigned difference would wrap round for a past
  // instant.
  if (seconds <= now) return kRebootInThePast;
  // Exactly 720 hours, 2592000 seconds, is still accepted.
  if (seconds - now > uint64_t{kLongestDelayMinutes} * 60) return kRebootTooFar;
  return Plan{kRebootAt, local, seconds, now};
}

Planned plan_delay(uint64_t now, uint32_t delay_minutes) {
  // A delay of 90 minutes adds 5400 seconds. Zero is not refused here: it yields a plan with
  // seconds equal to now, which store treats as clearing the schedule.
  const uint64_t seconds = now + uint64_t{delay_minutes} * 60;
  const uint16_t year = utc_year_of(seconds);
  if (year < kFirstRebootYear || year > kLastRebootYear) return kRebootOutOfRange;
  if (delay_minutes > kLongestDelayMinutes) return kRebootTooFar;
  return Plan{kRebootDelay, local_of(seconds), seconds, now};
}

// --- the dialogue and the schedule

bool confirmed(uint32_t terminal, const Plan& plan) {
  const uint64_t ahead = plan.seconds - plan.now;
  const LocalMoment& at = plan.local;
  // The arguments are variadic and unchecked, so their order and types must fit the format of the
  // kRebootConfirmAt row: six fields of the moment, then whole hours and remaining minutes. 5400
  // seconds ahead gives 1 and 30.
  g_peers.write(terminal, confirmation_text(terminal, at.time.hour, at.time.minute, at.time.second,
                                            at.date.year, at.date.month, at.date.day,
                                            static_cast<int32_t>(ahead / 3600),
                                            static_cast<int32_t>(ahead / 60 % 60)));
  std::array<char, 2> answer{};
  // Any other key, and any result but kExecAnswered, counts as no.
  return g_peers.read_key(terminal, answer) == kExecAnswered &&
         (answer[0] == 'Y' || answer[0] == 'y');
}

void empty_minute(uintptr_t /*argument*/) {
  // Here the system would count down to the reboot and warn one minute before it. The library
  // never reboots its host.
}

enum class Stored { kDone, kClockChanged, kNoTimer };

// Stores the plan unless the clock changed since `changes` was read; a plan without delay only
// clears the schedule, as the reboot that would follow it never comes.
Stored store(const Plan& plan, uint32_t changes) {
  RebootState& state = *g_state;
  const std::lock_guard lock(state.mutex);
  // CLI_ClockChangedNotify raises the count before it takes the mutex. So either the new count is
  // seen here and the plan is dropped, or the plan is stored first and the notification then
  // clears it.
  if (state.clock_changes.load() != changes) return Stored::kClockChanged;
  if (plan.seconds == plan.now && plan.mode == kRebootDelay) {
    state.timer.stop();
    state.clear();
    return Stored::kDone;
  }
  // A timer that already runs is kept, and a new plan simply replaces the old one. The start comes
  // before the fields are written, so a failed start leaves no mode or time behind without a
  // timer.
  if (!state.timer.started() && !state.timer.start(kMinuteMs, kTimerPeriodic, empty_minute)) {
    return Stored::kNoTimer;
  }
  state.mode = plan.mode;
  state.date = plan.local.date;
  state.time = plan.local.time;
  state.seconds = plan.seconds;
  return Stored::kDone;
}

void schedule(uint32_t terminal, const Planned& planned) {
  if (const auto* refusal = std::get_if<RebootText>(&planned))
    return write_text(terminal, *refusal);
  const Plan& plan = std::get<Plan>(planned);
  // Read before the question is put, because the wait for the key is when a clock change would
  // otherwise go unnoticed. store compares it afterwards.
  const uint32_t changes = g_state->clock_changes.load();
  // A refusal ends without a message and leaves an earlier schedule in force.
  if (!confirmed(terminal, plan)) return;
  switch (store(plan, changes)) {
    case Stored::kClockChanged:
      return write_text(terminal, kRebootClockChanged);
    case Stored::kNoTimer:
      return write_text(terminal, kRebootSystemError);
    case Stored::kDone:
      break;
  }
  const std::string user = user_of(terminal);
  // Nothing is reported for a line that no longer exists, nor for a zero delay, which has
  // scheduled nothing.
  if (user.empty() || plan.seconds == plan.now) return;
  const LocalMoment now = local_of(plan.now);
  const std::array<std::string, 3> texts = {user, moment_text(now.date, now.time),
                                            moment_text(plan.local.date, plan.local.time)};
  g_peers.report(kInfoRebootScheduled, texts);
}

// The refusal is written once the schedule is let go: a write may wait for its reader as long as
// the line's idle limit, and every schedule, display and change of the clock reads the schedule.
void cancel(uint32_t terminal) {
  RebootState& state = *g_state;
  bool scheduled = false;
  {
    const std::lock_guard lock(state.mutex);
    scheduled = state.timer.started();
    if (scheduled) {
      state.timer.stop();
      state.clear();
    }
  }
  if (!scheduled) return write_text(terminal, kRebootNoneScheduled);
  const LocalMoment now = local_of(g_peers.utc_now());
  const std::array<std::string, 2> texts = {user_of(terminal), moment_text(now.date, now.time)};
  g_peers.report(kInfoRebootCancelled, texts);
}

// --- the request

struct ScheduleRequest {
  uint32_t mode = kRebootNone;
  std::optional<VOS_DATE_S> date;
  uint32_t hours = 0;
  uint32_t minutes = 0;
};

// The typed text of the OID, refused in the reply when it is too long for the system's buffers.
std::optional<std::string> bounded_text(const CommandRecords& records, uint32_t oid, CfgMsg* reply,
                                        bool& refused) {
  // An absent record and an overlong one both give nothing. Only the second sets refused, which is
  // not reset here, so one flag can collect the outcome of several calls.
  const std::optional<uint32_t> index = records.find(oid);
  if (!index) return std::nullopt;
  std::string text = records.text_at(*index);
  if (text.size() >= kParameterTextLimit) {
    CLI_RefuseRecord(reply, *index);
    refused = true;
    return std::nullopt;
  }
  return text;
}

// Nothing when the request was refused or a wrong parameter was told to the terminal.
std::optional<ScheduleRequest> read_request(const CommandRecords& records, CfgMsg* reply) {
  records.report_strays({kOidRebootMode, kOidRebootDate, kOidRebootTime});
  ScheduleRequest request;
  request.mode = records.value(kOidRebootMode, kRebootNone);
  // Past this test the mode lies between kRebootAt and kRebootUndo, which lets CLI_ScheduleReboot
  // treat whatever is neither at nor delay as an undo.
  if (!VOS_Assert_X(request.mode >= kRebootAt && request.mode <= kRebootUndo)) return std::nullopt;
  bool refused = false;
  const std::optional<std::string> date_text =
      bounded_text(records, kOidRebootDate, reply, refused);
  const std::optional<std::string> time_text =
      bounded_text(records, kOidRebootTime, reply, refused);
  // Tested after both texts are read, so that two overlong records are both refused in the same
  // reply.
  if (refused) return std::nullopt;
  const uint32_t terminal = records.terminal();
  if (date_text) {
    CliDate date{};
    if (CLI_ParseDate(*date_text, date) != 0) {
      write_text(terminal, kRebootWrongDate);
      return std::nullopt;
    }
    // month_day holds the month in its high byte and the day in its low byte: 0x0C1F is 31
    // December.
    request.date = VOS_DATE_S{date.year, static_cast<uint8_t>(date.month_day >> 8),
                              static_cast<uint8_t>(date.month_day & 0xFF)};
  }
  // Must leave before the time is parsed: an undo carries no time, and CLI_ParseRebootTime refuses
  // its mode.
  if (request.mode == kRebootUndo) return request;
  // A missing time becomes an empty text, which the parser refuses, so it ends in the same message
  // as a malformed one.
  if (CLI_ParseRebootTime(request.mode, time_text.value_or(""), request.hours, request.minutes) !=
      0) {
    write_text(terminal, kRebootWrongTime);
    return std::nullopt;
  }
  // Brings a delay typed in minutes alone into hours and minutes: "125" arrives as 0 and 125 and
  // leaves as 2 and 5. For a time of day the minutes are below 60 already and nothing changes.
  request.hours += request.minutes / 60;
  request.minutes %= 60;
  return request;
}

// Callers allow at most 5 digits, so the value stays below 100000 and cannot overflow before the
// limit is tested. Signs and blanks are refused, leading zeros accepted: "007" is 7, while "65536"
// gives nothing.
std::optional<uint32_t> digits_of(std::string_view field, size_t widest) {
  if (field.empty() || field.size() > widest) return std::nullopt;
  uint32_t value = 0;
  for (const char c : field) {
    // The cast is needed because isdigit is undefined for negative values, which plain char can
    // hold for non-ASCII bytes.
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value >= kFieldLimit) return std::nullopt;
  return value;
}

// A word of at least one letter that begins the keyword, in any case.
bool starts(std::string_view word, std::string_view keyword) {
  // The empty word is excluded first, as it would be the beginning of any keyword.
  return !word.empty() && starts_case_blind(keyword, word);
}

// The mode that the word typed for the mode's OID names.
uint32_t typed_mode(CliVector* words, const CmdCandidate* context) {
  // Looks at the typed word because the check and help callbacks run on words, not on a request's
  // records. Abbreviations count, so "d" gives the delay mode.
  const char* word = words == nullptr ? nullptr : CLI_GetWordByOID(kOidRebootMode, *words, context);
  if (word != nullptr && starts(word, "at")) return kRebootAt;
  if (word != nullptr && starts(word, "delay")) return kRebootDelay;
  // Reached when no word was found or it fits neither keyword. The check callback then refuses the
  // time, and the help callback offers nothing.
  VOS_Assert_X(false);
  return kRebootNone;
}

// --- registration

struct ElementRow {
  const char* text;
  uint32_t oid;
  uint32_t value;  // of a mode keyword, in both forms
  CmdCheckCallback check;
  CmdHelpCallback help;
  CliHelpTable table;
  uint32_t row;
};

CliHelpTable common() { return cli_common_texts(); }

// Defines the rows in order and stops at the first that cannot be defined: 0 or 1.
uint32_t define_all(std::span<const ElementRow> rows, CliVector& elements) {
  for (const ElementRow& row : rows) {
    // Rows with a value, the mode keywords, are defined to be sent with it; plain words and
    // parameters have kCliNone here and get no such rule.
    const uint32_t rule = row.value == kCliNone ? kCliNone : kCmdSendAlways;
    if (CLI_DefineCmdElement(row.text, row.oid, kCliNone, kCliNone, row.check, row.help, rule,
                             row.value, row.value, row.table, row.row, elements) != kCliOk) {
      return kCliRefused;
    }
  }
  return kCliOk;
}

}  // namespace

std::span<const CliMessageRow> reboot_help_texts() { return kHelpTexts; }
std::span<const InfoDesc> reboot_info_texts() { return kInfoTable; }

RebootPeers default_reboot_peers() {
  // Fills the members by position: write, read_key, utc_now and report.
  return {EXEC_OutString, read_one_key, host_utc_now, send_report};
}

RebootPeers& reboot_peers() { return g_peers; }

RebootSchedule CLI_GetRebootSchedule() {
  RebootState& state = *g_state;
  // One lock covers the whole copy, so mode, time and the running mark belong to the same
  // schedule. The cast to 32 bits loses nothing, because accepted plans end with 2035, before
  // second 2082758400.
  const std::lock_guard lock(state.mutex);
  return {state.mode, state.date, state.time, static_cast<uint32_t>(state.seconds),
          state.timer.started()};
}

uint32_t CLI_RebootInit() {
  RebootState& state = *g_state;
  {
    const std::lock_guard lock(state.mutex);
    // Stopped before the fields are cleared, so a repeated call also drops a schedule left from
    // before.
    state.timer.stop();
    state.clear();
    state.clock_changes = 0;
  }
  return IC_RegInfoDesc("CMD", kInfoTable) == 0 ? 0 : 1;
}

uint32_t CLI_RegScheduleRebootCmd() {
  // The templates below count these rows from 1, so inserting or moving a row changes what $1 to
  // $7 mean.
  const ElementRow rows[] = {
      {"schedule", kCliNone, kCliNone, nullptr, nullptr, kHelpTexts, kHelpSchedule},
      {"reboot", kCliNone, kCliNone, nullptr, nullptr, kHelpTexts, kHelpRebootSystem},
      {"at", kOidRebootMode, kRebootAt, nullptr, nullptr, kHelpTexts, kHelpAt},
      {"delay", kOidRebootMode, kRebootDelay, nullptr, nullptr, kHelpTexts, kHelpDelay},
      {"undo", kOidRebootMode, kRebootUndo, nullptr, nullptr, common(), kCommonUndo},
      {"STRING", kOidRebootTime, kCliNone, CLI_CheckRebootTime, CLI_HelpRebootTime, kHelpTexts,
       kHelpExactTime},
      {"YYYY/MM/DD", kOidRebootDate, kCliNone, nullptr, nullptr, kHelpTexts, kHelpDate},
  };
  CmdElementVectors vectors;
  if (!vectors.made() || define_all(rows, vectors.elements()) != kCliOk) return kCliRefused;
  // They read "schedule reboot at STRING [ YYYY/MM/DD ]", "schedule reboot delay STRING" and "undo
  // schedule reboot". A date can thus be typed only with at.
  for (const char* text : {" $1 $2 $3 $6 [ $7 ] ", " $1 $2 $4 $6 ", " $5 $1 $2 "}) {
    if (CLI_InstallCmd("shell", text, kCommandLevel, vectors.elements(), &vectors.extended(),
                       nullptr, 0, 0) != kCliOk) {
      return kCliRefused;
    }
    vectors.keep_extended();
  }
  return kCliOk;
}

uint32_t CLI_RegDisplayRebootCmd() {
  const ElementRow rows[] = {
      {"display", kCliNone, kCliNone, nullptr, nullptr, common(), kCommonDisplay},
      {"schedule", kCliNone, kCliNone, nullptr, nullptr, kHelpTexts, kHelpSchedule},
      {"reboot", kCliNone, kCliNone, nullptr, nullptr, kHelpTexts, kHelpRebootParameters},
  };
  CmdElementVectors vectors;
  // The chain stops at the first failure, so CLI_InstallCmd is not reached with elements that were
  // only partly defined.
  const bool installed =
      vectors.made() && define_all(rows, vectors.elements()) == kCliOk &&
      CLI_DefineExtendCmdElement(kExtendValue, kOidRebootDisplay, vectors.extended(),
                                 kCmdSendAlways, "", "", 0, 1) == kCliOk &&
      CLI_InstallCmd("cli_8f", " $1 $2 $3", kCommandLevel, vectors.elements(), &vectors.extended(),
                     nullptr, 0, 0) == kCliOk;
  if (!VOS_Assert_X(installed)) return kCliRefused;
  vectors.keep_extended();
  return kCliOk;
}

uint32_t CLI_RegRebootCmd() {
  // Defined as the system defines it, and never installed: this library has no reboot command.
  const ElementRow reboot = {"reboot", kCliNone,   kCliNone,         nullptr,
                             nullptr,  kHelpTexts, kHelpRebootSystem};
  CmdElementVectors vectors;
  const bool defined = vectors.made() && define_all({&reboot, 1}, vectors.elements()) == kCliOk &&
                       CLI_DefineExtendCmdElement(kExtendValue, kOidRebootNow, vectors.extended(),
                                                  kCmdSendAlways, "", "", 1, 1) == kCliOk;
  return defined ? kCliOk : kCliRefused;
}

// A time of day needs "hh:mm" with up to 2 digits a field; a delay may be minutes alone or
// "hhh:mm" with up to 5. So "23:59" fits both, "90" is only a delay of 0 hours 90 minutes, and
// "24:00" is only a delay. The outputs are written on success alone.
uint32_t CLI_ParseRebootTime(uint32_t mode, std::string_view text, uint32_t& hours,
                             uint32_t& minutes) {
  if (mode != kRebootAt && mode != kRebootDelay) return 1;
  const size_t widest = mode == kRebootAt ? 2 : 5;
  const size_t colon = text.find(':');
  // Without a colon the position is npos and substr takes the whole text.
  const std::optional<uint32_t> first = digits_of(text.substr(0, colon), widest);
  if (!first) return 1;
  if (colon == std::string_view::npos) {
    if (mode == kRebootAt) return 1;
    hours = 0;
    minutes = *first;
    return 0;
  }
  // A second colon falls into this field and is refused as no digit, as in "1:2:3".
  const std::optional<uint32_t> second = digits_of(text.substr(colon + 1), widest);
  if (!second || *second > 59) return 1;
  if (mode == kRebootAt && *first >= 24) return 1;
  hours = *first;
  minutes = *second;
  return 0;
}

uint32_t CLI_CheckRebootTime(const char* word, CliVector* words, CmdCandidate* context) {
  const uint32_t mode = typed_mode(words, context);
  uint32_t hours = 0;
  uint32_t minutes = 0;
  // Runs the same parser as the handler, so a word accepted while the line is matched is not
  // refused later for its form. The parsed values are dropped.
  return mode != kRebootNone && word != nullptr &&
                 CLI_ParseRebootTime(mode, word, hours, minutes) == 0
             ? 0
             : 1;
}

uint32_t CLI_HelpRebootTime(const char* /*word*/, CliVector* words, CmdCandidate* context,
                            CliVector** help) {
  if (help == nullptr) return 1;
  // The same STRING element serves both modes, so its help depends on the mode word already typed:
  // a time of day for at, an interval for delay.
  switch (typed_mode(words, context)) {
    case kRebootAt:
      return CLI_AddHelpItemById("STRING", kHelpTexts, kHelpExactTime, help);
    case kRebootDelay:
      return CLI_AddHelpItemById("STRING", kHelpTexts, kHelpInterval, help);
    default:
      return 0;
  }
}

uint32_t CLI_RebootConfirm(CfgMsg* request, CfgMsg*& reply) {
  // The answer is read and not acted upon: the library never reboots its host.
  reply = request;
  const uint32_t terminal = CFG_GetTermIndex(request);
  // When the question cannot be written, no key is waited for and the result is 1. The request has
  // already become the reply by then.
  if (g_peers.write(terminal,
                    CLI_InLanguage(terminal, kRebootNowQuestion, kRebootNowQuestionChinese)) != 0) {
    return 1;
  }
  std::array<char, 2> answer{};
  g_peers.read_key(terminal, answer);
  return 0;
}

uint32_t CLI_ScheduleReboot(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg* answer) {
    const std::optional<ScheduleRequest> typed = read_request(records, answer);
    // Still 0: the refusal was already put in the reply or written to the terminal by
    // read_request, apart from a mode outside the range, which is only asserted.
    if (!typed) return 0U;
    const uint32_t terminal = records.terminal();
    // Read once and passed on, so the limits, the question and the report rest on the same
    // instant.
    const uint64_t now = g_peers.utc_now();
    switch (typed->mode) {
      case kRebootAt:
        schedule(terminal, plan_at(now, typed->date, typed->hours, typed->minutes));
        break;
      case kRebootDelay:
        // Joins what read_request split, so 2 hours 5 minutes is 125 again.
        schedule(terminal, plan_delay(now, typed->hours * 60 + typed->minutes));
        break;
      default:
        cancel(terminal);
        break;
    }
    return 0U;
  });
}

uint32_t CLI_DisplayReboot(CfgMsg* request, CfgMsg*& reply) {
  // The system shows nothing here; the request goes back as the reply so that it is freed.
  reply = request;
  return 0;
}

void CLI_ClockChangedNotify(uint32_t terminal) {
  RebootState& state = *g_state;
  // Raised even when nothing is scheduled, since a user may be at the confirmation with a plan not
  // yet stored. Moving it after the lock would let such a plan slip in between and be stored
  // unnoticed.
  state.clock_changes.fetch_add(1);
  {
    const std::lock_guard lock(state.mutex);
    // With no schedule there is nothing to invalidate and no report is sent.
    if (!state.timer.started()) return;
    state.timer.stop();
    state.clear();
  }
  const std::array<std::string, 1> texts = {
      terminal == kClockChangedByNoTerminal ? std::string("NTP") : user_of(terminal)};
  // Sent after the mutex is released, as in cancel, so a slow report does not hold up readers of
  // the schedule.
  g_peers.report(kInfoRebootClockChanged, texts);
}

}  // namespace yrn
