/*
 * Turns an item's fields into one line of text: marker, stamp, origin and message. The stamp form
 * is kept per kind in shared atomics, but the formatter takes it as an argument, so a caller can
 * read it once and use it for several outputs. Stamps are captured separately from formatting,
 * which lets a stored entry show the time it was made.
 */
#include "log/info_line.h"

#include <array>
#include <atomic>

#include "base/format.h"
#include "os/host_services.h"

namespace yrn {
namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Set by IC_Init: debug items by the time since start, the others by the date.
constinit std::array<std::atomic<TimestampForm>, kInfoKinds> g_forms{
    TimestampForm::kDate, TimestampForm::kDate, TimestampForm::kBoot};

// Kinds count from 1 and the table from 0, so a kind of 0 must not be passed.
size_t kind_index(InfoKind kind) { return static_cast<size_t>(kind) - 1; }

// A count of 5000 prints as "0.5000", and 4294967301, which is 2^32 + 5, as "1.5". The form kNone,
// or a date in another language, adds nothing.
void append_stamp(std::string& text, const InfoStamp& stamp, TimestampForm form, uint8_t language) {
  if (form == TimestampForm::kBoot) {
    // The high and the low word of the count, as they have always been printed.
    text += format_text("%u.%u", static_cast<uint32_t>(stamp.milliseconds >> 32),
                        static_cast<uint32_t>(stamp.milliseconds));
  } else if (form == TimestampForm::kDate && language == kIcChinese) {
    text += format_text("%d/%d/%d %02d:%02d:%02d", stamp.date.year, stamp.date.month,
                        stamp.date.day, stamp.time.hour, stamp.time.minute, stamp.time.second);
  } else if (form == TimestampForm::kDate && language == kIcEnglish) {
    // The day is padded with a space, as in "Jan  5 08:03:09 2024"; the Chinese form above gives
    // "2024/1/5 08:03:09".
    text += format_text("%s %2d %02d:%02d:%02d %d", month_abbreviation(stamp.date.month),
                        stamp.date.day, stamp.time.hour, stamp.time.minute, stamp.time.second,
                        stamp.date.year);
  }
}

}  // namespace

TimestampForm timestamp_form(InfoKind kind) { return g_forms[kind_index(kind)]; }

void set_timestamp_form(InfoKind kind, TimestampForm form) { g_forms[kind_index(kind)] = form; }

char info_marker(InfoKind kind) {
  switch (kind) {
    case InfoKind::kTrap:
      return '#';
    case InfoKind::kDebug:
      return '*';
    case InfoKind::kLog:
      break;
  }
  return '%';
}

InfoStamp InfoStamp::now() {
  InfoStamp stamp{.milliseconds = VOS_Tm_MsecSinceStart()};
  uint32_t milliseconds = 0;
  // The milliseconds from this call are discarded; the stamp keeps the count since start.
  VOS_Tm_Get(stamp.date, stamp.time, milliseconds);
  return stamp;
}

std::string format_info_line(const InfoLine& line, TimestampForm form, uint8_t language) {
  std::string text = format_text("\r\n%c", info_marker(line.kind));
  append_stamp(text, line.stamp, form, language);
  const std::string system_name = info_system_name();
  // The views need not be terminated, hence the explicit lengths, which printf-style formats take
  // as int.
  text += format_text(" %s %.*s/%d/%.*s:", system_name.c_str(),
                      static_cast<int>(line.module_name.size()), line.module_name.data(),
                      line.level, static_cast<int>(line.mnemonic.size()), line.mnemonic.data());
  if (line.slot != VOS_GetSelfSlot()) text += format_text("Slot=%u;", line.slot);
  // Appended rather than formatted, so percent signs in the message stay as they are.
  text += line.text;
  return text;
}

// The remainder keeps the index inside the table: 13 gives "Jan", and 0 wraps to 4294967295, which
// leaves 3, "Apr".
const char* month_abbreviation(uint32_t month) { return kMonths[(month - 1U) % kMonths.size()]; }

}  // namespace yrn
