// The current configuration: the texts of every visible section, type by type and in each type's
// order, separated by "\r\n#" and ended by "\r\n#\r\nreturn". It runs in the task that asks for
// it, yields now and then, and steps over a section that another task deletes meanwhile.

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/config_file/sections.h"

namespace yrn {

inline constexpr uint32_t kCfgTextLimit = 0x80000;  // the whole text, NUL included
inline constexpr uint32_t kCfgTextTooLong = 11;     // it would reach kCfgTextLimit
inline constexpr uint32_t kCfgTextFull = 12;        // it would reach the caller's maximum
inline constexpr uint32_t kCfgWalkFailed = 1;
inline constexpr uint32_t kCfgLengthUnknown = 0xFFFFFFFF;

inline constexpr std::string_view kSectionSeparator = "\r\n#";
inline constexpr std::string_view kConfigEnd = "\r\n#\r\nreturn";

// A NUL-terminated text in a caller's buffer of `maximum` bytes, with its length kept.
struct CfmText {
  char* data;
  uint32_t length;
  uint32_t maximum;
};

// Where the walk of the current configuration puts its pieces. A result other than 0 ends the
// walk with it; kCfgOutputStopped says that the reader stopped the output.
class CfgOutput {
 public:
  virtual ~CfgOutput() = default;
  virtual uint32_t separator() = 0;
  virtual uint32_t text(std::string_view piece) = 0;
  // A build-run function that failed for a section, which the walk then passes over.
  virtual void failed(std::string_view section, CfmBuildRunFunc function) = 0;
  // A terminal may wait for its reader as long as the line's idle limit: the walk gathers what it
  // shows first, and hands the copy on once it no longer counts among the builds under way.
  virtual bool writes_to_terminal() const { return true; }
};
inline constexpr uint32_t kCfgOutputStopped = 0xFFFFFFFD;
inline constexpr uint32_t kCfgCopyNoRoom = 0xFFFFFFFC;  // no room in the pool for a display's copy

// What a walk shows. The build and the measure show everything; the displays choose.
struct CfgWalkChoice {
  enum PostSystem : uint32_t {
    kAsGiven,          // the bytes that stand for CR and LF stay, as the saved text keeps them
    kShortTexts,       // turned back in every text of fewer than 10240 bytes
    kSecondToLastRow,  // turned back in the text of the type's second-to-last row
  };
  std::function<bool(const CfmSectionType&)> type;  // null: every type
  std::function<bool(std::string_view)> section;    // null: every section of a type shown
  PostSystem post_system = kAsGiven;
  bool paced = false;  // a display rests a millisecond every five sections
};

// Walks the visible sections type by type and hands each separator and text to the output, then
// the end, counted among the builds under way the whole walk long. An output that writes to a
// terminal gets the pieces of one walk once it is over, from a copy in the pool: what the walk met
// at one moment, however long its reader pauses. 0, the output's result, kCfgWalkFailed,
// kCfgTextTooLong when a display's text would reach kCfgTextLimit, or kCfgCopyNoRoom.
uint32_t cfm_write_configuration(CfgOutput& output, const CfgWalkChoice& choice);

// The get-next function of the sections' wait list: the section after the one that `aux` names.
uintptr_t cfm_next_section(uintptr_t aux, uintptr_t& next_aux);

// Turns the ESC and EM bytes of a text back into CR and LF.
void cfm_restore_line_breaks(char* text);

// The failure text of a build-run function: the format with the section name for "%s" and the
// low 32 bits of the function's address for "%.8x".
std::string cfm_build_failure_text(std::string_view format, std::string_view section,
                                   CfmBuildRunFunc function);

// Appends the text: 0 (also for null); 12 when the length would reach the maximum, 11 when it
// would reach 0x80000. Nothing is appended then.
uint32_t CFM_AppendText(CfmText& buffer, const char* text);

// Appends the whole current configuration: 0, 11, 12 or 1 when the walk fails.
uint32_t CFM_BuildCfgText(CfmText& buffer);

// The most that CFM_BuildCfgText would append, or kCfgLengthUnknown.
uint32_t CFM_CalcCfgLen();

// Whether a section type has configuration to show: 0 when it has, 1 when not, or the error of a
// build-run function. An interface or controller type answers 1: "configuration" leaves it out.
uint32_t CFM_IsCfgTypeEmpty(uint32_t index);

// What a section type is named after: an interface type (kIfTypeInterface), a controller type
// (kIfTypeController), or neither (0), as the interface code's type table tells.
uint32_t cfm_interface_kind(const CfmSectionType& type);

inline constexpr int32_t kNoCfgType = -1;
// A section type for "display current-configuration configuration WORD". By prefix: the one type
// with configuration named exactly so, else the one that the word begins; exactly: the first of
// that name. Case-blind; kNoCfgType when none is chosen.
int32_t CFM_FindCfgType(std::string_view word, bool by_prefix);
// 1 when the word chooses no type, else 0.
uint32_t CFM_CheckCfgType(std::string_view word);

}  // namespace yrn
