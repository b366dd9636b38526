/*
 * Keeps one record of zone and summer rule, and converts between UTC and local time by it. The
 * setters replace their half under the global section, save it and report the change; the
 * conversions work on a copy. They compute in signed seconds since 1970: summer_for finds the
 * summer's start and end, in_summer compares the moment with them, and store_moment writes the
 * result back.
 */
#include "os/time_zone.h"

#include <algorithm>
#include <optional>

#include "os/date_time.h"
#include "os/error.h"
#include "os/global_section.h"
#include "os/system_time.h"

namespace yrn {
namespace {

constinit VOS_TIMEZONE_S current;  // guarded by the global section

// Seconds since 1970, with room for an offset on either side.
using Seconds = int64_t;

Seconds seconds_of(VOS_DATE_S date, VOS_TIME_S time) {
  return static_cast<Seconds>(seconds_since_1970(date, time));
}

// The day and time at which summer time starts or ends.
struct Transition {
  VOS_DATE_S date;
  VOS_TIME_S time;
  uint8_t week;
  uint8_t weekday;
};

// Nothing if the rule names a day that the year does not have.
std::optional<Seconds> transition_in(int32_t year, const Transition& rule, YearlyKind kind) {
  // Comes before the narrowing to 16 bits, which would turn a negative year into a valid-looking
  // one.
  if (year < kEpochYear) return std::nullopt;
  VOS_DATE_S date{static_cast<uint16_t>(year), rule.date.month, rule.date.day};
  if (kind == YearlyKind::kWeekdays) {
    if (VOS_GetNthWeekdayDate(date.year, date.month, rule.week, rule.weekday, date) != VOS_OK) {
      return std::nullopt;
    }
  } else if (kind != YearlyKind::kSameDates) {
    return std::nullopt;
  }
  // A yearly rule for 29 February thus gives nothing in 2023, and that year has no summer time.
  if (!VOS_IsValidDate(date) || !VOS_IsValidTime(rule.time)) return std::nullopt;
  return seconds_of(date, rule.time);
}

struct Summer {
  std::optional<Seconds> start;
  std::optional<Seconds> end;
};

// The one summer that `moment`, which lies in `year`, could belong to.
Summer summer_for(const VOS_TIMEZONE_S& zone, Seconds moment, int32_t year) {
  const Transition start{zone.start_date, zone.start_time, zone.start_week, zone.start_weekday};
  const Transition end{zone.end_date, zone.end_time, zone.end_week, zone.end_weekday};
  if (zone.summer_mode == SummerMode::kFixedDates) {
    // The years come from the rule itself, so `year` plays no part.
    return {transition_in(start.date.year, start, YearlyKind::kSameDates),
            transition_in(end.date.year, end, YearlyKind::kSameDates)};
  }
  if (zone.summer_mode != SummerMode::kYearly) return {};

  // Before this year's start, only the summer begun last year can still run. With a rule from
  // October 2010 to March 2011, January 2015 gives a start in 2014 and an end in 2014 + 2011 -
  // 2010 = 2015. An empty start compares as less than any moment, so the year then stays and the
  // result has no start.
  if (transition_in(year, start, zone.yearly_kind) > moment) --year;
  if (year < start.date.year) return {};
  return {transition_in(year, start, zone.yearly_kind),
          transition_in(year + end.date.year - start.date.year, end, zone.yearly_kind)};
}

// The rule gives its end in summer time, so a standard time must meet it earlier.
enum class Reading { kStandard, kWallClock };

// Both ends count as summer. With an end at 03:00 and an offset of 3600, a standard time meets the
// end at 02:00. On the wall clock the hour from 02:00 to 03:00 comes twice, and is read as summer
// time.
bool in_summer(const VOS_TIMEZONE_S& zone, Seconds moment, int32_t year, Reading reading) {
  if (zone.summer_name[0] == '\0') return false;
  const auto [start, end] = summer_for(zone, moment, year);
  const Seconds shift = reading == Reading::kStandard ? zone.summer_offset : 0;
  return start && end && *start <= moment && moment <= *end - shift;
}

// An offset without a zone name has no effect.
Seconds zone_offset(const VOS_TIMEZONE_S& zone) {
  return zone.zone_name[0] != '\0' ? zone.zone_offset : 0;
}

void store_moment(Seconds moment, VOS_DATE_S& date, VOS_TIME_S& time) {
  // Raised to 0 before the cast, since a negative moment would become a huge unsigned one.
  VOS_Sec64ToDateTime(static_cast<uint64_t>(std::max<Seconds>(moment, 0)), date, time);
}

// Names are read as C strings later, so the last of the 36 characters is given up for the
// terminator.
VOS_TIMEZONE_S::Name terminated(VOS_TIMEZONE_S::Name name) {
  name.back() = '\0';
  return name;
}

uint32_t tell_time_changed() {
  VOS_DATE_S date;
  VOS_TIME_S time;
  uint32_t milliseconds = 0;
  VOS_GetLocalTime(date, time, milliseconds);
  return time_hooks().time_changed(date, time, milliseconds);
}

}  // namespace

void load_time_zone() {
  const GlobalSection section;
  current = {};
  time_hooks().load_time_zone(current);
  time_hooks().load_summer_time(current);
  // Done after the hooks, which write to the record directly and could fill a name to its end.
  current.zone_name = terminated(current.zone_name);
  current.summer_name = terminated(current.summer_name);
}

uint32_t VOS_SetTimeZoneInfo(const VOS_TIMEZONE_S& zone) {
  const GlobalSection section;
  current.zone_name = terminated(zone.zone_name);
  current.zone_offset = zone.zone_offset;
  time_hooks().save_time_zone(current);
  return tell_time_changed();
}

uint32_t VOS_SetSummerTime(const VOS_TIMEZONE_S& rule) {
  const GlobalSection section;
  VOS_TIMEZONE_S merged = rule;
  // The zone half comes from the kept record, whatever `rule` holds there.
  merged.zone_name = current.zone_name;
  merged.zone_offset = current.zone_offset;
  merged.summer_name = terminated(rule.summer_name);
  current = merged;
  time_hooks().save_summer_time(current);
  return tell_time_changed();
}

VOS_TIMEZONE_S VOS_GetTimeZoneInfo() {
  const GlobalSection section;
  return current;
}

bool VOS_IsSummerTime() {
  const VOS_TIMEZONE_S zone = VOS_GetTimeZoneInfo();
  const VOS_SYS_TIME_S utc = kept_utc_time();
  const Seconds standard = seconds_of(utc.date(), utc.time()) + zone_offset(zone);
  return in_summer(zone, standard, utc.year, Reading::kStandard);
}

std::string VOS_GetTimeZoneName() {
  // Held across the check and the read, so that the name belongs to the rule that was checked.
  // VOS_GetTimeZoneInfo enters the section again inside it.
  const GlobalSection section;
  if (VOS_IsSummerTime()) return current.summer_name.data();
  return current.zone_name[0] != '\0' ? current.zone_name.data() : "UTC";
}

void VOS_UtcToLocalTime(VOS_DATE_S& date, VOS_TIME_S& time) {
  if (!VOS_IsValidDate(date) || !VOS_IsValidTime(time)) return;
  const VOS_TIMEZONE_S zone = VOS_GetTimeZoneInfo();
  // The zone comes first, because the rule is compared in local standard time. With zone and
  // summer offsets of 3600 each, 10:00 UTC in summer becomes 11:00 and then 12:00.
  Seconds moment = seconds_of(date, time) + zone_offset(zone);
  if (in_summer(zone, moment, date.year, Reading::kStandard)) moment += zone.summer_offset;
  store_moment(moment, date, time);
}

void VOS_LocalToUtcTime(VOS_DATE_S& date, VOS_TIME_S& time) {
  if (!VOS_IsValidDate(date) || !VOS_IsValidTime(time)) return;
  const VOS_TIMEZONE_S zone = VOS_GetTimeZoneInfo();
  Seconds moment = seconds_of(date, time);
  // The inverse order: the input is compared as wall-clock time before any offset is taken off, so
  // 12:00 goes back to 11:00 and then to 10:00.
  if (in_summer(zone, moment, date.year, Reading::kWallClock)) moment -= zone.summer_offset;
  store_moment(moment - zone_offset(zone), date, time);
}

}  // namespace yrn
