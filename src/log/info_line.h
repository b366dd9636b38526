// The one-line form in which the information center hands an item to its outputs, buffers,
// terminals and log hosts: "\r\n", a marker, a time stamp, " sysname module/level/mnemonic:",
// "Slot=n;" for another board, and the text. Any thread may format and change the stamp forms.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/slot.h"
#include "log/info_registry.h"
#include "os/kernel/time.h"

namespace yrn {

enum class TimestampForm : uint32_t { kNone = 0, kDate = 1, kBoot = 2 };

// Languages of outputs, terminals and log hosts.
inline constexpr uint8_t kIcChinese = 1;
inline constexpr uint8_t kIcEnglish = 2;

// The system name of the command line.
inline Slot<std::string()> info_system_name;

TimestampForm timestamp_form(InfoKind kind);
void set_timestamp_form(InfoKind kind, TimestampForm form);

// '%' log, '#' trap, '*' debug.
char info_marker(InfoKind kind);

struct InfoStamp {
  VOS_TM_DATE_S date{};
  VOS_TM_TIME_S time{};
  uint64_t milliseconds = 0;  // since start

  static InfoStamp now();
};

struct InfoLine {
  InfoKind kind = InfoKind::kLog;
  InfoStamp stamp;
  std::string_view module_name;
  uint8_t level = 0;
  std::string_view mnemonic;
  uint32_t slot = 0;
  std::string_view text;  // already in the language below
};

// The date form follows the language; a language other than kIcChinese and kIcEnglish gets none.
std::string format_info_line(const InfoLine& line, TimestampForm form, uint8_t language);

// "Jan" to "Dec"; a month out of 1 to 12 wraps round.
const char* month_abbreviation(uint32_t month);

}  // namespace yrn
