// The scheduled reboot commands: "schedule reboot at", "schedule reboot delay", "undo schedule
// reboot" and "display schedule reboot", with the schedule that they keep and its minute timer.
// The library never reboots its host: the timer does nothing when it fires, and a schedule stays
// until it is cancelled. The handlers run in the task of the terminal that typed the command; the
// clock commands of any terminal cancel a schedule through CLI_ClockChangedNotify.

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/calendar.h"
#include "console/cli/elements.h"
#include "console/cli/vector.h"
#include "console/plane/message.h"
#include "log/info_registry.h"

namespace yrn {

struct CmdCandidate;

inline constexpr uint32_t kOidRebootNow = 0x1501701;
inline constexpr uint32_t kOidRebootMode = 0x1501801;
inline constexpr uint32_t kOidRebootDate = 0x1501802;
inline constexpr uint32_t kOidRebootTime = 0x1501803;
inline constexpr uint32_t kOidRebootDisplay = 0x1501901;

enum RebootMode : uint32_t { kRebootNone = 0, kRebootAt = 1, kRebootDelay = 2, kRebootUndo = 3 };

// The information items of the module "CMD".
inline constexpr uint32_t kInfoRebootCancelled = 0x1501000;
inline constexpr uint32_t kInfoRebootInOneMinute = 0x1501001;
inline constexpr uint32_t kInfoRebootClockChanged = 0x1501002;
inline constexpr uint32_t kInfoRebootScheduled = 0x1501003;

// The terminal that stands for a clock change that no terminal made.
inline constexpr uint32_t kClockChangedByNoTerminal = 0xFFFFFFFF;

// Rows of the reboot texts of a terminal's language set.
enum RebootText : uint32_t {
  kRebootWrongDate = 0,
  kRebootWrongTime = 1,
  kRebootSystemError = 2,
  kRebootConfirmAt = 3,
  kRebootClockChanged = 4,
  kRebootInThePast = 5,
  kRebootOutOfRange = 6,
  kRebootTooFar = 7,
  kRebootNoneScheduled = 8,
};

// A copy of the schedule, in the library's local time.
struct RebootSchedule {
  uint32_t mode = kRebootNone;
  VOS_DATE_S date;
  VOS_TIME_S time;
  uint32_t seconds = 0;  // the reboot instant, UTC seconds since 1970
  bool timer = false;    // whether the minute timer runs
};
RebootSchedule CLI_GetRebootSchedule();

// What the commands need of the terminal, the clock and the information center. Each starts as
// the library's own; tests put a scripted terminal and a clock of their own in their place before
// any command runs.
struct RebootPeers {
  uint32_t (*write)(uint32_t terminal, std::string_view text);
  // One key into answer[0]: 0, or the prompt's failure.
  uint32_t (*read_key)(uint32_t terminal, std::span<char, 2> answer);
  uint64_t (*utc_now)();  // seconds since 1970
  void (*report)(uint32_t info_id, std::span<const std::string> texts);
};
RebootPeers& reboot_peers();
RebootPeers default_reboot_peers();

// The help rows of the commands and the information items, in both languages.
std::span<const CliMessageRow> reboot_help_texts();
std::span<const InfoDesc> reboot_info_texts();

// Clears the schedule and the clock-change count and registers the information items: 0, or 1
// when they cannot be registered.
uint32_t CLI_RebootInit();

// The commands, in "shell" and "cli_8f". The reboot command itself is defined and never installed.
uint32_t CLI_RegScheduleRebootCmd();
uint32_t CLI_RegDisplayRebootCmd();
uint32_t CLI_RegRebootCmd();

// "hh:mm" for "at"; "mmm" or "hhh:mm" for "delay". 0, or 1 for a malformed time.
uint32_t CLI_ParseRebootTime(uint32_t mode, std::string_view text, uint32_t& hours,
                             uint32_t& minutes);

// The time word's check and help, which read the mode word typed before it.
uint32_t CLI_CheckRebootTime(const char* word, CliVector* words, CmdCandidate* context);
uint32_t CLI_HelpRebootTime(const char* word, CliVector* words, CmdCandidate* context,
                            CliVector** help);

// The handlers of the three command groups. Each answers with a reply, which is the request
// itself where no other could be made.
uint32_t CLI_RebootConfirm(CfgMsg* request, CfgMsg*& reply);
uint32_t CLI_ScheduleReboot(CfgMsg* request, CfgMsg*& reply);
uint32_t CLI_DisplayReboot(CfgMsg* request, CfgMsg*& reply);

// After any change of the system clock or zone: the terminal that changed it, or
// kClockChangedByNoTerminal. A schedule made before it no longer holds and is cancelled.
void CLI_ClockChangedNotify(uint32_t terminal);

}  // namespace yrn
